// Video memory, the colour table, the video mode and the retrace, over the window or
// headless.
#include "platform/video.h"

#include <algorithm>

#include "platform/frame_sink.h"
#include "platform/keyboard.h"
#include "platform/music_clock.h"
#include "platform/platform.h"
#include "platform/player.h"
#include "platform/sound_device.h"
#include "platform/video_output.h"
#include "platform/window.h"

namespace {

// The video window and colour table of the emulated card.
std::array<uint8_t, kVideoWindowBytes> videoWindow{};
ColourTableBytes colourTable{};
uint16_t videoMode = kTextMode;
// The last byte the keyboard sent.
uint8_t keyboardByte = 0;

} // namespace

uint8_t* VideoMemory() {
    return videoWindow.data();
}

void WriteColourTable(const uint8_t* __restrict palette) {
    // The palette lies outside the table, so the compiler may copy it in vector steps.
    for (size_t i = 0; i < colourTable.size(); ++i) {
        colourTable[i] = static_cast<uint8_t>(palette[i] & 0x3F);
    }
}

const ColourTableBytes& ColourTable() {
    return colourTable;
}

void SetVideoMode(uint16_t mode) {
    const uint8_t number = static_cast<uint8_t>(mode);
    if (number == kTextMode) {
        // A run forward that ends here has not found its place.
        PlayerShowEnds();
    }
    videoMode = number;
    if (number == kGraphicsMode) {
        videoWindow.fill(0);
        if (!PlayerRunningForward()) {
            OpenWindowForMode();
        }
    } else if (number == kTextMode) {
        CloseWindow();
    }
}

uint16_t VideoMode() {
    return videoMode;
}

uint32_t RetraceCount() {
    return ClockRetraceCount();
}

namespace {

// Reads the window's events into the keyboard byte.
void ReadWindowEvents() {
    uint8_t key = 0;
    PumpWindowEvents(key);
    if (key != 0) {
        keyboardByte = key;
    }
}

} // namespace

uint8_t KeyboardByte() {
    // The keyboard is read at every poll, as the port was: also while the intro waits
    // for a tick rather than a retrace (WaitForRow), Esc is seen and the window answers.
    if (WindowOpen() && !PlayerRunningForward()) {
        ReadWindowEvents();
    }
    if (PlayerEscHeld()) {
        keyboardByte = kEscMakeCode;
    }
    return keyboardByte;
}

void ResetKeyboard() {
    keyboardByte = 0;
}

void WaitRetrace() {
    // The frame of retrace n is the picture the intro drew after retrace n began: it is
    // complete when the intro waits for the next one, and the clock shows it then.
    ClockWaitRetrace();
    SoundCatchUp();
}

void ShowRetraceFrame(uint32_t retrace) {
    DeliverFrame(retrace, videoWindow.data(), colourTable);
    if (WindowOpen()) {
        PresentWindow(videoWindow.data(), colourTable);
        ReadWindowEvents();
    }
}

void RefreshHeldWindow() {
    if (WindowOpen()) {
        PresentWindow(videoWindow.data(), colourTable);
        ReadWindowEvents();
    }
}

void OpenWindowForMode() {
    if (videoMode == kGraphicsMode && !CurrentPlatformOptions().headless) {
        OpenWindow(CurrentPlatformOptions());
    }
}
