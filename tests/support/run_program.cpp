// Child processes for the whole-program tests: fork, redirect, exec, wait.
#include "support/run_program.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fixture {

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The strings' characters as execve takes them, ended by a null pointer.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        // Each pointer aims into an element of strings, which must outlive the result and stay
        // unchanged.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir,
                      const std::vector<std::pair<std::string, std::string>>& env) {
    static int counter = 0;
    // The process id and this counter give each run its own output files in workDir.
    const std::string stem =
        workDir + "/.run_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";

    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = PointersTo(argvStrings);
    // The child's environment is built here: between fork and exec only system calls.
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : env) {
            // A prefix test on name + "=": with env {HOME, /y}, "HOME=/x" is dropped and "HOME=/y"
            // is appended below, while "HOMEDIR=/z" stays.
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            envStrings.push_back(text);
        }
    }
    for (const auto& [name, value] : env) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp = PointersTo(envStrings);

    const pid_t child = ::fork();
    // The child sends standard input from /dev/null and output and error to the files, then enters
    // workDir. On any failure there or in execve, _exit(127) skips the test process's exit
    // handlers and shows up as exit code 127.
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(workDir.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    // exitCode stays -1 if fork or waitpid failed or the child died by a signal.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    // The files are read and removed whatever the outcome.
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

ProgramRun RunProgramInTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir) {
    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = PointersTo(argvStrings);
    int terminal = -1;
    // The child gets the pseudo-terminal as standard input, output and error, and keeps the test's
    // environment, since execv passes no other.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (::chdir(workDir.c_str()) == 0) {
            ::execv(program.c_str(), argv.data());
        }
        ::_exit(127);
    }
    ProgramRun run;
    // If forkpty failed, the run comes back with exitCode -1 and no output.
    if (child < 0) {
        return run;
    }
    // The terminal reads EIO once the program and its children have closed it.
    std::array<char, 4096> buffer{};
    // All output is drained before waitpid, so the program never blocks on a full terminal while
    // the test waits for it. Interrupted reads are retried; end of file or any other error stops
    // the loop.
    for (;;) {
        const ssize_t got = ::read(terminal, buffer.data(), buffer.size());
        if (got > 0) {
            run.out.append(buffer.data(), static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(terminal);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    // Line breaks are dropped but a carriage return stays: "a\r\nb\r\n" gives {"a\r", "b\r"}, with
    // no empty line after the last break.
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace fixture
