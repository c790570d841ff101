// The command lines of the intro and of introtool. A mistake on them is one line in plain
// words on standard error, "intro: --scale wants a whole number from 1 to 16, not 99; see
// intro --help", and exit code 2, before anything starts. An option gets this by taking
// its values through the checks below: their words follow the option's name in the
// message, and name what it wants when its value is missing.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kUsageErrorExit = 2;
// The last retrace a command line can name: the retrace counter is 32 bits wide.
inline constexpr int64_t kLastRetrace = UINT32_MAX;

// A check in plain words: wanted says what a good value is ("a folder"), good tells one.
// A value that fails reads "--option wants <wanted>, not <value>".
CLI::Validator Wants(std::string wanted, std::function<bool(std::string_view)> good);
// Digits only, from lowest to highest: "a whole number from 1 to 16"; noun replaces
// "a whole number" ("a retrace").
CLI::Validator WholeNumber(int64_t lowest, int64_t highest, std::string noun = "a whole number");
// One retrace number, and a list of them as "70,140,210".
CLI::Validator Retrace();
CLI::Validator RetraceList();
// The name of a file or folder: not empty and not an option (so that a forgotten value
// does not swallow the next option as its name).
CLI::Validator PathName(std::string wanted);

// Retrace numbers as the checks above accept them; false if the text is not one.
bool ParseRetrace(std::string_view text, uint32_t& retrace);
bool ParseRetraceList(std::string_view text, std::vector<uint32_t>& retraces);

// Parses the command line. Returns the exit code when the program ends here: 0 after
// --help printed the help to standard output, kUsageErrorExit after a mistake was told;
// nothing when the program goes on.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);
