// Runs one of the built programs (the intro, introtool) as a child process, the way a
// user would, and gathers what it printed and its exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct ProgramRun {
    int exitCode = -1; // -1 if the program did not end normally (signal)
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs program with the arguments in the folder workDir, with extra environment
// variables (name, value) set and standard input from /dev/null.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs program with the arguments in the folder workDir on a terminal of its own (a
// pseudo-terminal is its standard input, output and error); out holds what the terminal
// got, both streams as they came, line ends as "\r\n".
ProgramRun RunProgramInTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir);

// The text split into lines (without their line breaks).
std::vector<std::string> Lines(const std::string& text);

} // namespace fixture
