// The SDL window that shows the screen: a 320 x 200 picture at 4:3 (each pixel 1.2 times
// as tall as wide), letterboxed in a resizable window. By default the picture is first
// blown up by whole steps with nearest-neighbour and then smoothed to the window, which
// keeps the pixels sharp at any size; --integer-scale shows whole steps only. Presenting
// never waits for the monitor: the retrace clock alone paces the show. A graphics card
// scales the picture as a texture; where the renderer would draw on the processor, the
// window scales it into its own pixels through row and column maps made once per size.
#include "platform/window.h"

#include "platform/capture.h"
#include "platform/overlay.h"
#include "platform/overlay_drawing.h"
#include "platform/player.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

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
constexpr int kMaxScaled = 16384; // the widest or tallest picture the window scales itself

// One column (or row) of the picture as the window scales it: the screen's column it
// shows and, where it falls between two, the next one, blended in by weight / 256.
struct ScaleStep {
    uint16_t from = 0;
    uint16_t next = 0;
    uint32_t weight = 0; // 0: a plain copy of `from`
};

struct WindowState {
    bool videoReady = false; // SDL's video subsystem is up
    WindowDrawing wanted = WindowDrawing::Chosen;
    WindowDrawing drawing = WindowDrawing::Chosen; // of the open window
    SDL_Window* window = nullptr;
    // Drawn by the renderer.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;   // the 320 x 200 screen in true colour
    SDL_Texture* prescaled = nullptr; // the picture blown up by whole steps
    int prescaleX = 0;
    int prescaleY = 0;
    // Drawn by the window itself into its surface (owned by SDL, made again on a resize).
    SDL_Surface* surface = nullptr;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    SDL_Rect surfacePicture{};               // where the picture lies in the surface
    SDL_Renderer* overlayRenderer = nullptr; // draws the overlay into the surface
    std::array<ScaleStep, kMaxScaled> columns{};
    std::array<ScaleStep, kMaxScaled> rows{};
    // Two scaled screen rows, an even and an odd one, each kept for the rows that show it.
    std::array<std::array<uint32_t, kMaxScaled>, 2> scaledRows{};
    std::array<int, 2> scaledRowFrom{};
    std::array<uint32_t, 256> surfaceColours{}; // the colour table in the surface's format
    bool integerScale = false;
    bool fullscreen = false;
    bool closeRequested = false; // the window was closed: Esc is held from now on
    // What the window shows now, to draw it again only when something changed.
    std::array<uint8_t, kScreenBytes> shownScreen{};
    ColourTableBytes shownColours{};
    bool redraw = true; // the window changed: draw at the next present whatever the picture
    bool overlayWasShown = false;
    int shownWidth = 0;
    int shownHeight = 0;
    uint64_t presentCount = 0;
    uint64_t retracesShown = 0;
    std::array<uint32_t, kScreenBytes> pixels{}; // the shown screen through the colour table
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

// The picture scaled by the renderer, as it was shown before anything is skipped: the
// texture blown up by whole steps into the intermediate picture, smoothed to the window.
void DrawWithRenderer(bool pictureChanged, int outWidth, int outHeight) {
    if (pictureChanged) {
        SDL_UpdateTexture(win.picture, nullptr, win.pixels.data(),
                          kScreenWidth * static_cast<int>(sizeof(uint32_t)));
    }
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
    DrawOverlay(win.renderer, target);
    SDL_RenderPresent(win.renderer);
}

// One axis of the picture as the window scales it itself: `count` pixels of the screen
// over `out` pixels of the window, the same picture the renderer's path shows. Whole
// steps take the pixel under each output pixel's centre. Otherwise the screen is blown up
// by the whole step k just above the output and brought down to it by linear blending:
// the centre of output pixel i lies at (i + 1/2) * count * k / out blown-up pixels, which
// is rounded to the nearest 1/256 (halves up), less half a pixel, and blends two blown-up
// pixels; only where they belong to two pixels of the screen is there anything to blend.
void MapAxis(ScaleStep* steps, int count, int out, bool wholeSteps) {
    const int64_t k = std::max<int64_t>(1, (out + count - 1) / count);
    const int64_t blownUp = count * k;
    for (int64_t i = 0; i < out; ++i) {
        ScaleStep& step = steps[i];
        if (wholeSteps) {
            step.from = step.next = static_cast<uint16_t>((2 * i + 1) * count / (2 * out));
            step.weight = 0;
            continue;
        }
        const int64_t at = ((2 * i + 1) * blownUp * 256 + out) / (2 * out) - 128; // >= 0
        const int64_t first = std::min(at / 256, blownUp - 1);
        const int64_t second = std::min(at / 256 + 1, blownUp - 1);
        step.from = static_cast<uint16_t>(first / k);
        step.next = static_cast<uint16_t>(second / k);
        step.weight = step.from == step.next ? 0 : static_cast<uint32_t>(at % 256);
    }
}

// a blended toward b by weight / 256, each 8-bit channel rounded to nearest (halves up);
// two channels at a time, each in a 16-bit lane that never overflows (255 * 256 + 128).
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t low =
        ((a & 0x00FF00FFU) * keep + (b & 0x00FF00FFU) * weight + 0x00800080U) >> 8 & 0x00FF00FFU;
    const uint32_t high =
        ((a >> 8 & 0x00FF00FFU) * keep + (b >> 8 & 0x00FF00FFU) * weight + 0x00800080U) &
        0xFF00FF00U;
    return low | high;
}

