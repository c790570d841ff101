// The spine: the start-up step on the headless platform with a fixture font picture (the
// font cut from the picture before its page is cleared, the pages as they must be, mode
// 13h, the sound kit brought up in order) and the shut-down's calls; the closing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "intro/closing_line.h"
#include "intro/music.h"
#include "intro/report.h"
#include "intro/startup.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "support/fixture_songs.h"
#include "support/font_fixture.h"
#include "support/gif_builder.h"

namespace {

std::vector<SoundCall>& NotedCalls() {
    static std::vector<SoundCall> calls;
    return calls;
}

void NoteCall(SoundCall call) {
    NotedCalls().push_back(call);
}

// The font picture: the test font in rows 0 to 49, and below them colours that neither
// the font nor a cleared page holds, different in every row.
std::vector<uint8_t> FontPicture() {
    std::vector<uint8_t> pixels(kPictureBytes);
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            pixels[static_cast<size_t>(row * 320 + column)] =
                row < 50 ? TestFontPixel(column, row)
                         : static_cast<uint8_t>(3 + (row * 5 + column) % 240);
        }
    }
    return pixels;
}

bool AllZero(const uint8_t* bytes, size_t count) {
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

// A data folder with the font picture and a fixture song as the current directory, the
// headless platform, and the sound kit's calls noted; everything put back after.
class StartUpRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::SaveSong(fixture::BeatSong(), data_);
        const std::vector<uint8_t> file =
            gif::EncodeWithGiflib(picture_, 320, 200, gif::RampTable());
        std::ofstream(data_.File("texture2.dat"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(data_.Path());
        ClearReport();
        NotedCalls().clear();
        PlatformOptions options;
        options.headless = true;
        StartPlatform(options);
        SetSoundCallWatcher(NoteCall);
    }
    void TearDown() override {
        SetSoundCallWatcher(nullptr);
        StopPlatform();
        MusicInfo = PlayerInfo{};
        BeatLevel = 0;
        MusicModule = 0;
        ClearReport();
        std::filesystem::current_path(before_);
    }

    const std::vector<uint8_t> picture_ = FontPicture();

  private:
    fixture::TempDir data_;
    std::filesystem::path before_;
};

TEST_F(StartUpRun, CutsTheFontClearsThePagesBringsUpTheSoundAndSetsMode13h) {
    StartUp();
    // Rows 0 to 49 of the picture, copied before its page was cleared.
    ASSERT_NE(FontImage, nullptr);
    EXPECT_TRUE(std::equal(FontImage, FontImage + 16000, picture_.begin()));
    // WorkPage1 cleared as far as ClearBlock reaches (65,532 bytes) and the bytes past it
    // as allocated; WorkPage3 cleared; WorkPage2 as allocated.
    EXPECT_TRUE(AllZero(WorkPage1, kPageBytes));
    EXPECT_TRUE(AllZero(WorkPage2, kPageBytes));
    EXPECT_TRUE(AllZero(WorkPage3, kPageBytes));
    EXPECT_EQ(VideoMode(), kGraphicsMode);
    EXPECT_EQ(DeviceVolume(), 63);
    EXPECT_EQ(NotedCalls(),
              (std::vector<SoundCall>{SoundCall::SetDefaults, SoundCall::ConfigScreen,
                                      SoundCall::Init, SoundCall::LoadModule, SoundCall::PlayModule,
                                      SoundCall::SetDeviceVolume}));

    // The shut-down stops the song, frees it and closes the kit, then goes to text mode.
    NotedCalls().clear();
    int exitCode = -1;
    try {
        ShutDown();
    } catch (const ProgramEnd& end) {
        exitCode = end.exitCode;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(VideoMode(), kTextMode);
    EXPECT_EQ(NotedCalls(), (std::vector<SoundCall>{SoundCall::StopModule, SoundCall::FreeModule,
                                                    SoundCall::Close}));
}

TEST(ClosingLine, IsSeventyOneCharactersWithFiveLeadingSpaces) {
    EXPECT_EQ(kClosingLine.size(), 71U);
    EXPECT_EQ(kClosingLine.substr(0, 5), "     ");
    EXPECT_NE(kClosingLine[5], ' ');
}

} // namespace
