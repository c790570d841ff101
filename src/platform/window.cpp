// The SDL window that shows the screen: a 320 x 200 picture at 4:3 (each pixel 1.2 times
// as tall as wide), letterboxed in a resizable window. By default the picture is first
// blown up by whole steps with nearest-neighbour and then smoothed to the window, which
// keeps the pixels sharp at any size; --integer-scale shows whole steps only. Presenting
// never waits for the monitor: the retrace clock alone paces the show.
#include "platform/window.h"

#include "platform/capture.h"
#include "platform/overlay.h"
#include "platform/player.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define INTRO_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INTRO_WITH_LSAN 1
#endif
#endif
#ifdef INTRO_WITH_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The graphics drivers that SDL loads keep some allocations for the life of the process
// in libraries that are unloaded before the sanitizer's leak check; they are not ours to
// free, so the leak check leaves out what is allocated while the drivers start.
class DriverAllocations {
  public:
    DriverAllocations() { Ignore(true); }
    ~DriverAllocations() { Ignore(false); }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;

  private:
    static void Ignore(bool ignore) {
#ifdef INTRO_WITH_LSAN
        if (ignore) {
            __lsan_disable();
        } else {
            __lsan_enable();
        }
#else
        (void)ignore;
#endif
    }
};

constexpr int kAspectWidth = 4; // the picture fills a 4:3 screen
constexpr int kAspectHeight = 3;
constexpr int kFitScaleMin = 1;

struct WindowState {
    bool videoReady = false; // SDL's video subsystem is up
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;   // the 320 x 200 screen in true colour
    SDL_Texture* prescaled = nullptr; // the picture blown up by whole steps
    int prescaleX = 0;
    int prescaleY = 0;
    bool integerScale = false;
    bool smoothing = true; // sharp scaling: off on the software renderer, where it is slow
    bool fullscreen = false;
    bool closeRequested = false; // the window was closed: Esc is held from now on
    std::array<uint32_t, kScreenWidth * kScreenHeight> pixels{};
    std::array<uint32_t, 256> colours{};
};

// The window of the running show.
WindowState win;

// The PC keyboard's set-1 make code of a key (0: a key the PC keyboard has no code for).
// The break code is the make code with bit 7 set. Extended keys (arrows, the block above
// them) send E0h first; the last byte is the one given here.
uint8_t MakeCode(SDL_Scancode key) {
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) {
        return static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1));
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
        return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    }
    // Letters in the order of the keyboard's rows.
    static constexpr std::array<uint8_t, 26> kLetters = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return kLetters[key - SDL_SCANCODE_A];
    }
    switch (key) {
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_0:
        return 0x0B;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_KP_ENTER:
        return 0x1C;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_RCTRL:
        return 0x1D;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_RALT:
        return 0x38;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_CAPSLOCK:
        return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 0x45;
    case SDL_SCANCODE_SCROLLLOCK:
        return 0x46;
    case SDL_SCANCODE_KP_7:
        return 0x47;
    case SDL_SCANCODE_HOME:
        return 0x47;
    case SDL_SCANCODE_KP_8:
        return 0x48;
    case SDL_SCANCODE_UP:
        return 0x48;
    case SDL_SCANCODE_KP_9:
        return 0x49;
    case SDL_SCANCODE_PAGEUP:
        return 0x49;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_4:
        return 0x4B;
    case SDL_SCANCODE_LEFT:
        return 0x4B;
    case SDL_SCANCODE_KP_5:
        return 0x4C;
    case SDL_SCANCODE_KP_6:
        return 0x4D;
    case SDL_SCANCODE_RIGHT:
        return 0x4D;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_KP_1:
        return 0x4F;
    case SDL_SCANCODE_END:
        return 0x4F;
    case SDL_SCANCODE_KP_2:
        return 0x50;
    case SDL_SCANCODE_DOWN:
        return 0x50;
    case SDL_SCANCODE_KP_3:
        return 0x51;
    case SDL_SCANCODE_PAGEDOWN:
        return 0x51;
    case SDL_SCANCODE_KP_0:
        return 0x52;
    case SDL_SCANCODE_INSERT:
        return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
        return 0x53;
    case SDL_SCANCODE_DELETE:
        return 0x53;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    default:
        return 0;
    }
}

// The window size for a scale factor: 320 x 240 per step (the picture at 4:3).
void WindowSizeFor(int scale, int& width, int& height) {
    width = kScreenWidth * scale;
    height = kScreenWidth * kAspectHeight / kAspectWidth * scale;
}

