// Where a browser run's frames go besides the picture: the frames at chosen retraces go to
// the page as 320 x 200 true-colour pictures (it makes the PNG files and shows them), and
// a headless run notes how long the work for each retrace took (from the frame of one
// retrace to the next), so that the page can say which frames were the heaviest.
// Recording every frame to a video or a folder needs the desktop build.
#include "platform/capture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <emscripten.h>
#include <vector>

#include "platform/frame_sink.h"
#include "platform/music_clock.h"
#include "platform/program_end.h"
#include "platform/web/page_picture.h"

namespace {

// Retraces whose frame times are kept: more than ten minutes of show.
constexpr size_t kFrameTimeRetraces = 65536;

struct CaptureState {
    bool active = false;
    std::vector<uint32_t> shots; // retraces whose frames go to the page, sorted
    size_t nextShot = 0;
    uint32_t nextRetrace = 0; // the first retrace whose frame has not come yet
    // Frame times: from one retrace's frame to the next, in milliseconds by retrace.
    std::vector<float> frameMs;
    double lastFrameAt = -1.0;
    double firstFrameAt = 0.0;
    std::array<uint32_t, kScreenWidth * kScreenHeight> rgba{};
};

// The capture of the running show.
CaptureState capture;

// clang-format off
EM_JS(void, ShotToPage, (uint32_t retrace, const uint32_t* rgba), {
    Module.onShot(retrace, HEAPU8.slice(rgba, rgba + 320 * 200 * 4));
});
EM_JS(void, FrameTimesToPage, (uint32_t frames, double totalMs, const float* ms, uint32_t count), {
    if (Module.onFrameTimes) {
        Module.onFrameTimes({frames: frames, totalMs: totalMs,
                             frameMs: HEAPF32.slice(ms >> 2, (ms >> 2) + count)});
    }
});
// clang-format on

void TakeShot(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    FrameToRgba(pixels, colours, capture.rgba.data());
    ShotToPage(retrace, capture.rgba.data());
}

// Every retrace gets exactly one frame, as in the desktop capture.
void TakeFramesUpTo(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    CaptureState& c = capture;
    while (c.nextRetrace <= retrace) {
        if (c.nextShot < c.shots.size() && c.shots[c.nextShot] == c.nextRetrace) {
            ++c.nextShot;
            TakeShot(c.nextRetrace, pixels, colours);
        }
        ++c.nextRetrace;
    }
}

void FrameSinkForPage(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    CaptureState& c = capture;
    const double now = emscripten_get_now();
    if (c.lastFrameAt < 0.0) {
        c.firstFrameAt = now;
    } else if (retrace < c.frameMs.size()) {
        c.frameMs[retrace] = static_cast<float>(now - c.lastFrameAt);
    }
    c.lastFrameAt = now;
    TakeFramesUpTo(retrace, pixels, colours);
}

} // namespace

void StartCapture(const PlatformOptions& options) {
    capture = CaptureState{};
    if (!options.recordPath.empty()) {
        FatalExit("intro: recording every frame needs the desktop build; in a browser, "
                  "--screenshot-at takes single frames",
                  1);
    }
    capture.shots = options.screenshotAt;
    std::sort(capture.shots.begin(), capture.shots.end());
    capture.shots.erase(std::unique(capture.shots.begin(), capture.shots.end()),
                        capture.shots.end());
    // Headless runs note their frame times; a run with the picture shows them instead.
    capture.active = options.headless || !capture.shots.empty();
    if (options.headless) {
        capture.frameMs.assign(kFrameTimeRetraces, 0.0F); // a show is about 8,000 retraces
    }
    if (capture.active) {
        AddFrameSink(FrameSinkForPage);
    }
}

int FinishCapture(int exitCode) {
    CaptureState& c = capture;
    if (!c.active) {
        return exitCode;
    }
    c.active = false;
    RemoveFrameSink(FrameSinkForPage);
    const uint32_t frames = ClockRetraceCount();
    if (exitCode == 0 && frames > c.nextRetrace) {
        TakeFramesUpTo(frames - 1, VideoMemory(), ColourTable());
    }
    FrameTimesToPage(c.nextRetrace, c.lastFrameAt - c.firstFrameAt, c.frameMs.data(),
                     static_cast<uint32_t>(std::min<size_t>(c.frameMs.size(), c.nextRetrace)));
    if (exitCode == 0 && c.nextShot < c.shots.size()) {
        std::fprintf(stderr, "intro: the show ended at retrace %u, before the screenshot at %u\n",
                     frames, c.shots[c.nextShot]);
    }
    return exitCode;
}

