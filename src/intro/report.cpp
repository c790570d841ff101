// The report's fixed storage and its JSON writer.
#include "intro/report.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>

#include "intro/music.h"
#include "platform/player.h"
#include "platform/video.h"

namespace {

enum class EventKind : uint8_t { Word, Move, Milestone };

// A point in the run: the retrace count read when it is taken, and the music position and row as
// of the latest PollMusic, not read live from the player.
struct Moment {
    uint32_t retrace = 0;
    uint16_t position = 0;
    uint16_t row = 0;
};

struct SceneRecord {
    const char* name = nullptr;
    Moment start;
    Moment end;
    bool ended = false;
};

struct Event {
    EventKind kind = EventKind::Word;
    const char* scene = nullptr;
    Moment moment;
    int32_t a = 0;              // word: entry; move: move number
    int32_t b = 0;              // word: x; move: finished
    int32_t c = 0;              // word: y
    const char* name = nullptr; // milestone name
};

constexpr size_t kMaxScenes = 32;
// Events past this many are not stored; AddEvent only counts them in droppedEvents, which the
// report then shows as dropped_events.
constexpr size_t kMaxEvents = 16384;
constexpr size_t kMaxReleases = 32;

// Everything recorded during the run; plain data, filled without allocation.
struct ReportState {
    std::array<SceneRecord, kMaxScenes> scenes;
    size_t sceneCount = 0;
    std::array<Event, kMaxEvents> events;
    size_t eventCount = 0;
    std::array<const char*, kMaxReleases> releases;
    size_t releaseCount = 0;
    size_t droppedEvents = 0;
};

// The one report of the process; ClearReport puts it back to its starting state.
ReportState report;

Moment Now() {
    return Moment{RetraceCount(), MusicInfo.position, MusicInfo.row};
}

// The name of the latest scene started, even after that scene has ended; "start-up" until the
// first ReportSceneStart.
const char* CurrentScene() {
    return report.sceneCount > 0 ? report.scenes[report.sceneCount - 1].name : "start-up";
}

void AddEvent(const Event& event) {
    if (report.eventCount < kMaxEvents) {
        report.events[report.eventCount++] = event;
    } else {
        ++report.droppedEvents;
    }
}

nlohmann::json MomentJson(const Moment& m) {
    return {{"retrace", m.retrace}, {"position", m.position}, {"row", m.row}};
}

} // namespace

// The player hears of every scene start, but once 32 scenes are stored the record is skipped, so a
// later ReportSceneEnd for that scene finds nothing to end.
void ReportSceneStart(const char* scene) {
    PlayerSceneStarts(scene);
    if (report.sceneCount < kMaxScenes) {
        report.scenes[report.sceneCount++] = SceneRecord{scene, Now(), Moment{}, false};
    }
}

// Ends the newest scene with this name that is still open. Names are compared as pointers, so the
// caller must pass the same pointer it started the scene with, such as a SceneName constant.
void ReportSceneEnd(const char* scene) {
    // Counts down from sceneCount - 1 to 0; with no scenes the test fails at once.
    for (size_t i = report.sceneCount; i-- > 0;) {
        if (report.scenes[i].name == scene && !report.scenes[i].ended) {
            report.scenes[i].end = Now();
            report.scenes[i].ended = true;
            return;
        }
    }
}

void ReportWord(uint16_t entry, int16_t x, int16_t y) {
    AddEvent(Event{EventKind::Word, CurrentScene(), Now(), entry, x, y, nullptr});
}

void ReportMove(int move, bool finished) {
    AddEvent(Event{EventKind::Move, CurrentScene(), Now(), move, finished ? 1 : 0, 0, nullptr});
}

void ReportMilestone(const char* name) {
    AddEvent(Event{EventKind::Milestone, CurrentScene(), Now(), 0, 0, 0, name});
}

void ReportRelease(const char* block) {
    if (report.releaseCount < kMaxReleases) {
        report.releases[report.releaseCount++] = block;
    }
}

void ClearReport() {
    // Replacing the whole state resets all four counts to zero, so everything recorded before is
    // forgotten.
    report = ReportState{};
}

bool WriteReport(const std::string& path, int exitCode) {
    nlohmann::json out;
    out["retraces"] = RetraceCount();
    out["exit_code"] = exitCode;
    out["video_mode"] = VideoMode(); // 3 once the program is back in text mode
    // After a seek or a start elsewhere, what the run showed: from where it was shown on.
    const uint32_t shownFrom = PlayerShownFrom();
    out["start_retrace"] = shownFrom;
    out["seeks"] = nlohmann::json::array();
    for (const PlayerSeek& seek : PlayerSeeks()) {
        // A seek the show ended before reaching has no place it landed.
        out["seeks"].push_back(
            {{"run_retrace", seek.runRetrace},
             {"from", seek.from},
             {"to", seek.to == UINT32_MAX ? nlohmann::json(nullptr) : nlohmann::json(seek.to)}});
    }
    out["scenes"] = nlohmann::json::array();
    for (size_t i = 0; i < report.sceneCount; ++i) {
        const SceneRecord& scene = report.scenes[i];
        // With shownFrom 500, a scene that ended at retrace 500 or earlier is left out; one ending
        // at 501, or one still open, stays. With shownFrom 0, every scene is written.
        if (shownFrom > 0 && scene.ended && scene.end.retrace <= shownFrom) {
            continue;
        }
        nlohmann::json item{{"name", scene.name}, {"start", MomentJson(scene.start)}};
        item["end"] = scene.ended ? MomentJson(scene.end) : nlohmann::json(nullptr);
        out["scenes"].push_back(item);
    }
    out["events"] = nlohmann::json::array();
    for (size_t i = 0; i < report.eventCount; ++i) {
        const Event& e = report.events[i];
        // Only events before shownFrom are dropped: with shownFrom 500, an event at retrace 500 is
        // written. With shownFrom 0 the test is never true.
        if (e.moment.retrace < shownFrom) {
            continue;
        }
        nlohmann::json item{{"scene", e.scene},
                            {"retrace", e.moment.retrace},
                            {"position", e.moment.position},
                            {"row", e.moment.row}};
        // The shared fields are already in the item; each kind adds its own, so a, b and c are
        // named as the kind uses them.
        switch (e.kind) {
        case EventKind::Word:
            item["kind"] = "word";
            item["entry"] = e.a;
            item["x"] = e.b;
            item["y"] = e.c;
            break;
        case EventKind::Move:
            item["kind"] = "move";
            item["move"] = e.a;
            item["finished"] = e.b != 0;
            break;
        case EventKind::Milestone:
            item["kind"] = "milestone";
            item["name"] = e.name;
            break;
        }
        out["events"].push_back(item);
    }
    out["releases"] = nlohmann::json::array();
    for (size_t i = 0; i < report.releaseCount; ++i) {
        out["releases"].push_back(report.releases[i]);
    }
    // The key appears only when events were lost, so a complete report has no dropped_events
    // field.
    if (report.droppedEvents > 0) {
        out["dropped_events"] = report.droppedEvents;
    }
    std::ofstream file(path);
    file << out.dump(1) << '\n';
    // True when the stream is still good after the JSON and the newline are written.
    return static_cast<bool>(file);
}
