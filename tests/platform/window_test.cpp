// The window: key bytes as a PC keyboard sends them, closing the window as Esc held, the
// overlay and F12 screenshots leaving the show's frames alone, drawing only what changed,
// and the window's own scaling showing the renderer's picture. SDL's offscreen video
// driver stands in for a display.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <unistd.h>
#include <vector>

#include "intro/music.h"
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

// A window at scale 1 with the song playing, in the picture mode, on the virtual clock, so
// that a busy machine drops no retrace.
ModuleHandle StartWindowShow(const std::string& song, const fs::path& folder = {}) {
    PlatformOptions options;
    options.scale = 1;
    options.startFolder = folder.string();
    StartPlatform(options);
    ClockReset(ClockSource::Virtual, 44100);
    SoundSetDefaults();
    SoundInit();
    const ModuleHandle module = SoundLoadModule(song.c_str());
    SoundPlayModule(module, 0);
    SetVideoMode(kGraphicsMode);
    return module;
}

void StopWindowShow(ModuleHandle module) {
    SetFrameSink(nullptr);
    SoundStopModule(module);
    SoundFreeModule(module);
    SoundClose();
    SetVideoMode(kTextMode);
    StopPlatform();
}

// A window run with the song; the picture depends on the retrace only.
std::map<uint32_t, uint64_t> RunWindowShow(bool overlay, uint32_t screenshotAt,
                                           const fs::path& folder) {
    const std::string song =
        SaveSyncSong("window_song_" + std::to_string(::getpid()), {64}, {{0, 0, 64}, {0, 4, 60}});
    SeenFrames().clear();
    const ModuleHandle module = StartWindowShow(song, folder);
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
    if (OverlayShown()) {
        ToggleOverlay();
    }
    StopWindowShow(module);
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
        SetWindowDrawing(WindowDrawing::Chosen);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
};

// The window OpenWindow made (SDL numbers windows from 1).
SDL_Window* OpenedWindow() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    return window;
}

// Opens the window drawn one way, at 320 x 240, events read.
SDL_Window* OpenDrawnWindow(WindowDrawing drawing, bool integerScale = false) {
    std::string why;
    if (!WindowAvailable(why)) {
        return nullptr;
    }
    SetWindowDrawing(drawing);
    PlatformOptions options;
    options.scale = 1;
    options.integerScale = integerScale;
    OpenWindow(options);
    uint8_t byte = 0;
    PumpWindowEvents(byte);
    return WindowOpen() && CurrentWindowDrawing() == drawing ? OpenedWindow() : nullptr;
}

const char* DrawingName(WindowDrawing drawing) {
    return drawing == WindowDrawing::Renderer ? "drawn by the renderer" : "drawn on the surface";
}

// Video memory and a colour table of a test's own.
struct TestScreen {
    std::array<uint8_t, kVideoWindowBytes> memory{};
    ColourTableBytes colours{};
    void Present() const { PresentWindow(memory.data(), colours); }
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
    SDL_Window* window = OpenedWindow();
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

namespace {

// What the window held as each frame went out, while the intro waited for a row.
struct WaitWatch {
    using Picture = std::array<uint32_t, kScreenBytes>;
    std::map<uint32_t, Picture> frames;  // each retrace's frame through its colour table
    std::map<uint32_t, Picture> shown;   // the window's picture once that retrace was handed on
    std::map<uint32_t, uint64_t> handed; // retraces handed to the window by then
};

WaitWatch& Watch() {
    static WaitWatch watch;
    return watch;
}

// Called as each retrace's frame goes out, just before the window gets it: the window
// then still holds the retrace before.
void WatchFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    WaitWatch& watch = Watch();
    if (retrace > 0 && watch.frames.contains(retrace - 1)) {
        watch.shown[retrace - 1] = WindowShownPicture();
        watch.handed[retrace - 1] = WindowRetracesShown();
    }
    WaitWatch::Picture& frame = watch.frames[retrace];
    for (size_t i = 0; i < kScreenBytes; ++i) {
        uint32_t argb = 0xFF000000U;
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t v = colours[pixels[i] * 3U + c] & 0x3FU;
            argb |= ((v << 2) | (v >> 4)) << (16 - 8 * c);
        }
        frame[i] = argb;
    }
}

} // namespace

