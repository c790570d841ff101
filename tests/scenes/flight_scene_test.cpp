// The camera flight on fixture songs, headless: the moves as the report has them, the
// camera and the colour table at every delivered frame, the roll, the dimming during
// position 6 and the cut at position 7.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
#include "vector/polygon_filler.h"
#include "vector/vector_pipeline.h"

namespace {

// What one delivered frame showed, and where the camera and the song stood.
struct Frame {
    uint32_t retrace = 0;
    uint16_t position = 0;
    uint16_t row = 0;
    int16_t angleZ = 0;
    Fixed posZ = 0;
    ColourTableBytes colours{};
};

std::vector<Frame>& Frames() {
    static std::vector<Frame> frames;
    return frames;
}

void RecordFrame(uint32_t retrace, const uint8_t*, const ColourTableBytes& colours) {
    Frames().push_back(
        Frame{retrace, MusicInfo.position, MusicInfo.row, CameraAngleZ, CameraPosZ, colours});
}

// A song whose positions each play one pattern of the given rows at the given speed
// (ticks per row, set on the pattern's first row).
struct PositionPlan {
    int rows;
    uint8_t speed;
};

s3m::Module PlannedSong(const std::vector<PositionPlan>& plan) {
    s3m::Module song;
    song.name = "flight fixture";
    song.initialSpeed = plan.front().speed;
    song.channelCount = 8;
    song.instruments.push_back(s3m::Instrument::Pcm16("beep", s3m::SquareWave16(64, 4000)));
    for (size_t p = 0; p < plan.size(); ++p) {
        s3m::Pattern& pattern = song.patterns.emplace_back();
        pattern.At(0, 1) = {.command = 'A', .parameter = plan[p].speed};
        if (plan[p].rows < s3m::kRowsPerPattern) {
            pattern.At(plan[p].rows - 1, 0) = {.command = 'C', .parameter = 0x00};
        }
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    return song;
}

// A cube of side 40 around the origin, its faces alternating between the two textures.
std::string CubeObject() {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += "[POINT]\r\n";
        text += std::to_string((i & 1) ? 20 : -20) + "\r\n";
        text += std::to_string((i & 2) ? 20 : -20) + "\r\n";
        text += std::to_string((i & 4) ? 20 : -20) + "\r\n";
    }
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        text += "[FACE]\r\n4\r\n";
        for (int k = 0; k < 4; ++k) {
            text += std::to_string(faces[f][k]) + "\r\n";
        }
        text += "[TEXTURE]\r\n" + std::to_string(f % 2) + "\r\n";
    }
    return text;
}

struct MoveEvent {
    uint32_t retrace;
    int position;
};

class FlightSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        folder_ =
            std::filesystem::temp_directory_path() / ("flight_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        std::ofstream("obj3.dat", std::ios::binary) << CubeObject();
        std::vector<uint8_t> pixels(64000);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(i % 251 + 1);
        }
        gif::ColourTable table{};
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<uint8_t>(i * 29 % 256);
        }
        const auto file = gif::EncodeWithGiflib(pixels, 320, 200, table);
        std::ofstream("texture4.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        page_.assign(kPageBytes, 0);
        WorkPage1 = page_.data();
        Frames().clear();
        Frames().reserve(4000);
    }

    void TearDown() override {
        SetFrameSink(nullptr);
        if (MusicModule != 0) {
            SoundStopModule(MusicModule);
            ReleaseMusic(MusicModule);
        }
        SoundClose();
        SetVideoMode(kTextMode);
        StopPlatform();
        WorkPage1 = nullptr;
        TextureRowWidth = 256;
        TextureTable = {};
        MusicInfo = PlayerInfo{};
        BeatLevel = 0;
        MusicModule = 0;
        ClearReport();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // Plays the song and runs the scene; false if it did not end by itself.
    bool RunFlight(const std::vector<PositionPlan>& plan) {
        s3m::SaveModule(PlannedSong(plan), "song.s3m");
        PlatformOptions options;
        options.headless = true;
        options.pressEscAt = 20000;
        StartPlatform(options);
        ClearReport();
        MusicInfo = PlayerInfo{};
        SoundSetDefaults();
        SoundInit();
        MusicModule = StartMusic("song.s3m");
        SetVideoMode(kGraphicsMode);
        SetFrameSink(RecordFrame);
        try {
            FlightScene();
        } catch (const ProgramEnd&) {
            return false;
        }
        ReadReport();
        return true;
    }

    void ReadReport() {
        const std::string path = (folder_ / "report.json").string();
        ASSERT_TRUE(WriteReport(path, 0));
        std::ifstream in(path);
        const nlohmann::json report = nlohmann::json::parse(in);
        for (const auto& event : report["events"]) {
            if (event["kind"] == "move") {
                auto& into = event["finished"].get<bool>() ? finished_ : started_;
                into[event["move"].get<int>()] = MoveEvent{event["retrace"], event["position"]};
            }
        }
        const auto& end = report["scenes"].back()["end"];
        endRetrace_ = end["retrace"];
        endPosition_ = end["position"];
    }

    // The colours the palette dims to at the row.
    static ColourTableBytes Dimmed(int row) {
        ColourTableBytes colours{};
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = static_cast<uint8_t>(((64 - row) * Palette[i] >> 6) & 63);
        }
        return colours;
    }

    std::map<int, MoveEvent> started_;
    std::map<int, MoveEvent> finished_;
    uint32_t endRetrace_ = 0;
    int endPosition_ = -1;
    std::vector<uint8_t> page_;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

