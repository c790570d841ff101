// The one way out of the program. Ending the program unwinds to the program entry by a
// single exception, so that everything the platform opened (window, device, pipes) is
// closed by its owner; nothing else throws across a frame loop.
#pragma once

#include <string_view>

struct ProgramEnd {
    int exitCode;
};

// Ends the program with the exit code; never returns.
[[noreturn]] void EndProgram(int exitCode);

// Stops the sound, returns to text mode, prints the message on its own line and ends
// the program with the exit code. Used by every fatal failure.
[[noreturn]] void FatalExit(std::string_view message, int exitCode);

// Hook that the sound kit and the video layer register so that FatalExit can stop the
// sound and leave graphics mode before printing.
using CleanupHook = void (*)();
void SetFatalCleanup(CleanupHook hook);
