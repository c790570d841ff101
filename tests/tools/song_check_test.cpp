// The song rules on a fixture song that keeps them all, and on copies that each break
// one: a stray strong note among the random-place beats, a flight that outlasts its
// positions, too few word beats, and a closing too short for the fade.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "content_rules.h"
#include "s3m/s3m_writer.h"

namespace {

// Positions: 0, 1 quiet; 2, 3 word beats every 4 rows (28 before row 46 of position 3,
// then the ending beat at row 48); 4, 5 short patterns of 16 rows; 6 quiet; 7 full
// notes on rows 0, 4 .. 48; then quiet positions to 16.
s3m::Module SyncSong() {
    s3m::Module song;
    song.name = "sync fixture";
    song.channelCount = 8;
    song.instruments.push_back(s3m::Instrument::Pcm16("tick", s3m::SquareWave16(32, 4000, 3000)));
    const auto sync = [](s3m::Pattern& pattern, int row, uint8_t volume) {
        pattern.At(row, 7) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = volume};
    };
    s3m::Pattern quiet;
    s3m::Pattern words2;
    s3m::Pattern words3;
    s3m::Pattern shortOne;
    s3m::Pattern places;
    for (int row = 0; row < 64; row += 4) {
        sync(words2, row, 31);
        if (row <= 44) {
            sync(words3, row, 31);
        }
        if (row <= 48) {
            sync(places, row, 64);
        }
    }
    sync(words3, 48, 31);
    shortOne.At(15, 0) = {.command = 'C', .parameter = 0x00};
    song.patterns = {quiet, words2, words3, shortOne, places};
    song.orders = {0, 0, 1, 2, 3, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return song;
}

Verdict Check(const s3m::Module& song) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("sync-" + std::to_string(::getpid()) + ".s3m"))
            .string();
    s3m::SaveModule(song, path);
    Verdict verdict = CheckSong(path);
    std::filesystem::remove(path);
    return verdict;
}

TEST(SongCheck, FixtureKeepingEveryRulePasses) {
    const Verdict verdict = Check(SyncSong());
    std::string problems;
    for (const std::string& problem : verdict.problems) {
        problems += problem + "; ";
    }
    EXPECT_TRUE(verdict.Passed()) << verdict.facts << " " << problems;
}

TEST(SongCheck, EachBrokenRuleFails) {
    struct Case {
        const char* rule;
        void (*breakIt)(s3m::Module&);
    };
    const Case cases[] = {
        {"a strong note between the beats of position 7",
         [](s3m::Module& song) {
             song.patterns[4].At(6, 7) = {
                 .note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 64};
         }},
        {"a missing strong beat at row 48",
         [](s3m::Module& song) { song.patterns[4].At(48, 7) = {}; }},
        {"positions 4 and 5 of full length",
         [](s3m::Module& song) { song.orders[4] = song.orders[5] = 0; }},
        {"too few word beats",
         [](s3m::Module& song) {
             for (int row = 0; row < 32; row += 4) {
                 song.patterns[1].At(row, 7) = {};
             }
         }},
        {"the song ends soon after position 14", [](s3m::Module& song) { song.orders.resize(15); }},
    };
    for (const Case& c : cases) {
        s3m::Module song = SyncSong();
        c.breakIt(song);
        EXPECT_FALSE(Check(song).Passed()) << c.rule;
    }
}

} // namespace
