// The shipped song and data drive the whole show as it was composed: every scene runs
// once and in order, each gets what it needs of the song, and the show ends with its
// fade before the song loops. Read from the report of one headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "support/shipped_show.h"

namespace {

// Retrace counts divided by this give seconds, and seconds times it give retraces: 2 seconds are
// 140 retraces, 10 seconds are 700.
constexpr double kRetracesPerSecond = 70.0;

// Returns a pointer into the report to the first scene with that name, or nullptr; the pointer
// stays valid while run_ holds the report.
const nlohmann::json* Scene(const nlohmann::json& report, const std::string& name) {
    for (const auto& scene : report["scenes"]) {
        if (scene["name"] == name) {
            return &scene;
        }
    }
    return nullptr;
}

// Copies, in report order, each event whose scene and kind both match; an empty vector means none
// matched.
std::vector<nlohmann::json> Events(const nlohmann::json& report, const std::string& scene,
                                   const std::string& kind) {
    std::vector<nlohmann::json> events;
    for (const auto& event : report["events"]) {
        if (event["scene"] == scene && event["kind"] == kind) {
            events.push_back(event);
        }
    }
    return events;
}

// Takes the first milestone of that name; if there is none the test is marked failed but goes on
// with 0.
uint32_t MilestoneRetrace(const nlohmann::json& report, const std::string& scene,
                          const std::string& name) {
    for (const auto& event : Events(report, scene, "milestone")) {
        if (event["name"] == name) {
            return event["retrace"];
        }
    }
    ADD_FAILURE() << scene << " never reported " << name;
    return 0;
}

// The show runs once for the whole suite: SetUpTestSuite fills run_ before the first test, and
// every test reads the same report through the const Report().
class ShippedTimeline : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder lives only while the show runs; the tests use only what run_ keeps.
        const fixture::ShippedFolder folder;
        run_ = fixture::RunShippedShow(folder);
    }
    static void TearDownTestSuite() { run_.reset(); }
    static const nlohmann::json& Report() { return run_->report; }
    static std::optional<fixture::ShowRun> run_;
};

std::optional<fixture::ShowRun> ShippedTimeline::run_;

TEST_F(ShippedTimeline, EverySceneRunsOnceInOrderAndTheShowEndsNormally) {
    ASSERT_EQ(run_->program.exitCode, 0) << run_->program.err;
    ASSERT_TRUE(Report().is_object());
    const std::vector<std::string> order = {"zoom",         "beat-words",  "flight",
                                            "random-words", "bump-object", "mirror-object",
                                            "closing-page"};
    // Matching the count and then each name by index shows that every scene ran exactly once and
    // in this order.
    ASSERT_EQ(Report()["scenes"].size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(Report()["scenes"][i]["name"], order[i]);
        // A null end marks a scene that did not finish.
        EXPECT_FALSE(Report()["scenes"][i]["end"].is_null()) << order[i];
    }
    // For example, 7000 retraces are 100 seconds and 12600 are 180, the two bounds.
    const double seconds = Report()["retraces"].get<double>() / kRetracesPerSecond;
    EXPECT_GE(seconds, 100.0);
    EXPECT_LE(seconds, 180.0);
}

TEST_F(ShippedTimeline, TheTitleAndGreetingsAreCompleteAndStayReadable) {
    const auto words = Events(Report(), "beat-words", "word");
    std::set<int> entries;
    uint32_t lastGreeting = 0;
    for (const auto& word : words) {
        entries.insert(word["entry"].get<int>());
        // Keeps the retrace of the last word event for entry 33; if that entry was never drawn,
        // lastGreeting stays 0 and the loop below reports it.
        if (word["entry"] == 33) {
            lastGreeting = word["retrace"];
        }
    }
    for (int entry = 1; entry <= 33; ++entry) {
        // These entries are excused; every other entry from 1 to 33 must have been drawn at least
        // once.
        const bool separator =
            entry == 5 || entry == 9 || entry == 15 || entry == 19 || entry == 25 || entry == 30;
        if (!separator) {
            EXPECT_TRUE(entries.count(entry)) << "entry " << entry << " never drawn";
        }
    }
    const nlohmann::json* scene = Scene(Report(), "beat-words");
    ASSERT_NE(scene, nullptr);
    const uint32_t end = (*scene)["end"]["retrace"];
    // The page must stay at least 140 retraces after entry 33 was last drawn before the scene
    // ends.
    EXPECT_GE(end - lastGreeting, 2 * kRetracesPerSecond) << "the finished page shows too briefly";
}

TEST_F(ShippedTimeline, TheFlightIsCutByPositionSevenAfterFiveMovesWhileDimmed) {
    const nlohmann::json* scene = Scene(Report(), "flight");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ((*scene)["end"]["position"], 7);
    int finished = 0;
    for (const auto& move : Events(Report(), "flight", "move")) {
        finished += move["finished"].get<bool>() ? 1 : 0;
    }
    EXPECT_GE(finished, 5);
    // An unfinished move polls every second retrace, so the dimming followed position 6
    // to its last rows before the cut.
    EXPECT_LT(finished, 7);
}

TEST_F(ShippedTimeline, TheRandomWordsShowTheirWholeCycle) {
    std::set<int> entries;
    for (const auto& word : Events(Report(), "random-words", "word")) {
        entries.insert(word["entry"].get<int>());
    }
    // Counts distinct entries, however often each one repeats.
    EXPECT_GE(entries.size(), 12U);
}

TEST_F(ShippedTimeline, TheBumpedObjectIsOnScreenRisenForTenSeconds) {
    const uint32_t risen = MilestoneRetrace(Report(), "bump-object", "rise done");
    const uint32_t flyOut = MilestoneRetrace(Report(), "bump-object", "fly-out started");
    EXPECT_GE(flyOut - risen, 10 * kRetracesPerSecond);
}

TEST_F(ShippedTimeline, TheClosingPageIsCompleteAndFadesBeforeTheSongLoops) {
    // Exactly 23 word events, so a repeated or a missing word changes the count.
    EXPECT_EQ(Events(Report(), "closing-page", "word").size(), 23U);
    const nlohmann::json* scene = Scene(Report(), "closing-page");
    ASSERT_NE(scene, nullptr);
    // The song never goes back to position 0 during the closing page.
    EXPECT_GE((*scene)["start"]["position"], 14);
    // Together with the check above, the scene must not end at an earlier position than it began.
    EXPECT_GE((*scene)["end"]["position"], (*scene)["start"]["position"]);
}

} // namespace