// Scale 0 means: the largest whole step that fits comfortably on the desktop.
int FitScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 2;
    }
    int scale = kFitScaleMin;
    for (int k = kFitScaleMin + 1; k <= 16; ++k) {
        int width = 0;
        int height = 0;
        WindowSizeFor(k, width, height);
        if (width * 10 > usable.w * 9 || height * 10 > usable.h * 9) {
            break;
        }
        scale = k;
    }
    return scale;
}

// Where the picture goes in an output of the given size: centred, letterboxed at 4:3,
// or at whole steps (x k wide, x round(1.2 k) tall) with --integer-scale.
SDL_Rect PictureRect(int outWidth, int outHeight) {
    int width = 0;
    int height = 0;
    if (win.integerScale) {
        int k = 1;
        while (kScreenWidth * (k + 1) <= outWidth &&
               kScreenHeight * ((12 * (k + 1) + 5) / 10) <= outHeight) {
            ++k;
        }
        width = kScreenWidth * k;
        height = kScreenHeight * ((12 * k + 5) / 10);
    } else if (outWidth * kAspectHeight > outHeight * kAspectWidth) {
        height = outHeight;
        width = outHeight * kAspectWidth / kAspectHeight;
    } else {
        width = outWidth;
        height = outWidth * kAspectHeight / kAspectWidth;
    }
    return SDL_Rect{(outWidth - width) / 2, (outHeight - height) / 2, width, height};
}

// The intermediate picture, blown up to at least the output size by whole steps; made
// again only when the window's size changes.
void PreparePrescaled(const SDL_Rect& target) {
    const int wantX = std::max(1, (target.w + kScreenWidth - 1) / kScreenWidth);
    const int wantY = std::max(1, (target.h + kScreenHeight - 1) / kScreenHeight);
    if (win.prescaled != nullptr && wantX == win.prescaleX && wantY == win.prescaleY) {
        return;
    }
    if (win.prescaled != nullptr) {
        SDL_DestroyTexture(win.prescaled);
    }
    win.prescaled =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          kScreenWidth * wantX, kScreenHeight * wantY);
    win.prescaleX = wantX;
    win.prescaleY = wantY;
    if (win.prescaled != nullptr) {
        SDL_SetTextureScaleMode(win.prescaled, SDL_ScaleModeLinear);
    }
}

void SetFullscreen(bool on) {
    if (win.window == nullptr) {
        return;
    }
    if (SDL_SetWindowFullscreen(win.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        win.fullscreen = on;
    }
    SDL_ShowCursor(win.fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// The player's key for a window key, if it is one.
std::optional<PlayerKey> PlayerKeyOf(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_SPACE:
        return PlayerKey::Space;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_PERIOD:
        return PlayerKey::Right;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_COMMA:
        return PlayerKey::Left;
    case SDL_SCANCODE_PAGEDOWN:
        return PlayerKey::PageDown;
    case SDL_SCANCODE_PAGEUP:
        return PlayerKey::PageUp;
    case SDL_SCANCODE_HOME:
        return PlayerKey::Home;
    default:
        return std::nullopt;
    }
}

// A step key held down steps on with the keyboard's repeat.
bool IsStepKey(PlayerKey key) {
    return key == PlayerKey::Right || key == PlayerKey::Left;
}

} // namespace

uint8_t PcKeyboardByte(int scancode, bool down) {
    const uint8_t make = MakeCode(static_cast<SDL_Scancode>(scancode));
    if (make == 0) {
        return 0;
    }
    return down ? make : static_cast<uint8_t>(make | 0x80);
}

bool WindowAvailable(std::string& why) {
    if (win.videoReady) {
        return true;
    }
    // Without a display SDL would fall back to drawing into memory, which nobody sees.
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverChosen && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    const DriverAllocations drivers;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        if (why.empty()) {
            why = "SDL cannot open its video subsystem";
        }
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why = "SDL found no X11 or Wayland display";
        return false;
    }
    win.videoReady = true;
    return true;
}

