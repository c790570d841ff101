// The picture zoom on a fixture song and a fixture picture, headless: every frame the
// scene shows is summed up as it is delivered, then the frames are checked against
// what the two halves, the copies and the fades must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "intro/music.h"
#include "intro/report.h"
#include "platform/frame_sink.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "s3m/s3m_writer.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "support/gif_builder.h"

namespace {

// The fixture picture: pixel (x, y) of a 320 x 200 picture, never 0.
uint8_t Pic(int x, int y) {
    return static_cast<uint8_t>((x * 3 + y * 7) % 255 + 1);
}

// Its colour table: every 8-bit value from 0 to 255 turns up, colour 0 is not black.
gif::ColourTable FixtureTable() {
    gif::ColourTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i * 37 % 256);
    }
    table[0] = 200;
    table[1] = 100;
    table[2] = 40;
    return table;
}

// Three positions of the same pattern, 3 ticks per row: a row lasts about 4 retraces.
s3m::Module FixtureSong() {
    s3m::Module song;
    song.name = "zoom fixture";
    song.initialSpeed = 3;
    song.channelCount = 8;
    song.instruments.push_back(s3m::Instrument::Pcm16("beep", s3m::SquareWave16(64, 4000)));
    s3m::Pattern& pattern = song.patterns.emplace_back();
    pattern.At(0, 7) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 40};
    song.orders = {0, 0, 0, 0};
    return song;
}

// What one delivered frame showed.
struct Frame {
    uint16_t position = 0; // the latest poll's position and row when it was shown
    uint16_t row = 0;
    ColourTableBytes colours{};
    bool topUniform = false; // rows 0..99 all of one value
    uint8_t topValue = 0;
    bool bottomUniform = false; // rows 100..199 all of one value
    uint8_t bottomValue = 0;
    bool topIsPicture = false; // rows 0..99 are the page's rows 0..99
    bool bottomIsPicture = false;
    std::array<uint8_t, 8> corners{}; // (0,0) (319,0) (0,99) (319,99), then +100 rows
};

std::vector<Frame>& Frames() {
    static std::vector<Frame> frames;
    return frames;
}

bool Uniform(const uint8_t* from, size_t count, uint8_t& value) {
    value = from[0];
    return std::all_of(from, from + count, [&](uint8_t b) { return b == from[0]; });
}

void RecordFrame(uint32_t, const uint8_t* pixels, const ColourTableBytes& colours) {
    Frame frame;
    frame.position = MusicInfo.position;
    frame.row = MusicInfo.row;
    frame.colours = colours;
    frame.topUniform = Uniform(pixels, 32000, frame.topValue);
    frame.bottomUniform = Uniform(pixels + 32000, 32000, frame.bottomValue);
    frame.topIsPicture = std::equal(pixels, pixels + 32000, WorkPage2);
    frame.bottomIsPicture = std::equal(pixels + 32000, pixels + 64000, WorkPage2 + 32000);
    const int corners[8][2] = {{0, 0},   {319, 0},   {0, 99},  {319, 99},
                               {0, 100}, {319, 100}, {0, 199}, {319, 199}};
    for (size_t i = 0; i < 8; ++i) {
        frame.corners[i] = pixels[corners[i][1] * 320 + corners[i][0]];
    }
    Frames().push_back(frame);
}

class ZoomSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        folder_ =
            std::filesystem::temp_directory_path() / ("zoom_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        s3m::SaveModule(FixtureSong(), "song.s3m");
        std::vector<uint8_t> pixels(64000);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                pixels[static_cast<size_t>(y * 320 + x)] = Pic(x, y);
            }
        }
        const auto file = gif::EncodeWithGiflib(pixels, 320, 200, FixtureTable());
        std::ofstream("texture5.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));

        // The page's spare bytes, which the last rows of the bottom zoom reach.
        page_.assign(kPageBytes, 0);
        for (size_t i = 64000; i < kPageBytes; ++i) {
            page_[i] = static_cast<uint8_t>(i % 251);
        }
        WorkPage2 = page_.data();

        PlatformOptions options;
        options.headless = true;
        options.pressEscAt = 20000; // a scene that never ends is stopped by Esc
        StartPlatform(options);
        ClearReport();
        MusicInfo = PlayerInfo{};
        SoundSetDefaults();
        SoundInit();
        MusicModule = StartMusic("song.s3m");
        SetVideoMode(kGraphicsMode);
        Frames().clear();
        Frames().reserve(2000);
    }

    void TearDown() override {
        SetFrameSink(nullptr);
        SoundStopModule(MusicModule);
        ReleaseMusic(MusicModule);
        SoundClose();
        SetVideoMode(kTextMode);
        StopPlatform();
        WorkPage2 = nullptr;
        MusicInfo = PlayerInfo{};
        BeatLevel = 0;
        MusicModule = 0;
        ClearReport();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // False if the scene did not end by itself.
    static bool RunScene() {
        try {
            ZoomScene();
        } catch (const ProgramEnd&) {
            return false;
        }
        return true;
    }

    std::vector<uint8_t> page_;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The first frame of a flash: every component one step below its bright value, unless
// the bright value is already the picture's.
ColourTableBytes FirstFlash(const PaletteBytes& picture) {
    ColourTableBytes expected{};
    for (size_t i = 3; i < expected.size(); ++i) {
        const int bright = std::min(63, 3 * (picture[i] + 10));
        expected[i] = static_cast<uint8_t>(bright > picture[i] ? bright - 1 : bright);
    }
    return expected;
}

size_t FirstFrom(size_t from, bool (*what)(const Frame&)) {
    const auto& frames = Frames();
    for (size_t i = from; i < frames.size(); ++i) {
        if (what(frames[i])) {
            return i;
        }
    }
    return frames.size();
}

TEST_F(ZoomSceneTest, ZoomsFlashesAndFadesBothHalves) {
    // The scene starts a few rows into position 0; its first frame still uses row 0.
    for (int i = 0; i < 20; ++i) {
        WaitRetrace();
    }
    PollMusic();
    ASSERT_GT(MusicInfo.row, 2);
    SetFrameSink(RecordFrame);
    ASSERT_TRUE(RunScene());
    SetFrameSink(nullptr);

    const auto& frames = Frames();
    ASSERT_GT(frames.size(), 100U);
    gif::ColourTable pictureColours = FixtureTable();
    PaletteBytes picture{};
    std::transform(pictureColours.begin(), pictureColours.end(), picture.begin(),
                   [](uint8_t b) { return static_cast<uint8_t>(b >> 2); });
    ASSERT_EQ(Palette, picture);
    ColourTableBytes settled{};
    std::copy(picture.begin(), picture.end(), settled.begin());
    settled[0] = settled[1] = settled[2] = 0;

    // Frame 0 is the screen as start-up left it; frame 1 the first zoom frame.
    EXPECT_TRUE(frames[0].topUniform && frames[0].topValue == 0);
    EXPECT_TRUE(frames[1].topUniform);
    EXPECT_EQ(frames[1].topValue, Pic(160, 50));
    EXPECT_TRUE(frames[1].bottomUniform && frames[1].bottomValue == 0);

    // The top half's exact copy, and the last zoom frame before it, drawn at row 32:
    // its window reaches column 320 (the next row's first texel) and row 100.
    const size_t topCopy = FirstFrom(1, [](const Frame& f) { return f.topIsPicture; });
    ASSERT_LT(topCopy, frames.size());
    const Frame& topRow32 = frames[topCopy - 1];
    EXPECT_EQ(topRow32.row, 33);
    EXPECT_FALSE(topRow32.topIsPicture);
    EXPECT_EQ(topRow32.corners[0], Pic(0, 0));
    EXPECT_EQ(topRow32.corners[1], Pic(0, 1));
    EXPECT_EQ(topRow32.corners[2], Pic(0, 100));
    EXPECT_EQ(topRow32.corners[3], Pic(319, 100));
    for (size_t i = 1; i <= topCopy; ++i) {
        ASSERT_EQ(frames[i].colours, picture) << "the first zoom shows the picture's colours";
    }

    // The first flash and its fade.
    ASSERT_LT(topCopy + 1, frames.size());
    EXPECT_EQ(frames[topCopy + 1].colours, FirstFlash(picture));

    // The bottom zoom starts during position 1 with the single texel (160, 150).
    const size_t bottomZoom =
        FirstFrom(topCopy, [](const Frame& f) { return !(f.bottomUniform && f.bottomValue == 0); });
    ASSERT_LT(bottomZoom, frames.size());
    EXPECT_EQ(frames[bottomZoom].position, 1);
    EXPECT_TRUE(frames[bottomZoom].bottomUniform);
    EXPECT_EQ(frames[bottomZoom].bottomValue, Pic(160, 150));
    EXPECT_TRUE(frames[bottomZoom].topIsPicture);
    EXPECT_EQ(frames[bottomZoom].colours, settled);

    const size_t bottomCopy =
        FirstFrom(bottomZoom, [](const Frame& f) { return f.bottomIsPicture; });
    ASSERT_LT(bottomCopy + 1, frames.size());
    const Frame& bottomRow32 = frames[bottomCopy - 1];
    EXPECT_EQ(bottomRow32.row, 33);
    EXPECT_EQ(bottomRow32.corners[4], Pic(0, 100));
    EXPECT_EQ(bottomRow32.corners[5], Pic(0, 101));
    EXPECT_EQ(bottomRow32.corners[6], page_[64000]); // row 200: the page's spare bytes
    EXPECT_EQ(bottomRow32.corners[7], page_[64000 + 319]);
    EXPECT_TRUE(bottomRow32.topIsPicture);
    EXPECT_EQ(frames[bottomCopy + 1].colours, FirstFlash(picture));

    // From the first flash on, no component rises during a fade and colour 0 is black.
    for (size_t i = topCopy + 1; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].colours[0] | frames[i].colours[1] | frames[i].colours[2], 0) << i;
        if (i == topCopy + 1 || i == bottomCopy + 1) {
            continue; // a flash begins
        }
        for (size_t c = 0; c < 768; ++c) {
            ASSERT_LE(frames[i].colours[c], frames[i - 1].colours[c]) << i << " " << c;
        }
    }
    EXPECT_EQ(frames.back().colours, settled);

    // The scene ends as position 2 begins, with the whole picture on the screen.
    EXPECT_EQ(MusicInfo.position, 2);
    EXPECT_EQ(MusicInfo.row, 0);
    EXPECT_TRUE(std::equal(VideoMemory(), VideoMemory() + 64000, page_.begin()));
    EXPECT_EQ(ColourTable(), settled);
}

TEST_F(ZoomSceneTest, ReportsItsStartAndEnd) {
    ASSERT_TRUE(RunScene());
    const auto path = std::filesystem::current_path() / "report.json";
    ASSERT_TRUE(WriteReport(path.string(), 0));
    std::ifstream in(path);
    const auto report = nlohmann::json::parse(in);
    ASSERT_EQ(report["scenes"].size(), 1U);
    const auto& scene = report["scenes"][0];
    EXPECT_EQ(scene["name"], "zoom");
    EXPECT_EQ(scene["start"]["position"], 0);
    EXPECT_EQ(scene["end"]["position"], 2);
    EXPECT_EQ(scene["end"]["row"], 0);
}

} // namespace
