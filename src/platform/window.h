// The SDL window that shows the screen: internal to the platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/video.h"

// True if a window can be opened; otherwise says why.
bool WindowAvailable(std::string& why);
void OpenWindow(const PlatformOptions& options);
void CloseWindow();
bool WindowOpen();
// Shows the picture through the colour table, once per retrace. The window is drawn
// again only when the picture, the colour table or the window (its size, the overlay, an
// uncovered part) changed since it was last drawn.
void PresentWindow(const uint8_t* pixels, const ColourTableBytes& colours);
// How often a window was actually drawn so far.
uint64_t WindowPresentCount();
// How many retraces were handed to an open window so far, drawn or not.
uint64_t WindowRetracesShown();
// The 320 x 200 picture the window last showed, as 0xAARRGGBB through the colour table.
const std::array<uint32_t, kScreenBytes>& WindowShownPicture();

// How the picture reaches the window: a texture that the renderer scales (the graphics
// card's work), or scaled by the intro itself into the window's own pixels, which is far
// cheaper where the renderer draws on the processor (SDL's software renderer, Mesa's
// software rasterizers). Chosen picks by the renderer found; tests may insist on one.
enum class WindowDrawing { Chosen, Renderer, Surface };
// Takes effect at the next OpenWindow.
void SetWindowDrawing(WindowDrawing drawing);
// The drawing of the open window (Chosen while none is open).
WindowDrawing CurrentWindowDrawing();
// Handles window events; returns the keyboard byte they leave (0 if none came).
void PumpWindowEvents(uint8_t& keyboardByte);
// The byte a PC keyboard sends last for a key (an SDL scancode) going down or up: the
// set-1 make code, or the break code (make + 80h); 0 for a key it does not have.
uint8_t PcKeyboardByte(int scancode, bool down);