TEST_F(WindowTest, AWaitForARowShowsEveryRetraceItPasses) {
    // A colour change just before a wait for the next row (as a scene that restores its
    // palette and then waits for the music) is on the screen at the next retrace, not only
    // once the row has come.
    const std::string song =
        SaveSyncSong("window_wait_song_" + std::to_string(::getpid()), {64}, {{0, 0, 64}});
    Watch() = WaitWatch{};
    const ModuleHandle module = StartWindowShow(song);
    ASSERT_TRUE(WindowOpen());
    for (size_t i = 0; i < kScreenBytes; ++i) {
        VideoMemory()[i] = static_cast<uint8_t>(i % 320);
    }
    std::array<uint8_t, 768> palette{};
    std::iota(palette.begin(), palette.end(), uint8_t{0});
    WriteColourTable(palette.data());
    WaitRetrace();
    WaitRetrace();

    SetFrameSink(WatchFrame);
    const uint32_t first = RetraceCount();
    for (uint8_t& value : palette) {
        value = static_cast<uint8_t>(63 - value % 64);
    }
    WriteColourTable(palette.data());
    WaitForRow(1); // from the start of row 0 or 1 until row 2 begins: 8 to 17 retraces
    const uint32_t last = RetraceCount();
    WaitRetrace(); // the window's picture of the wait's last retrace is looked at here
    StopWindowShow(module);

    const WaitWatch& watch = Watch();
    ASSERT_GE(last - first, 8U);
    ASSERT_TRUE(watch.frames.contains(first));
    // Colour 1 was (3, 4, 5) and is now (60, 59, 58).
    EXPECT_EQ(watch.frames.at(first)[1], 0xFFF3EFEBU) << "the new colours at the first retrace";
    for (uint32_t retrace = first; retrace < last; ++retrace) {
        ASSERT_TRUE(watch.shown.contains(retrace)) << "retrace " << retrace << " never went out";
        EXPECT_TRUE(watch.shown.at(retrace) == watch.frames.at(retrace))
            << "the window at retrace " << retrace << " is not its frame";
        if (retrace > first) {
            EXPECT_EQ(watch.handed.at(retrace), watch.handed.at(retrace - 1) + 1)
                << "retrace " << retrace;
        }
    }
}

TEST_F(WindowTest, DrawsAgainOnlyWhenThePictureOrTheWindowChanged) {
    // Each change is followed by two retraces: the first shows it, the second has nothing
    // new to show and draws only while the overlay's meter moves.
    const struct Step {
        const char* what;
        void (*change)(TestScreen& screen, SDL_Window* window);
        uint64_t draws;
    } steps[] = {
        {"nothing", [](TestScreen&, SDL_Window*) {}, 0},
        {"a byte past the visible picture", [](TestScreen& s, SDL_Window*) { s.memory[64005] = 9; },
         0},
        {"one pixel", [](TestScreen& s, SDL_Window*) { s.memory[100 * 320 + 160] = 7; }, 1},
        {"a colour", [](TestScreen& s, SDL_Window*) { s.colours[7 * 3 + 1] = 63; }, 1},
        {"the same colour written again",
         [](TestScreen& s, SDL_Window*) { s.colours[7 * 3 + 1] = 63; }, 0},
        {"the window's size",
         [](TestScreen&, SDL_Window* window) {
             SDL_SetWindowSize(window, 700, 500);
             uint8_t byte = 0;
             PumpWindowEvents(byte);
         },
         1},
        {"a part of the window uncovered",
         [](TestScreen&, SDL_Window* window) {
             SDL_Event exposed{};
             exposed.type = SDL_WINDOWEVENT;
             exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
             exposed.window.windowID = SDL_GetWindowID(window);
             SDL_PushEvent(&exposed);
             uint8_t byte = 0;
             PumpWindowEvents(byte);
         },
         1},
        {"the overlay shown", [](TestScreen&, SDL_Window*) { ToggleOverlay(); }, 2},
        {"the overlay hidden", [](TestScreen&, SDL_Window*) { ToggleOverlay(); }, 1},
    };
    ASSERT_FALSE(OverlayShown());
    for (const WindowDrawing drawing : {WindowDrawing::Renderer, WindowDrawing::Surface}) {
        SDL_Window* window = OpenDrawnWindow(drawing);
        if (window == nullptr) {
            ADD_FAILURE() << "no window " << DrawingName(drawing);
            continue;
        }
        TestScreen screen;
        uint64_t before = WindowPresentCount();
        screen.Present();
        EXPECT_EQ(WindowPresentCount() - before, 1U) << "the first retrace after opening";
        for (const Step& step : steps) {
            before = WindowPresentCount();
            step.change(screen, window);
            screen.Present();
            screen.Present();
            EXPECT_EQ(WindowPresentCount() - before, step.draws)
                << step.what << ", " << DrawingName(drawing);
        }
        // The window shows the changed pixel in the changed colour: green at full intensity.
        EXPECT_EQ(WindowShownPicture()[100 * 320 + 160], 0xFF00FF00U) << DrawingName(drawing);
        EXPECT_EQ(WindowShownPicture()[0], 0xFF000000U) << DrawingName(drawing);
        CloseWindow();
    }
}