void OpenWindow(const PlatformOptions& options) {
    if (win.window != nullptr) {
        return;
    }
    std::string why;
    if (!WindowAvailable(why)) {
        return;
    }
    win.integerScale = options.integerScale;
    win.closeRequested = false;
    const int scale = options.scale > 0 ? options.scale : FitScale();
    int width = 0;
    int height = 0;
    WindowSizeFor(scale, width, height);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const DriverAllocations drivers;
    win.window = SDL_CreateWindow("VURIDER", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win.window == nullptr) {
        return;
    }
    SDL_SetWindowMinimumSize(win.window, kScreenWidth, kScreenHeight);
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (win.renderer == nullptr) {
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (win.renderer == nullptr) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return;
    }
    SDL_RendererInfo info{};
    win.smoothing =
        SDL_GetRendererInfo(win.renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    win.picture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    SDL_SetTextureScaleMode(win.picture, SDL_ScaleModeNearest);
    win.pixels.fill(0xFF000000U);
    SetFullscreen(options.fullscreen);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderPresent(win.renderer);
}

void CloseWindow() {
    if (win.prescaled != nullptr) {
        SDL_DestroyTexture(win.prescaled);
        win.prescaled = nullptr;
        win.prescaleX = win.prescaleY = 0;
    }
    if (win.picture != nullptr) {
        SDL_DestroyTexture(win.picture);
        win.picture = nullptr;
    }
    if (win.renderer != nullptr) {
        SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
    }
    if (win.window != nullptr) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
    }
    if (win.videoReady) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        win.videoReady = false;
    }
}

bool WindowOpen() {
    return win.window != nullptr && win.renderer != nullptr;
}

void PresentWindow(const uint8_t* pixels, const ColourTableBytes& colours) {
    if (!WindowOpen()) {
        return;
    }
    const DriverAllocations drivers;
    // The colour table's 6-bit intensities stretched to 8 bits.
    for (size_t i = 0; i < win.colours.size(); ++i) {
        uint32_t argb = 0xFF000000U;
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t v = colours[i * 3 + c] & 0x3FU;
            argb |= ((v << 2) | (v >> 4)) << (16 - 8 * c);
        }
        win.colours[i] = argb;
    }
    for (size_t i = 0; i < win.pixels.size(); ++i) {
        win.pixels[i] = win.colours[pixels[i]];
    }
    SDL_UpdateTexture(win.picture, nullptr, win.pixels.data(),
                      kScreenWidth * static_cast<int>(sizeof(uint32_t)));

    int outWidth = 0;
    int outHeight = 0;
    SDL_GetRendererOutputSize(win.renderer, &outWidth, &outHeight);
    const SDL_Rect target = PictureRect(outWidth, outHeight);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    const bool exactSteps =
        win.integerScale || (target.w % kScreenWidth == 0 && target.h % kScreenHeight == 0);
    if (!exactSteps) {
        PreparePrescaled(target);
    }
    if (!exactSteps && win.prescaled != nullptr &&
        SDL_SetRenderTarget(win.renderer, win.prescaled) == 0) {
        SDL_RenderCopy(win.renderer, win.picture, nullptr, nullptr);
        SDL_SetRenderTarget(win.renderer, nullptr);
        SDL_RenderCopy(win.renderer, win.prescaled, nullptr, &target);
    } else {
        SDL_RenderCopy(win.renderer, win.picture, nullptr, &target);
    }
    OverlayNoteRetrace();
    DrawOverlay(win.renderer, target);
    SDL_RenderPresent(win.renderer);
}

void PumpWindowEvents(uint8_t& keyboardByte) {
    keyboardByte = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            win.closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                win.closeRequested = true;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode key = event.key.keysym.scancode;
            const bool down = event.type == SDL_KEYDOWN;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            // The window's own keys do not reach the show.
            if (key == SDL_SCANCODE_F11 || (alt && key == SDL_SCANCODE_RETURN)) {
                if (down && event.key.repeat == 0) {
                    SetFullscreen(!win.fullscreen);
                }
                break;
            }
            if (key == SDL_SCANCODE_F1) {
                if (down && event.key.repeat == 0) {
                    ToggleOverlay();
                }
                break;
            }
            if (key == SDL_SCANCODE_F12) {
                if (down && event.key.repeat == 0) {
                    SaveWindowScreenshot();
                }
                break;
            }
            // The player's keys pause, step and seek; they do not reach the show either.
            if (const auto control = PlayerKeyOf(key); control.has_value()) {
                if (down && (event.key.repeat == 0 || IsStepKey(*control))) {
                    PlayerKeyDown(*control);
                }
                break;
            }
            if (const uint8_t byte = PcKeyboardByte(key, down); byte != 0) {
                keyboardByte = byte;
                if (key == SDL_SCANCODE_ESCAPE && down) {
                    PlayerKeyDown(PlayerKey::Esc); // it also ends a pause
                }
            }
            break;
        }
        default:
            break;
        }
    }
    if (win.closeRequested) {
        keyboardByte = 0x01;
    }
}
