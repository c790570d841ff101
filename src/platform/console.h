// The text console: in text mode it is the terminal. Lines go to standard output; the
// progress of a recording goes to standard error. Every line starts on a line of its
// own, also when a progress line stands unfinished on the terminal.
#pragma once

#include <string_view>

void ConsoleLine(std::string_view line);

// Whether standard error is a terminal, where progress is one line written over again.
bool ProgressOnTerminal();
// On a terminal, writes the progress over the last one on the same line and leaves the
// line open; elsewhere (a log), writes it as a line of its own.
void ProgressLine(std::string_view text);
// Ends an open progress line, so that what comes next starts on a fresh line.
void EndProgressLine();
