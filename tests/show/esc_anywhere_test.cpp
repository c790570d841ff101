// Esc anywhere in the shipped show: at the start, inside and at the end of every scene,
// at every camera move and milestone, the show ends through the same shut-down as its
// normal end: exit code 0, the same releases, the closing line, text mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "intro/closing_line.h"
#include "support/shipped_show.h"

namespace {

// The retraces at which to press Esc, taken from the report of a full run.
std::set<uint32_t> EscRetraces(const nlohmann::json& report) {
    std::set<uint32_t> retraces = {1, 2};
    for (const auto& scene : report["scenes"]) {
        const uint32_t start = scene["start"]["retrace"];
        const uint32_t end = scene["end"]["retrace"];
        retraces.insert({start + 1, start + 3, (start + end) / 2, std::max(start + 1, end) - 1});
    }
    for (const auto& event : report["events"]) {
        if (event["kind"] != "word") {
            retraces.insert(event["retrace"].get<uint32_t>());
        }
    }
    // Late in the closing fade, which polls once every four frames.
    const uint32_t last = report["retraces"];
    retraces.insert(last - 40);
    return retraces;
}

TEST(EscAnywhere, EveryMomentOfTheShowEndsLikeTheNormalEnd) {
    const fixture::ShippedFolder folder;
    const fixture::ShowRun full = fixture::RunShippedShow(folder);
    ASSERT_EQ(full.program.exitCode, 0) << full.program.out << full.program.err;
    ASSERT_TRUE(full.report.is_object());
    const uint32_t showLength = full.report["retraces"];

    for (const uint32_t escAt : EscRetraces(full.report)) {
        // The closing fade polls every fourth frame and its last step has no poll after it.
        if (escAt == 0 || escAt + 8 >= showLength) {
            continue;
        }
        SCOPED_TRACE("Esc at retrace " + std::to_string(escAt));
        const fixture::ShowRun run =
            fixture::RunShippedShow(folder, {"--press-esc-at", std::to_string(escAt)});
        EXPECT_FALSE(fixture::SanitizerSpoke(run.program)) << run.program.err;
        EXPECT_EQ(run.program.exitCode, 0) << run.program.err;
        EXPECT_EQ(fixture::Lines(run.program.out),
                  std::vector<std::string>{std::string(kClosingLine)});
        ASSERT_TRUE(run.report.is_object());
        EXPECT_EQ(fixture::Releases(run.report), fixture::ShutDownReleases());
        EXPECT_EQ(run.report["video_mode"], 3);
        // Esc is seen at the first poll at or after its retrace, and the show has not
        // reached its own end by then.
        const uint32_t endedAt = run.report["retraces"];
        EXPECT_GE(endedAt, escAt);
        EXPECT_LT(endedAt, showLength);
        ASSERT_FALSE(run.report["scenes"].empty());
        EXPECT_TRUE(run.report["scenes"].back()["end"].is_null());
    }
}

} // namespace
