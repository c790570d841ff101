// Frame hashes: every retrace's frame (its visible bytes and the colour table) hashed in
// runs of equal frames, the retraces a busy wait passed included, and the audio hashed as
// the recording of the same run writes it to audio.wav, whole and second by second; the
// list is made alongside a recording and screenshots, and a list that cannot be written
// ends the program with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "frame_hash_list.h"
#include "platform/capture.h"
#include "platform/hash64.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "support/busy_wait_show.h"
#include "support/fixture_songs.h"
#include "support/run_program.h"
#include "support/scene_run.h"

namespace fs = std::filesystem;

namespace {

// The colour table of the fixture; bytes above 63 show that only the low six bits count.
std::array<uint8_t, 768> FixturePalette() {
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 7 + 64);
    }
    return palette;
}

// The hash of a frame filled with one colour under the fixture's table.
uint64_t FrameHash(uint8_t colour) {
    const std::vector<uint8_t> pixels(kScreenBytes, colour);
    std::array<uint8_t, 768> table = FixturePalette();
    for (uint8_t& component : table) {
        component &= 0x3F;
    }
    Hash64 hash;
    HashBytes(hash, pixels.data(), pixels.size());
    HashBytes(hash, table.data(), table.size());
    return HashValue(hash);
}

uint64_t BytesHash(const std::vector<char>& bytes, size_t from, size_t count) {
    Hash64 hash;
    HashBytes(hash, reinterpret_cast<const uint8_t*>(bytes.data()) + from, count);
    return HashValue(hash);
}

// A show of 100 retraces on the virtual clock: retrace r shows colour r; from retrace 40
// a busy wait for the song's ticks passes retraces without WaitRetrace, showing colour
// 200. Returns the first retrace drawn after the wait.
uint32_t RunFixtureShow(const PlatformOptions& options) {
    const std::string song = SaveSyncSong("hashes_song_" + std::to_string(::getpid()), {64, 64},
                                          {{0, 0, 64}, {0, 8, 50}, {0, 16, 64}});
    const uint32_t resumed =
        fixture::RunBusyWaitShow(options, song, FixturePalette(), 100, 40).resumed;
    std::remove(song.c_str());
    return resumed;
}

} // namespace

TEST(FrameHashes, HashEveryFrameAndTheRecordedAudioAlongsideACapture) {
    const fixture::TempDir folder;
    PlatformOptions options;
    options.frameHashesPath = folder.File("hashes.txt");
    options.recordPath = folder.File("recording") + "/";
    options.screenshotAt = {3};
    options.screenshotDir = folder.File("shots");
    const uint32_t resumed = RunFixtureShow(options);
    ASSERT_GE(resumed, 44U);

    FrameHashList list;
    std::string error;
    ASSERT_TRUE(ReadFrameHashListFile(options.frameHashesPath, list, error)) << error;
    std::vector<uint64_t> expected;
    for (uint32_t r = 0; r < 100; ++r) {
        expected.push_back(FrameHash(r >= 40 && r < resumed ? 200 : static_cast<uint8_t>(r)));
    }
    EXPECT_EQ(list.frames, expected);
    // The busy wait's frames are one line.
    std::ifstream text(options.frameHashesPath);
    const std::string lines{std::istreambuf_iterator<char>(text), {}};
    EXPECT_NE(lines.find("\n40 " + std::to_string(resumed - 40) + " "), std::string::npos);

    // The recording and the screenshot were taken from the same frames.
    EXPECT_TRUE(fs::exists(folder.File("recording/") + FrameFileName(99)));
    EXPECT_FALSE(fs::exists(folder.File("recording/") + FrameFileName(100)));
    EXPECT_TRUE(fs::exists(folder.File("shots/") + FrameFileName(3)));

    // The audio is the recording's, to the sample: as long as the frames, whole and by
    // the second (one full second and the start of the next).
    std::ifstream wav(folder.File("recording/audio.wav"), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(wav), {}};
    const size_t header = 44;
    const size_t second = 44100 * 4;
    ASSERT_EQ(bytes.size(), header + 100 * 630 * 4);
    ASSERT_TRUE(std::any_of(bytes.begin() + header, bytes.end(), [](char b) { return b != 0; }))
        << "the fixture song is silent";
    EXPECT_EQ(list.rate, 44100);
    EXPECT_EQ(list.channels, 2);
    EXPECT_EQ(list.audioFrames, 100 * 630);
    EXPECT_EQ(list.audio, BytesHash(bytes, header, bytes.size() - header));
    EXPECT_EQ(list.seconds, (std::vector<uint64_t>{BytesHash(bytes, header, second),
                                                   BytesHash(bytes, header + second,
                                                             bytes.size() - header - second)}));
}

TEST(FrameHashes, AListThatCannotBeWrittenEndsTheProgramWithOneLine) {
    const fixture::TempDir folder;
    const fixture::ProgramRun run = fixture::RunProgram(
        INTRO_EXE, {"--frame-hashes", "missing/hashes.txt"}, folder.Path().string());
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = fixture::Lines(run.out + run.err);
    ASSERT_EQ(lines.size(), 1U) << run.out << run.err;
    EXPECT_EQ(lines[0].rfind("intro: cannot create ", 0), 0U) << lines[0];
}
