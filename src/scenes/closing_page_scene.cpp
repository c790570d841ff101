// The closing page: on a black screen, one word every four music rows in five lines
// (a greeting, the credits and a contact line), then a hold of about three seconds and
// a fade of the picture and the music together, 64 steps four frames apart.
#include "intro/music.h"
#include "intro/report.h"
#include "maths/wrap.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"

namespace {
constexpr uint16_t kFirstEntry = 48; // the word of step k is entry 48 + k
constexpr uint16_t kLastStep = 30;
constexpr int16_t kLineStep = 40;
constexpr int kHoldFrames = 211;
constexpr int kFramesPerFadeStep = 4;

bool OnWordRow() {
    return MusicInfo.row % 4 == 0;
}
} // namespace

void ClosingPageScene() {
    ReportSceneStart(SceneName::kClosingPage);
    Palette.fill(0);
    WaitRetrace();
    SetPalette(Palette); // the whole screen turns black at once
    ClearBlock(VideoMemory(), kScreenBytes);
    SetTextColours(Palette, 20, 40, 60);
    SetPalette(Palette);
    uint16_t k = 1;
    int16_t x = 0;
    int16_t y = -39; // the separator of the first step brings the first line to y 1

    for (;;) {
        do {
            WaitRetrace();
            PollMusic();
        } while (!OnWordRow());
        WaitRetrace();
        if (TextEntryText(kFirstEntry + k).empty()) {
            k = WrapU16(k + 1);
            x = 0;
            y = Add16(y, kLineStep);
        }
        const auto entry = static_cast<uint16_t>(kFirstEntry + k);
        ReportWord(entry, x, y);
        const int16_t w = DrawText(x, y, TextEntryText(entry));
        x = Add16(x, w);
        k = WrapU16(k + 1);
        WaitRetrace();
        // A long row must not give two words: wait until it has moved on.
        do {
            WaitRetrace();
            PollMusic();
        } while (OnWordRow());
        PollMusic();
        if (k > kLastStep) {
            break;
        }
    }

    ReportMilestone("hold");
    for (int frame = 0; frame < kHoldFrames; ++frame) {
        PollMusic();
        WaitRetrace();
    }

    ReportMilestone("fade");
    for (int v = 63; v >= 0; --v) {
        for (uint8_t& component : Palette) {
            if (component > 0) {
                --component;
            }
        }
        PollMusic();
        for (int frame = 0; frame < kFramesPerFadeStep; ++frame) {
            WaitRetrace();
        }
        SetPalette(Palette);
        // The first step sets the volume the music already has; it falls from the second.
        SetDeviceVolume(SoundDevice, static_cast<uint8_t>(v));
    }
    ReportSceneEnd(SceneName::kClosingPage);
}
