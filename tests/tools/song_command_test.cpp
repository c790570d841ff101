// introtool song: one line per player tick until the song loops back, and clear errors.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fixture_songs.h"
#include "support/run_program.h"

namespace {

using fixture::Lines;
using fixture::RunProgram;

// Two orders: two rows at tempo 125, then one row at tempo 250; eight channels.
s3m::Module TimelineSong() {
    s3m::Module song = fixture::BeatSong();
    // Pattern 0 plays two rows (a note, then a break on row 1). Pattern 1 plays one row, setting
    // tempo 0xFA = 250 and breaking on row 0.
    song.patterns.resize(2);
    song.patterns[0].At(0, 7) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 64};
    song.patterns[0].At(1, 0) = {.command = 'C', .parameter = 0x00};
    song.patterns[1].At(0, 0) = {.command = 'T', .parameter = 0xFA};
    song.patterns[1].At(0, 1) = {.command = 'C', .parameter = 0x00};
    song.patterns[1].At(0, 2) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 30};
    song.orders = {0, 1};
    return song;
}

TEST(SongCommand, PrintsEveryTickUntilTheSongLoops) {
    fixture::TempDir dir;
    const std::string path = fixture::SaveSong(TimelineSong(), dir, "song.s3m");
    const fixture::ProgramRun run = RunProgram(INTROTOOL_EXE, {"song", path}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // At speed 6, two rows give 12 ticks and one row gives 6, so 18 lines in all.
    ASSERT_EQ(lines.size(), 18U); // 12 ticks of order 0, 6 of order 1, then the loop
    // tick time_ms position row speed tempo, then the eight bars
    EXPECT_EQ(lines[0], "0 0 0 0 6 125 0 0 0 0 0 0 0 64");
    // A tick lasts 2500 / tempo ms: 20 ms at tempo 125 and 10 ms at tempo 250. So tick 17 is at
    // 240 + 5 × 10 = 290. Each bar falls by one per tick: 64 to 53 on channel 7, and 30 to 25 on
    // channel 2.
    EXPECT_EQ(lines[1], "1 20 0 0 6 125 0 0 0 0 0 0 0 63");
    EXPECT_EQ(lines[11], "11 220 0 1 6 125 0 0 0 0 0 0 0 53");
    EXPECT_EQ(lines[12], "12 240 1 0 6 250 0 0 30 0 0 0 0 52");
    EXPECT_EQ(lines[17], "17 290 1 0 6 250 0 0 25 0 0 0 0 47");
}

TEST(SongCommand, StopsAtTheTickLimit) {
    fixture::TempDir dir;
    const std::string path = fixture::SaveSong(TimelineSong(), dir, "song.s3m");
    const fixture::ProgramRun run =
        RunProgram(INTROTOOL_EXE, {"song", path, "--ticks", "5"}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[4], "4 80 0 0 6 125 0 0 0 0 0 0 0 60");
}

TEST(SongCommand, ASongThatCannotBePlayedFailsWithAMessageAndExitCodeOne) {
    fixture::TempDir dir;
    {
        // The inner scope closes the file before the program reads it.
        std::ofstream garbage(dir.File("garbage.s3m"), std::ios::binary);
        garbage << std::string(300, 'x');
    }
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"missing file", {"song", dir.File("missing.s3m")}},
        {"garbage file", {"song", dir.File("garbage.s3m")}},
    };
    for (const Case& c : cases) {
        const fixture::ProgramRun run = RunProgram(INTROTOOL_EXE, c.args, dir.Path());
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(run.out.empty()) << c.what;
        const std::vector<std::string> errors = Lines(run.err);
        ASSERT_EQ(errors.size(), 1U) << c.what << ": " << run.err;
        // rfind with position 0 returning 0 means the message starts with this prefix.
        EXPECT_EQ(errors[0].rfind("introtool song: ", 0), 0U) << c.what << ": " << errors[0];
    }
}

} // namespace
