// The shipped show in a scratch folder.
#include "support/shipped_show.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fixture {

namespace {
// Gives the source tree's assets folder, built once on the first call. Every copy into the scratch
// folder, every Shipped read and every Restore reads from this one place.
const std::filesystem::path& AssetFolder() {
    static const std::filesystem::path folder = std::filesystem::path(INTRO_SOURCE_DIR) / "assets";
    return folder;
}
} // namespace

ShippedFolder::ShippedFolder() {
    // Only the top level of the assets folder is copied, and entries that are not regular files,
    // such as subfolders, are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(AssetFolder())) {
        if (entry.is_regular_file()) {
            std::filesystem::copy_file(entry.path(), dir_.Path() / entry.path().filename());
        }
    }
}

std::string ShippedFolder::Shipped(const std::string& name) {
    // If the file cannot be opened, the stream is in a failed state and the two iterators meet at
    // once, so the result is an empty string rather than an error.
    std::ifstream file(AssetFolder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ShippedFolder::Write(const std::string& name, const std::string& bytes) const {
    // Removing first lets Write replace a folder left there by MakeFolder. remove_all on a name
    // that is not there is not an error.
    Remove(name);
    std::ofstream file(File(name), std::ios::binary | std::ios::trunc);
    file << bytes;
}

void ShippedFolder::MakeFolder(const std::string& name) const {
    Remove(name);
    std::filesystem::create_directory(File(name));
}

void ShippedFolder::Remove(const std::string& name) const {
    // remove_all deletes a folder together with its contents as well as a plain file, so this
    // clears whatever Write or MakeFolder put under the name.
    std::filesystem::remove_all(File(name));
}

void ShippedFolder::Restore(const std::string& name) const {
    // copy_file with no options fails when the target already exists, so the current entry is
    // removed before the shipped file is copied back.
    Remove(name);
    std::filesystem::copy_file(AssetFolder() / name, File(name));
}

ShowRun RunShippedShow(const ShippedFolder& folder, std::vector<std::string> args) {
    const std::string reportName = "report.json";
    // The three fixed arguments go in front of the caller's arguments, so any extra ones follow
    // the report name.
    args.insert(args.begin(), {"--headless", "--report", reportName});
    ShowRun run;
    // The program runs with the scratch folder as its working folder, so the plain report name is
    // written there.
    run.program = RunProgram(INTRO_EXE, args, folder.Path());
    std::ifstream report(folder.File(reportName));
    if (report) {
        // With exceptions turned off (the third argument), bad JSON gives a discarded value
        // instead of throwing. A run that wrote no report leaves the default null.
        run.report = nlohmann::json::parse(report, nullptr, false);
    }
    // The report is deleted after reading so that a later run in the same folder cannot read this
    // run's report as its own.
    std::filesystem::remove(folder.File(reportName));
    return run;
}

const std::vector<std::string>& ShutDownReleases() {
    static const std::vector<std::string> releases = {"FaceOrder",    "ViewVertices", "MeshFaces",
                                                      "MeshVertices", "WorkPage1",    "WorkPage2",
                                                      "WorkPage3",    "SinTable",     "CosTable"};
    return releases;
}

std::vector<std::string> Releases(const nlohmann::json& report) {
    std::vector<std::string> names;
    // A report that is not an object, or has no "releases" key, gives an empty list.
    // get<std::string> throws if an entry is not a string.
    if (report.is_object() && report.contains("releases")) {
        for (const auto& name : report["releases"]) {
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

bool SanitizerSpoke(const ProgramRun& run) {
    // Matches either the word "Sanitizer" or the "runtime error:" prefix used by
    // undefined-behaviour reports, anywhere in standard error.
    return run.err.find("Sanitizer") != std::string::npos ||
           run.err.find("runtime error:") != std::string::npos;
}

} // namespace fixture
