// introtool check DIR: every one of the nine data files against the rules of its use,
// one line per file; the exit code is 0 only when all of them pass.
#include <cstdio>
#include <string>

#include "commands.h"
#include "content_rules.h"

int CheckCommand(const std::string& folder) {
    const std::vector<Verdict> verdicts = CheckDataFolder(folder);
    bool allPassed = true;
    for (const Verdict& verdict : verdicts) {
        std::string line = verdict.file + ": " + (verdict.Passed() ? "ok" : "FAILED");
        if (!verdict.facts.empty()) {
            line += " (" + verdict.facts + ")";
        }
        for (const std::string& problem : verdict.problems) {
            line += "; " + problem;
        }
        std::printf("%s\n", line.c_str());
        allPassed = allPassed && verdict.Passed();
    }
    return allPassed ? 0 : 1;
}
