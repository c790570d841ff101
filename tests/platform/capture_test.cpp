// Capture: every retrace of a run gives exactly one frame, the PNG files hold the
// picture through the colour table, a folder recording and screenshots write the same
// bytes for the same retrace, the audio lasts as long as the frames, and each failure
// ends the program with one line and a non-zero exit code.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "intro/closing_line.h"
#include "platform/capture.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/video.h"
#include "support/busy_wait_show.h"
#include "support/run_program.h"
#include "support/scene_run.h"
#include "support/show_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshFolder(const std::string& name) {
    // One folder per process: test runs in parallel must not share it.
    const fs::path folder =
        fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<char> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The colour table of the fixture: entry i is (i, 63 - i, 2 i) in 6-bit intensities,
// so that every index shows as its own colour and the stretch to 8 bits is visible.
std::array<uint8_t, 768> FixturePalette() {
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i & 63);
        palette[i * 3 + 1] = static_cast<uint8_t>((63 - i) & 63);
        palette[i * 3 + 2] = static_cast<uint8_t>((2 * i) & 63);
    }
    return palette;
}

uint8_t Stretch(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Reads an RGB PNG; empty if it cannot.
std::vector<uint8_t> ReadPng(const fs::path& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

// A short show on the virtual clock: at each retrace the screen is filled with the
// retrace's number as colour index; in the middle a busy wait for the song's ticks
// passes retraces 20 to 23 (or a little further) without WaitRetrace, showing colour
// 200. Returns the retrace count; resumed is the first retrace drawn after the wait.
uint32_t RunFixtureShow(const PlatformOptions& wanted, uint32_t retraces, uint32_t& resumed) {
    const std::string song = SaveSyncSong("capture_song_" + std::to_string(::getpid()), {64, 64},
                                          {{0, 0, 64}, {0, 8, 50}});
    PlatformOptions options = wanted;
    options.headless = true;
    const fixture::BusyWaitShowRun run =
        fixture::RunBusyWaitShow(options, song, FixturePalette(), retraces, 20);
    resumed = run.resumed;
    return run.retraces;
}

} // namespace

TEST(Capture, FolderRecordingHasOneFramePerRetraceAndScreenshotsMatchIt) {
    const fs::path recording = FreshFolder("capture_record");
    const fs::path shots = FreshFolder("capture_shots");
    PlatformOptions options;
    options.recordPath = recording.string() + "/";
    options.screenshotAt = {33, 0, 21, 7, 99999};
    options.screenshotDir = shots.string();
    uint32_t resumed = 0;
    const uint32_t retraces = RunFixtureShow(options, 40, resumed);
    ASSERT_GE(resumed, 24U);

    // Frames 0 .. retraces - 1, nothing else but the audio.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(recording)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, size_t{retraces} + 1);
    for (uint32_t r = 0; r < retraces; ++r) {
        EXPECT_TRUE(fs::exists(recording / FrameFileName(r))) << r;
    }
    // The audio lasts exactly as long as the frames: retraces / 70 s of 16-bit stereo.
    EXPECT_EQ(fs::file_size(recording / "audio.wav"), 44 + uint64_t{retraces} * 44100 / 70 * 4);

    for (const uint32_t r : {0U, 7U, 21U, 33U}) {
        const auto shot = FileBytes(shots / FrameFileName(r));
        ASSERT_FALSE(shot.empty()) << r;
        EXPECT_EQ(shot, FileBytes(recording / FrameFileName(r))) << "retrace " << r;
    }
    EXPECT_FALSE(fs::exists(shots / FrameFileName(99999)));

    // What the pictures hold: the retrace's colour through the table, and the colour of
    // the busy wait for the retraces it passed.
    const auto palette = FixturePalette();
    const std::pair<uint32_t, int> expected[] = {
        {7, 7},    {19, 19},           {20, 200},
        {23, 200}, {resumed - 1, 200}, {resumed, static_cast<int>(resumed)}};
    for (const auto& [retrace, index] : expected) {
        int width = 0;
        int height = 0;
        const auto rgb = ReadPng(recording / FrameFileName(retrace), width, height);
        ASSERT_EQ(rgb.size(), size_t{kScreenBytes} * 3) << retrace;
        EXPECT_EQ(width, kScreenWidth);
        EXPECT_EQ(height, kScreenHeight);
        for (const size_t pixel : {size_t{0}, size_t{kScreenBytes - 1}}) {
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(rgb[pixel * 3 + c], Stretch(palette[index * 3 + c]))
                    << "retrace " << retrace << " component " << c;
            }
        }
    }
}

