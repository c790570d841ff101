#include "platform/frame_sink.h"

namespace {
// The capture or screenshot writer of the run, if any.
FrameSink frameSink = nullptr;
} // namespace

void SetFrameSink(FrameSink sink) {
    frameSink = sink;
}

void DeliverFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    if (frameSink != nullptr) {
        frameSink(retrace, pixels, colours);
    }
}