TEST_F(FlightSceneTest, SevenMovesRunToTheirEndsWhenTheSongLetsThem) {
    // Row 49 of position 0 comes quickly, position 3 is long enough for the whole
    // fade-in, and positions 4 and 5 outlast the 502 frames of the flight.
    ASSERT_TRUE(RunFlight({{64, 1}, {1, 1}, {1, 1}, {64, 1}, {64, 6}, {64, 6}, {64, 6}, {64, 6}}));

    const int expectedFrames[7] = {36, 92, 68, 14, 92, 92, 108};
    for (int move = 1; move <= 7; ++move) {
        ASSERT_TRUE(started_.count(move) && finished_.count(move)) << move;
        // A frame waits for two retraces: one before drawing, one before showing.
        EXPECT_EQ(finished_[move].retrace - started_[move].retrace, 2U * expectedFrames[move - 1])
            << "move " << move;
        if (move > 1) {
            EXPECT_EQ(started_[move].retrace, finished_[move - 1].retrace) << move;
        }
    }
    EXPECT_EQ(started_[1].position, 4);
    EXPECT_LT(endPosition_, 6);
    EXPECT_EQ(endRetrace_, finished_[7].retrace);

    // The camera ends on move 7's targets with its angles reduced to one turn.
    EXPECT_EQ(CameraAngleX, 75);
    EXPECT_EQ(CameraAngleY, 1925);
    EXPECT_EQ(CameraAngleZ, 0);
    EXPECT_EQ(CameraPosZ, -2630);
    EXPECT_EQ(CameraPosX, 7000);
    EXPECT_EQ(CameraPosY, -6075);

    // The roll of move 2: 45 a step from 0, 4095 after 91 steps, cut to 4096 at the 92nd.
    std::vector<int16_t> roll;
    for (const Frame& frame : Frames()) {
        if (frame.retrace >= started_[2].retrace && frame.retrace < finished_[2].retrace &&
            (roll.empty() || roll.back() != frame.angleZ)) {
            roll.push_back(frame.angleZ);
        }
    }
    ASSERT_EQ(roll.size(), 92U);
    EXPECT_EQ(roll[0], 45);
    EXPECT_EQ(roll[90], 4095);
    EXPECT_EQ(roll[91], 4096);

    // White first, then the fade reaches the picture's colours and no dimming follows.
    const Frame* firstWhite = nullptr;
    for (const Frame& frame : Frames()) {
        if (frame.colours[0] == 63 && frame.colours[767] == 63) {
            firstWhite = &frame;
            break;
        }
    }
    ASSERT_NE(firstWhite, nullptr);
    ColourTableBytes picture{};
    std::copy(Palette.begin(), Palette.end(), picture.begin());
    EXPECT_EQ(Frames().back().colours, picture);
    EXPECT_EQ(RenderPage, nullptr);
    EXPECT_EQ(TextureRowWidth, 320);
}

TEST_F(FlightSceneTest, PositionSixDimsByRowAndPositionSevenCutsTheFlight) {
    ASSERT_TRUE(RunFlight({{64, 1}, {1, 1}, {1, 1}, {64, 1}, {64, 6}, {1, 6}, {64, 2}, {64, 2}}));

    // The dimming follows the row of every poll in position 6.
    int dimmedFrames = 0;
    for (const Frame& frame : Frames()) {
        if (frame.position == 6) {
            ASSERT_EQ(frame.colours, Dimmed(frame.row)) << "row " << frame.row;
            ++dimmedFrames;
        }
    }
    EXPECT_GT(dimmedFrames, 100);

    // The moves before the cut finished; the cut one started and stands where it was.
    int cut = 0;
    for (int move = 1; move <= 7; ++move) {
        if (started_.count(move) && !finished_.count(move)) {
            cut = move;
            break;
        }
        ASSERT_TRUE(finished_.count(move)) << move;
    }
    ASSERT_GT(cut, 0);
    for (int move = cut + 1; move <= 7; ++move) {
        EXPECT_FALSE(started_.count(move)) << move;
    }
    EXPECT_EQ(endPosition_, 7);
    const Frame& last = Frames().back();
    EXPECT_EQ(last.retrace + 1, endRetrace_);
    EXPECT_EQ(CameraAngleZ, last.angleZ);
    EXPECT_EQ(CameraPosZ, last.posZ);
    EXPECT_EQ(RenderPage, nullptr);
}

} // namespace
