// Command-line mistakes in plain words. CLI11 finds the mistake; its message names the
// option it is about ("--scale: ...", "Could not convert: --scale = x"), and from that
// option and the words of its checks the line is said again the way a user reads it.
#include "intro/command_line.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace {

// An empty value would leave a blank after "not", so it is named in words instead.
std::string Shown(std::string_view value) {
    return value.empty() ? "an empty value" : std::string(value);
}

// The words of every check of the option that has them, in the order of its values:
// "retraces such as 70,140 and a folder".
std::string WantedWords(CLI::Option& option) {
    // Collects the names of the option's checks. Wants stores its wanted words as the validator's
    // name, so --screenshot-at gives "retraces such as 70,140 and a folder". Checks with an empty
    // name are skipped, and "a value" is used when no check has a name.
    std::string words;
    for (int index = 0;; ++index) {
        const CLI::Validator* check = nullptr;
        try {
            // CLI11 throws OptionNotFound once index passes the last check. That throw is the
            // loop's only way out.
            check = option.get_validator(index);
        } catch (const CLI::OptionNotFound&) {
            break;
        }
        if (!check->get_name().empty()) {
            words += (words.empty() ? "" : " and ") + check->get_name();
        }
    }
    return words.empty() ? "a value" : words;
}

// The program and its command as the user typed them: "intro", "introtool mesh".
std::string ProgramName(const CLI::App& app) {
    // Walks up through the parents so that a subcommand reads "introtool mesh", not just "mesh".
    const CLI::App* parent = app.get_parent();
    return parent == nullptr ? app.get_name() : ProgramName(*parent) + " " + app.get_name();
}

// The command whose line went wrong: the last one CLI11 started on.
CLI::App& FailedCommand(CLI::App& app) {
    // Follows the last subcommand CLI11 parsed at each level, down to the deepest one. Its options
    // are the ones the message can name.
    CLI::App* command = &app;
    while (!command->get_subcommands().empty()) {
        command = command->get_subcommands().back();
    }
    return *command;
}

// The option a CLI11 message is about, and what the message says of it.
CLI::Option* NamedOption(CLI::App& command, const std::string& message, std::string& said) {
    // Handles two message shapes. "Could not convert: --scale = x" gives said = "x" and looks up
    // "--scale". "--scale: wants ..." gives said = "wants ...". A name the command does not have
    // yields nullptr, and the caller then falls back to CLI11's own message.
    constexpr std::string_view kConversion = "Could not convert: ";
    if (message.starts_with(kConversion)) {
        const size_t equals = message.find(" = ", kConversion.size());
        if (equals == std::string::npos) {
            return nullptr;
        }
        said = message.substr(equals + 3);
        return command.get_option_no_throw(
            message.substr(kConversion.size(), equals - kConversion.size()));
    }
    const size_t colon = message.find(": ");
    if (colon == std::string::npos) {
        return nullptr;
    }
    said = message.substr(colon + 2);
    return command.get_option_no_throw(message.substr(0, colon));
}

std::string WithLowerStart(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// An argument CLI11 found no use for: an unknown option, a command that does not exist
// or one argument too many.
std::string UnusedArgument(const CLI::App& command, const std::string& argument) {
    // A word starting with '-' is taken for an option, with any "=value" cut off: "--foo=3" reads
    // "there is no option --foo". A lone "-" counts as an argument.
    if (argument.size() > 1 && argument[0] == '-') {
        return "there is no option " + argument.substr(0, argument.find('='));
    }
    // When the command must have a subcommand, a stray word is most likely a misspelt command
    // name.
    if (command.get_require_subcommand_min() > 0) {
        return "there is no command " + argument;
    }
    return "unexpected argument " + argument;
}

// A required option or positional value that was not given.
std::string MissingPart(CLI::App& command) {
    // Lists every subcommand, joined as "a, b or c". Otherwise it names the first required option
    // given zero times. It returns an empty string when neither applies, and the caller then uses
    // CLI11's message.
    if (command.get_require_subcommand_min() > 0 && command.get_subcommands().empty()) {
        std::string names;
        const auto commands = command.get_subcommands([](const CLI::App*) { return true; });
        for (size_t i = 0; i < commands.size(); ++i) {
            names += (i == 0                     ? ""
                      : i + 1 == commands.size() ? " or "
                                                 : ", ") +
                     commands[i]->get_name();
        }
        return "wants a command: " + names;
    }
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_required() && option->count() == 0) {
            return option->get_name() + " is missing";
        }
    }
    return "";
}

