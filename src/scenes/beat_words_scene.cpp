// Words on the beat over the picture: the title in three lines, then, with the picture
// put back, the greetings heading and four lines of names. Each beat of the sync
// channel flashes the screen to double brightness with the text in white and adds one
// word; the first beat at row 46 or later of position 3 or on ends the scene.
#include <algorithm>

#include "intro/music.h"
#include "intro/report.h"
#include "maths/wrap.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"

namespace {
constexpr int16_t kBeat = 30;
constexpr uint16_t kGreetingsStart = 13; // the entry at which the clean picture returns
constexpr int16_t kTitleLineStep = 45;
constexpr int16_t kGreetingsLineStep = 35;
constexpr uint16_t kLastPosition = 3;
constexpr uint16_t kLastRow = 46;
} // namespace

void BeatWordsScene() {
    ReportSceneStart(SceneName::kBeatWords);
    // Text in dark greys; the flash doubles every colour but 0, so the text turns white.
    SetTextColours(Palette, 200, 220, 240);
    for (size_t i = 3; i < FlashPalette.size(); ++i) {
        FlashPalette[i] = static_cast<uint8_t>(std::min(2 * Palette[i], 63));
    }
    SetPalette(Palette);
    uint16_t k = 1;
    int16_t x = 10;
    int16_t y = 40;

    for (;;) {
        do {
            WaitRetrace();
            SetPalette(Palette);
            PollMusic();
        } while (BeatLevel < kBeat);
        WaitRetrace();
        SetPalette(FlashPalette);

        if (k == kGreetingsStart) {
            ShowPage(WorkPage2); // the clean picture erases the title
            x = 1;
            y = 1;
        }
        if (TextEntryText(k).empty()) {
            k = WrapU16(k + 1);
            x = 10;
            y = Add16(y, k < kGreetingsStart ? kTitleLineStep : kGreetingsLineStep);
        }
        ReportWord(k, x, y);
        const int16_t w = DrawText(x, y, TextEntryText(k));
        x = Add16(x, w);
        k = WrapU16(k + 1);

        WaitRetrace();
        PollMusic();
        // Only after a word, and only when both hold: a beat early in a later position
        // does not end the scene.
        if (MusicInfo.position >= kLastPosition && MusicInfo.row >= kLastRow) {
            break;
        }
    }

    WaitRetrace();
    SetPalette(Palette);
    ReportSceneEnd(SceneName::kBeatWords);
}