// A row of the screen scaled to the picture's width, in the surface's format.
const uint32_t* ScaledRow(int row) {
    const size_t slot = static_cast<size_t>(row & 1);
    uint32_t* out = win.scaledRows[slot].data();
    if (win.scaledRowFrom[slot] == row) {
        return out;
    }
    win.scaledRowFrom[slot] = row;
    const uint8_t* screen = win.shownScreen.data() + static_cast<size_t>(row) * kScreenWidth;
    const int width = win.surfacePicture.w;
    for (int x = 0; x < width; ++x) {
        const ScaleStep& step = win.columns[static_cast<size_t>(x)];
        const uint32_t first = win.surfaceColours[screen[step.from]];
        out[x] = step.weight == 0
                     ? first
                     : Blend(first, win.surfaceColours[screen[step.next]], step.weight);
    }
    return out;
}

// The window's surface, ready to draw: after a resize SDL makes a new one, which gets its
// maps, black bars and overlay renderer here. Null if SDL cannot give one.
SDL_Surface* PreparedSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (surface == nullptr) {
        return nullptr;
    }
    if (surface == win.surface && surface->w == win.surfaceWidth &&
        surface->h == win.surfaceHeight) {
        return surface;
    }
    if (win.overlayRenderer != nullptr) {
        SDL_DestroyRenderer(win.overlayRenderer);
        win.overlayRenderer = nullptr;
    }
    win.surface = surface;
    win.surfaceWidth = surface->w;
    win.surfaceHeight = surface->h;
    SDL_Rect target = PictureRect(surface->w, surface->h);
    target.w = std::min(target.w, kMaxScaled);
    target.h = std::min(target.h, kMaxScaled);
    win.surfacePicture = target;
    const bool wholeSteps =
        win.integerScale || (target.w % kScreenWidth == 0 && target.h % kScreenHeight == 0);
    MapAxis(win.columns.data(), kScreenWidth, target.w, wholeSteps);
    MapAxis(win.rows.data(), kScreenHeight, target.h, wholeSteps);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    win.overlayRenderer = SDL_CreateSoftwareRenderer(surface);
    win.redraw = true;
    return surface;
}

