// Where the frames of a run go besides the window: capture and screenshots. Internal
// to the platform; the frame a retrace shows is the picture as it stands at that retrace.
#pragma once

#include <cstdint>

#include "platform/video.h"

using FrameSink = void (*)(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours);
void SetFrameSink(FrameSink sink);
void DeliverFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours);
