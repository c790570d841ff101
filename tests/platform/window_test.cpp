// The window: key bytes as a PC keyboard sends them, closing the window as Esc held, and
// the overlay and F12 screenshots leaving the show's frames alone. SDL's offscreen video
// driver stands in for a display.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <unistd.h>

#include "platform/capture.h"
#include "platform/frame_sink.h"
#include "platform/keyboard.h"
#include "platform/music_clock.h"
#include "platform/overlay.h"
#include "platform/platform.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "platform/window.h"
#include "support/scene_run.h"

namespace fs = std::filesystem;

namespace {

// Frames as the show delivered them: a checksum of the pixels and colours per retrace.
std::map<uint32_t, uint64_t>& SeenFrames() {
    static std::map<uint32_t, uint64_t> frames;
    return frames;
}

void NoteFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    uint64_t sum = 1469598103934665603ULL;
    for (size_t i = 0; i < kScreenBytes; ++i) {
        sum = (sum ^ pixels[i]) * 1099511628211ULL;
    }
    for (const uint8_t c : colours) {
        sum = (sum ^ c) * 1099511628211ULL;
    }
    SeenFrames()[retrace] = sum;
}

// A window run with the song; the picture depends on the retrace only.
std::map<uint32_t, uint64_t> RunWindowShow(bool overlay, uint32_t screenshotAt,
                                           const fs::path& folder) {
    const std::string song =
        SaveSyncSong("window_song_" + std::to_string(::getpid()), {64}, {{0, 0, 64}, {0, 4, 60}});
    SeenFrames().clear();
    PlatformOptions options;
    options.scale = 1;
    options.startFolder = folder.string();
    StartPlatform(options);
    // The window on the virtual clock, so that a busy machine drops no retrace.
    ClockReset(ClockSource::Virtual, 44100);
    SoundSetDefaults();
    SoundInit();
    const ModuleHandle module = SoundLoadModule(song.c_str());
    SoundPlayModule(module, 0);
    SetVideoMode(kGraphicsMode);
    SetFrameSink(NoteFrame);
    if (overlay != OverlayShown()) {
        ToggleOverlay();
    }
    std::array<uint8_t, 768> palette{};
    std::iota(palette.begin(), palette.end(), uint8_t{0});
    WriteColourTable(palette.data());
    while (RetraceCount() < 30) {
        const uint32_t retrace = RetraceCount();
        for (size_t i = 0; i < kScreenBytes; ++i) {
            VideoMemory()[i] = static_cast<uint8_t>(i / 320 + retrace);
        }
        WaitRetrace();
        GetPlayerInfo();
        if (retrace >= screenshotAt && screenshotAt != 0) {
            SaveWindowScreenshot();
            screenshotAt = 0;
        }
    }
    SetFrameSink(nullptr);
    if (OverlayShown()) {
        ToggleOverlay();
    }
    SoundStopModule(module);
    SoundFreeModule(module);
    SoundClose();
    SetVideoMode(kTextMode);
    StopPlatform();
    return SeenFrames();
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string why;
        if (!WindowAvailable(why)) {
            GTEST_SKIP() << "no offscreen video driver: " << why;
        }
    }
    void TearDown() override {
        CloseWindow();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
};

} // namespace

TEST(PcKeyboard, KeysGiveTheirSetOneMakeAndBreakCodes) {
    const struct {
        SDL_Scancode key;
        uint8_t down;
        uint8_t up;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, 0x81}, {SDL_SCANCODE_1, 0x02, 0x82},
        {SDL_SCANCODE_0, 0x0B, 0x8B},      {SDL_SCANCODE_Q, 0x10, 0x90},
        {SDL_SCANCODE_A, 0x1E, 0x9E},      {SDL_SCANCODE_Z, 0x2C, 0xAC},
        {SDL_SCANCODE_M, 0x32, 0xB2},      {SDL_SCANCODE_RETURN, 0x1C, 0x9C},
        {SDL_SCANCODE_SPACE, 0x39, 0xB9},  {SDL_SCANCODE_F10, 0x44, 0xC4},
        {SDL_SCANCODE_UP, 0x48, 0xC8},     {SDL_SCANCODE_KP_0, 0x52, 0xD2},
        {SDL_SCANCODE_APPLICATION, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PcKeyboardByte(c.key, true), c.down) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(PcKeyboardByte(c.key, false), c.up) << SDL_GetScancodeName(c.key);
    }
}

TEST_F(WindowTest, ClosingTheWindowHoldsEscape) {
    PlatformOptions options;
    options.scale = 1;
    OpenWindow(options);
    ASSERT_TRUE(WindowOpen());
    uint8_t byte = 0xFF;
    PumpWindowEvents(byte);
    EXPECT_NE(byte, kEscMakeCode);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    PumpWindowEvents(byte);
    EXPECT_EQ(byte, kEscMakeCode);
    // A key let go afterwards does not release it.
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&up);
    PumpWindowEvents(byte);
    EXPECT_EQ(byte, kEscMakeCode);
}

TEST_F(WindowTest, WindowKeysToggleFullscreenAndOverlayWithoutReachingTheShow) {
    PlatformOptions options;
    options.scale = 1;
    OpenWindow(options);
    ASSERT_TRUE(WindowOpen());
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(window, nullptr);
    const auto press = [](SDL_Scancode key, uint16_t mod) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
        uint8_t byte = 0xFF;
        PumpWindowEvents(byte);
        return byte;
    };
    const auto fullscreen = [&] {
        return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    };
    const bool overlayBefore = OverlayShown();
    EXPECT_EQ(press(SDL_SCANCODE_F1, KMOD_NONE), 0);
    EXPECT_NE(OverlayShown(), overlayBefore);
    EXPECT_EQ(press(SDL_SCANCODE_F1, KMOD_NONE), 0);
    EXPECT_EQ(OverlayShown(), overlayBefore);

    EXPECT_EQ(press(SDL_SCANCODE_F11, KMOD_NONE), 0);
    if (!fullscreen()) {
        std::printf("the video driver has no fullscreen; the fullscreen keys are not checked\n");
    } else {
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        EXPECT_EQ(press(SDL_SCANCODE_RETURN, KMOD_LALT), 0);
        EXPECT_FALSE(fullscreen());
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
    // Enter without Alt is an ordinary key of the show.
    EXPECT_EQ(press(SDL_SCANCODE_RETURN, KMOD_NONE), 0x9C);
}

TEST_F(WindowTest, OverlayAndScreenshotsLeaveTheFramesUnchanged) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("window_test_shots_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto plain = RunWindowShow(false, 0, folder);
    const auto withOverlay = RunWindowShow(true, 12, folder);
    size_t compared = 0;
    for (const auto& [retrace, sum] : withOverlay) {
        if (const auto other = plain.find(retrace); other != plain.end()) {
            EXPECT_EQ(sum, other->second) << "retrace " << retrace;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 30U);
    EXPECT_TRUE(fs::exists(folder / "vurider-0001.png"));
    EXPECT_TRUE(fs::exists(folder / "vurider-0001-1600x1200.png"));
    fs::remove_all(folder);
}
