// The SDL window that shows the screen: internal to the platform.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/video.h"

// True if a window can be opened; otherwise says why.
bool WindowAvailable(std::string& why);
void OpenWindow(const PlatformOptions& options);
void CloseWindow();
bool WindowOpen();
// Shows the picture through the colour table.
void PresentWindow(const uint8_t* pixels, const ColourTableBytes& colours);
// Handles window events; returns the keyboard byte they leave (0 if none came).
void PumpWindowEvents(uint8_t& keyboardByte);
// The byte a PC keyboard sends last for a key (an SDL scancode) going down or up: the
// set-1 make code, or the break code (make + 80h); 0 for a key it does not have.
uint8_t PcKeyboardByte(int scancode, bool down);
