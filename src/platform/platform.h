// Bringing the platform up and down: which backends run (a window with sound, or
// headless on the virtual clock) and where frames and sound go. Flags change only where
// the show goes, never what it draws or when.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/player.h"

struct PlatformOptions {
    bool headless = false;
    int64_t pressEscAt = -1;            // Esc is held from this retrace on (-1: never)
    std::vector<ScriptedPress> presses; // keys the script presses, by the run's retraces
    StartPoint startAt;                 // where the show starts
    bool fullscreen = false;
    int scale = 0; // window scale factor (0: fit the desktop)
    bool integerScale = false;
    std::string recordPath;             // OUT.mp4 or DIR/ (headless capture); empty: none
    std::vector<uint32_t> screenshotAt; // retraces whose frames become PNG files
    std::string screenshotDir;
    // Headless: the hash of every frame and of the audio go to this file; empty: none.
    std::string frameHashesPath;
    std::string startFolder; // the folder the program started in: F12 screenshots go there
};

// Starts the platform; a window run without a display ends the program with exit code 1.
void StartPlatform(const PlatformOptions& options);
// Closes whatever is still open (window, device, capture, frame hashes); safe to call
// twice. Takes the run's exit code and returns it, or 1 if finishing a capture or the
// frame hashes failed.
int StopPlatform(int exitCode = 0);
const PlatformOptions& CurrentPlatformOptions();