TEST(Capture, VideoHasOneFramePerRetraceAndAudioOfTheSameLength) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path folder = FreshFolder("capture_video");
    PlatformOptions options;
    options.recordPath = (folder / "show.mp4").string();
    uint32_t resumed = 0;
    const uint32_t retraces = RunFixtureShow(options, 90, resumed);
    ASSERT_TRUE(fs::exists(folder / "show.mp4"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1U) << "the .part files are gone";

    const std::string probe = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_type,codec_name,width,height,nb_read_frames,duration "
                              "-of compact=p=0:nk=1 '" +
                              (folder / "show.mp4").string() + "'";
    FILE* pipe = popen(probe.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    // One line per stream: h264|video|1280|960|duration|frames, then aac|audio|duration|...
    unsigned videoFrames = 0;
    double videoSeconds = 0;
    double audioSeconds = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) {
            fields.push_back(field);
        }
        if (fields.size() >= 6 && fields[0] == "h264") {
            EXPECT_EQ(fields[2], "1280");
            EXPECT_EQ(fields[3], "960");
            videoSeconds = std::stod(fields[4]);
            videoFrames = static_cast<unsigned>(std::stoul(fields[5]));
        } else if (fields.size() >= 3 && fields[0] == "aac") {
            audioSeconds = std::stod(fields[2]);
        }
    }
    EXPECT_EQ(videoFrames, retraces) << output;
    EXPECT_NEAR(videoSeconds, retraces / 70.0, 0.5 / 70) << output;
    EXPECT_NEAR(audioSeconds, videoSeconds, 1.0 / 70) << output;
}

// The video's sound is the show's sound in step with its frames: decoded, it matches the
// WAV of a folder recording of the same run best with no shift at all, so that no
// silence was put in front of it or sound lost at its start.
TEST(Capture, VideoSoundIsInStepWithTheFrames) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path folder = FreshFolder("capture_video_sound");
    uint32_t resumed = 0;
    PlatformOptions toFolder;
    toFolder.recordPath = (folder / "frames").string() + "/";
    RunFixtureShow(toFolder, 90, resumed);
    PlatformOptions toVideo;
    toVideo.recordPath = (folder / "show.mp4").string();
    RunFixtureShow(toVideo, 90, resumed);
    const std::string decode = "ffmpeg -v error -nostdin -y -i '" + (folder / "show.mp4").string() +
                               "' -map 0:a -f s16le -ac 2 -ar 44100 '" +
                               (folder / "sound.raw").string() + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0);

    const auto toSamples = [](const std::vector<char>& bytes, size_t skip) {
        std::vector<int16_t> samples((bytes.size() - std::min(skip, bytes.size())) / 2);
        std::memcpy(samples.data(), bytes.data() + skip, samples.size() * 2);
        return samples;
    };
    const std::vector<int16_t> show = toSamples(FileBytes(folder / "frames" / "audio.wav"), 44);
    const std::vector<int16_t> heard = toSamples(FileBytes(folder / "sound.raw"), 0);
    // The decoder gives the last AAC frame whole: the sound may run on a little.
    ASSERT_GE(heard.size(), show.size());
    // Mean difference of the left channels with the video's sound shifted by lag frames;
    // the search reaches a retrace and a half either way.
    const auto difference = [&](int64_t lag) {
        double sum = 0;
        int64_t count = 0;
        const auto frames = static_cast<int64_t>(show.size() / 2);
        for (int64_t i = std::max<int64_t>(0, -lag); i < frames && i + lag < frames; ++i) {
            sum += std::abs(show[static_cast<size_t>(i * 2)] -
                            heard[static_cast<size_t>((i + lag) * 2)]);
            ++count;
        }
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    };
    int64_t bestLag = 0;
    double best = difference(0);
    for (int64_t lag = -945; lag <= 945; ++lag) {
        const double d = difference(lag);
        if (d < best) {
            best = d;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 0) << "mean difference " << best << " there, " << difference(0)
                          << " unshifted";
    fs::remove_all(folder);
}

