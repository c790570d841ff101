// compare_frame_hashes BEFORE NOW [--report REPORT]: says which retraces' frames and which
// seconds of audio differ between two lists written by `intro --frame-hashes`, with the
// scenes of the report of the NOW run. Exit 0 if nothing differs, 1 if something does,
// 2 if a list or the report cannot be read, as diff does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>

#include "frame_hash_list.h"

int main(int argc, char** argv) {
    CLI::App app{"Compares two lists of frame hashes (intro --frame-hashes)."};
    std::string beforePath;
    std::string nowPath;
    std::string reportPath;
    size_t shown = 40;
    app.add_option("BEFORE", beforePath, "the list before")->required();
    app.add_option("NOW", nowPath, "the list now")->required();
    app.add_option("--report", reportPath, "the report of the run of NOW, for the scene names");
    app.add_option("--ranges", shown, "how many ranges to show (default 40)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    FrameHashList before;
    FrameHashList now;
    std::string error;
    if (!ReadFrameHashListFile(beforePath, before, error) ||
        !ReadFrameHashListFile(nowPath, now, error)) {
        std::fprintf(stderr, "compare_frame_hashes: %s\n", error.c_str());
        return 2;
    }
    std::vector<SceneStart> scenes;
    if (!reportPath.empty()) {
        std::ifstream in(reportPath);
        const auto report = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        if (!report.is_object()) {
            std::fprintf(stderr, "compare_frame_hashes: cannot read the report %s\n",
                         reportPath.c_str());
            return 2;
        }
        scenes = ScenesOfReport(report);
    }
    const HashListChanges changes = CompareFrameHashLists(before, now);
    std::fputs(DescribeChanges(before, now, changes, scenes, shown).c_str(), stdout);
    return changes.None() ? 0 : 1;
}
