// The SDL window. Not yet wired.
#include "platform/window.h"

bool WindowAvailable(std::string& why) {
    why = "the window backend is not built yet";
    return false;
}
void OpenWindow(const PlatformOptions&) {}
void CloseWindow() {}
bool WindowOpen() { return false; }
void PresentWindow(const uint8_t*, const ColourTableBytes&) {}
void PumpWindowEvents(uint8_t&) {}