// Each failure: exactly one line of output and exit code 1, nothing left behind.
TEST(Capture, FailuresSayOneLineAndExitNonZero) {
    const fs::path folder = FreshFolder("capture_failures");
    const fs::path plainFile = folder / "plain.txt";
    std::ofstream(plainFile) << "not a folder";
    const fs::path noPrograms = folder / "empty_path";
    fs::create_directories(noPrograms);
    const std::string intro = INTRO_EXE;
    struct Case {
        const char* name;
        std::string command;
        fs::path mustNotExist;
    };
    const Case cases[] = {
        {"no ffmpeg on the PATH",
         "/usr/bin/env PATH=" + noPrograms.string() + " " + intro + " --record " +
             (folder / "show.mp4").string(),
         folder / "show.mp4"},
        {"recording folder under a file", intro + " --record " + plainFile.string() + "/frames/",
         plainFile.string() + "/frames"},
        {"video under a file", intro + " --record " + plainFile.string() + "/show.mp4",
         plainFile.string() + "/show.mp4"},
        {"screenshot folder under a file",
         intro + " --screenshot-at 5 " + plainFile.string() + "/shots/",
         plainFile.string() + "/shots"},
    };
    for (const Case& c : cases) {
        const std::string command = c.command + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::string> lines;
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
            lines.emplace_back(buffer.data());
        }
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
        ASSERT_EQ(lines.size(), 1U) << c.name;
        EXPECT_EQ(lines[0].rfind("intro: ", 0), 0U) << c.name << ": " << lines[0];
        EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.name;
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << c.name;
        }
    }
    std::ofstream(plainFile).flush();
}

// The retrace a progress line reports, from "... of music (retrace 700), ..."; -1 if the
// line is not a progress line.
int64_t ProgressRetrace(const std::string& line) {
    const size_t at = line.find("(retrace ");
    if (line.rfind("recording ", 0) != 0 || at == std::string::npos) {
        return -1;
    }
    return std::stoll(line.substr(at + 9));
}

// Into a log (standard error not a terminal) the progress comes as plain lines, one for
// every ten seconds of music and one at the end, with no carriage returns between.
TEST(Capture, ProgressIntoALogIsALineForEveryTenSecondsOfMusic) {
    const fixture::ShowFolder folder;
    const fixture::ProgramRun run = fixture::RunProgram(
        INTRO_EXE, {"--record", "frames/", "--press-esc-at", "1410"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fixture::Lines(run.out).back(), kClosingLine);
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    std::vector<int64_t> reported;
    for (const std::string& line : fixture::Lines(run.err)) {
        EXPECT_NE(ProgressRetrace(line), -1) << line;
        reported.push_back(ProgressRetrace(line));
    }
    EXPECT_EQ(reported, (std::vector<int64_t>{700, 1400, 1410})) << run.err;
}

// On a terminal the progress is one line written over; the closing line must not be
// written onto its end, and neither must the last progress line.
TEST(Capture, ProgressOnATerminalIsEndedBeforeTheClosingLine) {
    const fixture::ShowFolder folder;
    const fixture::ProgramRun run = fixture::RunProgramInTerminal(
        INTRO_EXE, {"--record", "frames/", "--press-esc-at", "35"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const size_t closing = run.out.find(kClosingLine);
    ASSERT_NE(closing, std::string::npos) << run.out;
    const size_t progress = run.out.find("recording ");
    ASSERT_LT(progress, closing) << "the first frame shows the progress: " << run.out;
    EXPECT_EQ(run.out.substr(closing - 2, 2), "\r\n") << run.out;
    const std::string after = run.out.substr(closing + kClosingLine.size());
    ASSERT_EQ(after.substr(0, 2), "\r\n") << run.out;
    // The last progress line stands on a line of its own, and the output ends with it.
    EXPECT_EQ(ProgressRetrace(after.substr(after.find_first_not_of("\r\n"))), 35) << after;
    EXPECT_TRUE(after.ends_with("\r\n")) << after;
}