namespace {

// The whole window after one retrace of the screen, as 0xRRGGBB per pixel.
std::vector<uint32_t> WindowAfterPresent(const TestScreen& screen, WindowDrawing drawing, int width,
                                         int height, bool integerScale) {
    SDL_Window* window = OpenDrawnWindow(drawing, integerScale);
    if (window == nullptr) {
        return {};
    }
    SDL_SetWindowSize(window, width, height);
    uint8_t byte = 0;
    PumpWindowEvents(byte);
    screen.Present();
    std::vector<uint32_t> rgb;
    // With SDL's software renderer the renderer draws into the same surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr && surface->w == width && surface->h == height &&
        surface->format->BytesPerPixel == 4) {
        rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < width; ++x) {
                uint8_t r = 0;
                uint8_t g = 0;
                uint8_t b = 0;
                SDL_GetRGB(row[x], surface->format, &r, &g, &b);
                rgb[static_cast<size_t>(y * width + x)] = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
            }
        }
    }
    CloseWindow();
    return rgb;
}

} // namespace

TEST_F(WindowTest, ScalingItselfShowsThePictureOfTheRenderer) {
    // Sharp edges everywhere: neighbouring pixels differ strongly, so a row or column out
    // of place, a wrong blend or a misplaced bar shows at once.
    TestScreen screen;
    std::mt19937 random(14);
    for (uint8_t& c : screen.colours) {
        c = static_cast<uint8_t>(random() % 64);
    }
    for (size_t i = 0; i < kScreenBytes; ++i) {
        screen.memory[i] = static_cast<uint8_t>(random());
    }
    const struct {
        const char* what;
        int width;
        int height;
        bool integerScale;
    } sizes[] = {
        {"320 x 240, rows blended", 320, 240, false},
        {"640 x 480", 640, 480, false},
        {"1001 x 777, columns and rows blended, bars above and below", 1001, 777, false},
        {"900 x 400, bars at the sides", 900, 400, false},
        {"1600 x 1200, whole steps of 5 x 6", 1600, 1200, false},
        {"1001 x 777 at whole steps only", 1001, 777, true},
    };
    // SDL's software renderer steps through the picture in 1/65536 steps rounded down,
    // blends by 1/128 and truncates; the window's own scaling places each pixel exactly and
    // rounds to 1/256. A blended channel may differ by a few steps, a misplaced row or
    // column by far more.
    constexpr int kTolerance = 4;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    for (const auto& size : sizes) {
        const auto byRenderer = WindowAfterPresent(screen, WindowDrawing::Renderer, size.width,
                                                   size.height, size.integerScale);
        const auto onSurface = WindowAfterPresent(screen, WindowDrawing::Surface, size.width,
                                                  size.height, size.integerScale);
        ASSERT_FALSE(byRenderer.empty()) << size.what;
        ASSERT_EQ(onSurface.size(), byRenderer.size()) << size.what;
        size_t apart = 0;
        size_t firstApart = onSurface.size();
        for (size_t i = 0; i < onSurface.size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>(onSurface[i] >> shift & 0xFF);
                const int b = static_cast<int>(byRenderer[i] >> shift & 0xFF);
                if (std::abs(a - b) > kTolerance) {
                    firstApart = std::min(firstApart, i);
                    ++apart;
                    break;
                }
            }
        }
        EXPECT_EQ(apart, 0U) << size.what << ": first at x " << firstApart % size.width << ", y "
                             << firstApart / size.width;
    }
}
