// Ending the program: fatal messages and the exception that unwinds to the entry.
#include "platform/program_end.h"

#include "platform/console.h"

namespace {
// Called before a fatal message: stops the sound and leaves graphics mode.
CleanupHook fatalCleanup = nullptr;
} // namespace

void SetFatalCleanup(CleanupHook hook) {
    fatalCleanup = hook;
}

void EndProgram(int exitCode) {
    throw ProgramEnd{exitCode};
}

void FatalExit(std::string_view message, int exitCode) {
    if (fatalCleanup != nullptr) {
        fatalCleanup();
    }
    ConsoleLine(message);
    EndProgram(exitCode);
}
