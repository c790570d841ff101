// Where the frames of a run go besides the window: capture, screenshots and frame hashes,
// all at once if asked. Internal to the platform; the frame a retrace shows is the
// picture as it stands at that retrace.
#pragma once

#include <cstdint>

#include "platform/video.h"

using FrameSink = void (*)(uint32_t retrace, const uint8_t* pixels,
                           const ColourTableBytes& colours);
// Every sink added takes every frame, in the order they were added; a sink added twice
// takes it once. There is room for four.
void AddFrameSink(FrameSink sink);
void RemoveFrameSink(FrameSink sink);
// Makes the sink the only one (tests that look at the frames themselves); null for none.
void SetFrameSink(FrameSink sink);
void DeliverFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours);
