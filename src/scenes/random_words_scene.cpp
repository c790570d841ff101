// Words at random places on the strong beats: on a black screen, each beat of exactly
// 63 on the sync channel clears the screen and writes the next word of a twelve-word
// cycle (the personal greetings, then an empty step) at a random place, until the song
// has moved past row 48.
#include "scenes/random_words_scene.h"

#include "intro/music.h"
#include "intro/report.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "screen/text_table.h"

namespace {
// The generator's seed; nothing else draws from it and nothing seeds it.
uint32_t randomSeed = 0;

constexpr int16_t kStrongBeat = 63;  // an exact match: a level of 64 does not count
constexpr uint16_t kFirstEntry = 36; // the word of step s is entry 36 + s
constexpr uint16_t kCycleSteps = 12;
constexpr uint16_t kLastRow = 48;
} // namespace

uint16_t RandomBelow(uint16_t n) {
    randomSeed = randomSeed * 134775813U + 1U;
    return static_cast<uint16_t>((uint64_t{randomSeed} * n) >> 32);
}

void ResetRandomSeed() {
    randomSeed = 0;
}

void RandomWordsScene() {
    ReportSceneStart(SceneName::kRandomWords);
    ClearBlock(VideoMemory(), kScreenBytes);
    Palette.fill(0);
    SetTextColours(Palette, 20, 40, 60);
    SetPalette(Palette);
    uint16_t s = 1;

    for (;;) {
        do {
            WaitRetrace();
            PollMusic();
        } while (BeatLevel != kStrongBeat);
        ClearBlock(VideoMemory(), kScreenBytes);
        // x first, then y: the order of the draws fixes the placements.
        const auto x = static_cast<int16_t>(RandomBelow(200));
        const auto y = static_cast<int16_t>(RandomBelow(170));
        const auto entry = static_cast<uint16_t>(kFirstEntry + s);
        ReportWord(entry, x, y);
        DrawText(x, y, TextEntryText(entry));
        WaitRetrace();
        s = s == kCycleSteps ? 1 : static_cast<uint16_t>(s + 1);
        PollMusic();
        // Only the row is looked at, whatever position is playing.
        if (MusicInfo.row >= kLastRow) {
            break;
        }
    }

    SetPalette(Palette);
    WaitForRow(kLastRow);
    ReportSceneEnd(SceneName::kRandomWords);
}
