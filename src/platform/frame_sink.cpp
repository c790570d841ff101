#include "platform/frame_sink.h"

#include <algorithm>
#include <array>

#include "platform/program_end.h"

namespace {
// The capture, screenshot and hash writers of the run, in the order they were added.
std::array<FrameSink, 4> frameSinks{};
} // namespace

void AddFrameSink(FrameSink sink) {
    if (sink == nullptr ||
        std::find(frameSinks.begin(), frameSinks.end(), sink) != frameSinks.end()) {
        return;
    }
    const auto free = std::find(frameSinks.begin(), frameSinks.end(), nullptr);
    if (free == frameSinks.end()) {
        FatalExit("intro: too many frame writers", 1);
    }
    *free = sink;
}

void RemoveFrameSink(FrameSink sink) {
    // The later sinks move up, so that the order stays the order they were added in.
    const auto end = std::remove(frameSinks.begin(), frameSinks.end(), sink);
    std::fill(end, frameSinks.end(), nullptr);
}

void SetFrameSink(FrameSink sink) {
    frameSinks.fill(nullptr);
    AddFrameSink(sink);
}

void DeliverFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    for (const FrameSink sink : frameSinks) {
        if (sink == nullptr) {
            return;
        }
        sink(retrace, pixels, colours);
    }
}