// What went wrong with the command's line, in plain words, without the program's name.
std::string PlainWords(const CLI::App& app, CLI::App& command, const CLI::ParseError& error) {
    const std::string message = error.what();
    const std::vector<std::string> unused = app.remaining(true);
    // Leftover arguments are reported before anything else, including for RequiredError, since an
    // argument CLI11 could not place may be why a required part counts as missing.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !unused.empty()) {
        return UnusedArgument(command, unused.front());
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        if (!unused.empty()) {
            return UnusedArgument(command, unused.front());
        }
        const std::string missing = MissingPart(command);
        return missing.empty() ? WithLowerStart(message) : missing;
    }
    std::string said;
    CLI::Option* option = NamedOption(command, message, said);
    if (option == nullptr) {
        return WithLowerStart(message);
    }
    const std::string name = option->get_name();
    // An option that takes at most zero values is a flag, so any value given to it is the mistake.
    const bool isFlag = option->get_expected_max() == 0;
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // Messages from Wants start with "wants ", so they follow the name directly: "--scale
        // wants a whole number from 1 to 16, not 99". Other checks' messages follow a colon.
        return said.starts_with("wants ") ? name + " " + said : name + ": " + said;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        if (isFlag) {
            return name + " takes no value";
        }
        return name + " wants " + WantedWords(*option) + ", not " + Shown(said);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const int values = option->get_expected_min();
        if (isFlag) {
            return name + " takes no value";
        }
        // A fixed count above one, such as --screenshot-at's 2, reads "--screenshot-at takes 2
        // values: retraces such as 70,140 and a folder".
        if (values > 1 && values == option->get_expected_max()) {
            return name + " takes " + std::to_string(values) + " values: " + WantedWords(*option);
        }
        if (said.starts_with("At Most")) {
            return name + " can be given only once";
        }
        return name + " wants " + WantedWords(*option);
    }
    return name + ": " + said;
}

} // namespace

CLI::Validator Wants(std::string wanted, std::function<bool(std::string_view)> good) {
    // A copy is made for the lambda because wanted is moved into the validator's name in the same
    // call, and argument evaluation order is unspecified.
    const std::string words = wanted;
    return CLI::Validator(
        [words, good = std::move(good)](std::string& value) {
            // CLI11 takes an empty string as a pass and any other string as the failure message.
            return good(value) ? std::string() : "wants " + words + ", not " + Shown(value);
        },
        "", std::move(wanted));
}

CLI::Validator WholeNumber(int64_t lowest, int64_t highest, std::string noun) {
    return Wants(noun + " from " + std::to_string(lowest) + " to " + std::to_string(highest),
                 [lowest, highest](std::string_view text) {
                     int64_t value = 0;
                     const char* end = text.data() + text.size();
                     // from_chars accepts a leading '-', hence the explicit check. It also reports
                     // out-of-range values, and stop == end rejects trailing text such as "12x".
                     const auto [stop, error] = std::from_chars(text.data(), end, value);
                     return !text.empty() && text[0] != '-' && error == std::errc{} &&
                            stop == end && value >= lowest && value <= highest;
                 });
}

CLI::Validator Retrace() {
    return WholeNumber(0, kLastRetrace, "a retrace");
}

CLI::Validator RetraceList() {
    return Wants("retraces such as 70,140", [](std::string_view text) {
        std::vector<uint32_t> retraces;
        return ParseRetraceList(text, retraces);
    });
}

CLI::Validator PathName(std::string wanted) {
    return Wants(std::move(wanted),
                 [](std::string_view text) { return !text.empty() && text[0] != '-'; });
}

bool ParseRetrace(std::string_view text, uint32_t& retrace) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, retrace);
    return !text.empty() && text[0] != '-' && error == std::errc{} && stop == end;
}

// Splits on commas. The loop runs while start <= size, so a trailing or doubled comma yields an
// empty piece that fails. "70,140" gives 70 and then 140, with end clamped from npos to 6. On
// failure the list is cleared.
bool ParseRetraceList(std::string_view text, std::vector<uint32_t>& retraces) {
    retraces.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        uint32_t retrace = 0;
        if (!ParseRetrace(text.substr(start, end - start), retrace)) {
            retraces.clear();
            return false;
        }
        retraces.push_back(retrace);
        start = end + 1;
    }
    return true;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        // --help is thrown as CLI::Success. app.exit prints the help and returns its exit code.
        return app.exit(help, std::cout, std::cerr);
    } catch (const CLI::ParseError& error) {
        CLI::App& command = FailedCommand(app);
        // The program name comes from the failed command, so a subcommand's mistake points the
        // user to that subcommand's --help.
        const std::string program = ProgramName(command);
        std::fprintf(stderr, "%s: %s; see %s --help\n", program.c_str(),
                     PlainWords(app, command, error).c_str(), program.c_str());
        return kUsageErrorExit;
    }
    return std::nullopt;
}
