// The whole show as shipped, run by the tests as the user runs it (headless): a scratch
// folder with the nine data files, and a run of the intro in it with its report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fixture_songs.h"
#include "support/run_program.h"

namespace fixture {

// A scratch folder holding a copy of every shipped data file.
class ShippedFolder {
  public:
    ShippedFolder();
    std::string Path() const { return dir_.Path().string(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // The shipped bytes of a data file.
    static std::string Shipped(const std::string& name);
    // Puts bytes, a folder or nothing where a data file was; Restore puts it back.
    void Write(const std::string& name, const std::string& bytes) const;
    void MakeFolder(const std::string& name) const;
    void Remove(const std::string& name) const;
    void Restore(const std::string& name) const;

  private:
    TempDir dir_;
};

struct ShowRun {
    ProgramRun program;
    nlohmann::json report; // null if the run wrote none
};

// Runs `intro --headless --report` with the extra arguments in the folder.
ShowRun RunShippedShow(const ShippedFolder& folder, std::vector<std::string> args = {});

// What ShutDown releases, in its order.
const std::vector<std::string>& ShutDownReleases();
std::vector<std::string> Releases(const nlohmann::json& report);

// True if the run's error output shows a sanitizer finding.
bool SanitizerSpoke(const ProgramRun& run);

} // namespace fixture