// The picture scaled into the surface: each screen row is scaled once, and every window
// row copies it or blends two of them.
void DrawOnSurface(SDL_Surface* surface, bool pictureChanged, bool wholeWindow) {
    if (pictureChanged || wholeWindow) {
        for (size_t i = 0; i < win.surfaceColours.size(); ++i) {
            const uint32_t argb = win.colours[i];
            win.surfaceColours[i] =
                SDL_MapRGB(surface->format, static_cast<uint8_t>(argb >> 16),
                           static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
        }
    }
    win.scaledRowFrom = {-1, -1};
    const SDL_Rect& target = win.surfacePicture;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    auto* const corner = static_cast<uint8_t*>(surface->pixels) +
                         static_cast<ptrdiff_t>(target.y) * surface->pitch +
                         static_cast<ptrdiff_t>(target.x) * 4;
    const size_t rowBytes = static_cast<size_t>(target.w) * sizeof(uint32_t);
    for (int y = 0; y < target.h; ++y) {
        auto* const out =
            reinterpret_cast<uint32_t*>(corner + static_cast<ptrdiff_t>(y) * surface->pitch);
        const ScaleStep& step = win.rows[static_cast<size_t>(y)];
        const uint32_t* first = ScaledRow(step.from);
        if (step.weight == 0) {
            std::memcpy(out, first, rowBytes);
            continue;
        }
        const uint32_t* second = ScaledRow(step.next);
        for (int x = 0; x < target.w; ++x) {
            out[x] = Blend(first[x], second[x], step.weight);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (win.overlayRenderer != nullptr && OverlayShown()) {
        DrawOverlay(win.overlayRenderer, target);
        SDL_RenderFlush(win.overlayRenderer);
    }
    if (wholeWindow) {
        SDL_UpdateWindowSurface(win.window);
    } else {
        SDL_UpdateWindowSurfaceRects(win.window, &target, 1);
    }
}

// True if the renderer draws on the processor: SDL's software renderer, or OpenGL through
// one of Mesa's software rasterizers (a virtual machine, a remote desktop, Xvfb). There
// the window's own scaling costs a fraction of the renderer's.
bool RendererDrawsOnProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::string_view(info.name).substr(0, 6) != "opengl" ||
        SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    // The renderer's context is current, so OpenGL can name what draws it.
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view drawer(reinterpret_cast<const char*>(name));
    for (const std::string_view software :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (drawer.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The window's own pixels can be drawn as 32-bit words of four 8-bit channels.
bool SurfaceFormatFits(SDL_Window* window) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    SDL_PixelFormat* details = SDL_AllocFormat(format);
    if (details == nullptr) {
        return false;
    }
    const bool fits = details->BytesPerPixel == 4 && details->Rloss == 0 && details->Gloss == 0 &&
                      details->Bloss == 0;
    SDL_FreeFormat(details);
    return fits;
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

void SetFullscreen(bool on) {
    if (win.window == nullptr) {
        return;
    }
    if (SDL_SetWindowFullscreen(win.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        win.fullscreen = on;
    }
    win.redraw = true;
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
    // The window's own pixels go straight to the display, never through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    win.renderer = CreateRenderer(win.window);
    if (win.renderer == nullptr) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return;
    }
    win.drawing = WindowDrawing::Renderer;
    const bool onSurface =
        win.wanted == WindowDrawing::Surface ||
        (win.wanted == WindowDrawing::Chosen && RendererDrawsOnProcessor(win.renderer) &&
         SurfaceFormatFits(win.window));
    if (onSurface) {
        SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
        if (SDL_GetWindowSurface(win.window) != nullptr) {
            win.drawing = WindowDrawing::Surface;
        } else {
            win.renderer = CreateRenderer(win.window);
            if (win.renderer == nullptr) {
                SDL_DestroyWindow(win.window);
                win.window = nullptr;
                return;
            }
        }
    }
    win.pixels.fill(0xFF000000U);
    win.colours.fill(0xFF000000U);
    win.shownScreen.fill(0);
    win.shownColours.fill(0);
    win.redraw = true;
    win.overlayWasShown = false;
    win.shownWidth = win.shownHeight = 0;
    if (win.drawing == WindowDrawing::Renderer) {
        win.picture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        SDL_SetTextureScaleMode(win.picture, SDL_ScaleModeNearest);
        SDL_UpdateTexture(win.picture, nullptr, win.pixels.data(),
                          kScreenWidth * static_cast<int>(sizeof(uint32_t)));
    }
    SetFullscreen(options.fullscreen);
    if (win.drawing == WindowDrawing::Renderer) {
        SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
        SDL_RenderClear(win.renderer);
        SDL_RenderPresent(win.renderer);
    } else if (PreparedSurface() != nullptr) {
        SDL_UpdateWindowSurface(win.window);
    }
}

void CloseWindow() {
    if (win.overlayRenderer != nullptr) {
        SDL_DestroyRenderer(win.overlayRenderer);
        win.overlayRenderer = nullptr;
    }
    win.surface = nullptr; // SDL frees it with the window
    win.surfaceWidth = win.surfaceHeight = 0;
    win.drawing = WindowDrawing::Chosen;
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
    return win.window != nullptr &&
           (win.renderer != nullptr || win.drawing == WindowDrawing::Surface);
}

void SetWindowDrawing(WindowDrawing drawing) {
    win.wanted = drawing;
}

WindowDrawing CurrentWindowDrawing() {
    return WindowOpen() ? win.drawing : WindowDrawing::Chosen;
}

uint64_t WindowPresentCount() {
    return win.presentCount;
}

uint64_t WindowRetracesShown() {
    return win.retracesShown;
}

const std::array<uint32_t, kScreenBytes>& WindowShownPicture() {
    return win.pixels;
}

void PresentWindow(const uint8_t* pixels, const ColourTableBytes& colours) {
    if (!WindowOpen()) {
        return;
    }
    ++win.retracesShown;
    // The meter's history counts retraces, drawn or not.
    OverlayNoteRetrace();
    const DriverAllocations drivers;
    const bool coloursChanged = colours != win.shownColours;
    const bool pictureChanged =
        coloursChanged || std::memcmp(pixels, win.shownScreen.data(), kScreenBytes) != 0;
    int outWidth = 0;
    int outHeight = 0;
    SDL_Surface* surface = nullptr;
    if (win.drawing == WindowDrawing::Surface) {
        surface = PreparedSurface();
        if (surface == nullptr) {
            return;
        }
        outWidth = surface->w;
        outHeight = surface->h;
    } else {
        SDL_GetRendererOutputSize(win.renderer, &outWidth, &outHeight);
    }
    // The overlay's meter moves at every retrace while it is shown.
    const bool overlay = OverlayShown();
    if (!pictureChanged && !win.redraw && !overlay && !win.overlayWasShown &&
        outWidth == win.shownWidth && outHeight == win.shownHeight) {
        return;
    }
    if (pictureChanged) {
        if (coloursChanged) {
            win.shownColours = colours;
            // The colour table's 6-bit intensities stretched to 8 bits.
            for (size_t i = 0; i < win.colours.size(); ++i) {
                uint32_t argb = 0xFF000000U;
                for (size_t c = 0; c < 3; ++c) {
                    const uint32_t v = colours[i * 3 + c] & 0x3FU;
                    argb |= ((v << 2) | (v >> 4)) << (16 - 8 * c);
                }
                win.colours[i] = argb;
            }
        }
        std::memcpy(win.shownScreen.data(), pixels, kScreenBytes);
        for (size_t i = 0; i < win.pixels.size(); ++i) {
            win.pixels[i] = win.colours[win.shownScreen[i]];
        }
    }
    const bool wholeWindow =
        win.redraw || outWidth != win.shownWidth || outHeight != win.shownHeight;
    win.redraw = false;
    win.overlayWasShown = overlay;
    win.shownWidth = outWidth;
    win.shownHeight = outHeight;
    if (surface != nullptr) {
        DrawOnSurface(surface, pictureChanged, wholeWindow);
    } else {
        DrawWithRenderer(pictureChanged, outWidth, outHeight);
    }
    ++win.presentCount;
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
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                win.closeRequested = true;
                break;
            // Whatever shows the window anew or at another size draws it again; SDL
            // gives a resized window a new surface.
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                win.surface = nullptr;
                win.redraw = true;
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                win.redraw = true;
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            win.redraw = true;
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
                    win.redraw = true;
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
