// The in-process scene runner and the fixture song builder.
#include "support/scene_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "intro/music.h"
#include "intro/report.h"
#include "platform/frame_sink.h"
#include "platform/platform.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "s3m/s3m_writer.h"
#include "scenes/random_words_scene.h"

namespace {

// Index of the eighth channel, where SaveSyncSong puts every sync note.
constexpr int kSyncChannel = 7;

std::vector<SeenFrame>& RecordedFrames() {
    // One list for the whole process, shared by every SceneRun: the constructor clears it and
    // RecordFrame appends to it.
    static std::vector<SeenFrame> frames;
    return frames;
}

// Frame sink: stores the retrace, the colour table, the device volume at that moment, the count of
// nonzero pixels and a 64-bit FNV-1a hash of the screen, so frames can be compared without keeping
// their pixels.
void RecordFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    const auto lit = static_cast<uint32_t>(
        std::count_if(pixels, pixels + kScreenBytes, [](uint8_t p) { return p != 0; }));
    uint64_t hash = 14695981039346656037ULL;
    for (size_t i = 0; i < kScreenBytes; ++i) {
        hash = (hash ^ pixels[i]) * 1099511628211ULL;
    }
    RecordedFrames().push_back(SeenFrame{retrace, colours, DeviceVolume(), lit, hash});
}

nlohmann::json ReadReport() {
    // One file per process: ctest runs scene tests side by side.
    const std::string path =
        ::testing::TempDir() + "scene_run_report_" + std::to_string(::getpid()) + ".json";
    // Each call writes the current report and parses it back, so it sees every event so far; a
    // failed write throws, as does unparsable JSON.
    if (!WriteReport(path, 0)) {
        throw std::runtime_error("cannot write the report");
    }
    std::ifstream in(path);
    nlohmann::json report = nlohmann::json::parse(in);
    std::remove(path.c_str());
    return report;
}

} // namespace

std::string SaveSyncSong(const std::string& name, const std::vector<int>& rowsPerPosition,
                         const std::vector<SyncNote>& notes, uint8_t speed) {
    s3m::Module song;
    song.name = name;
    song.initialSpeed = speed;
    song.channelCount = 8;
    song.instruments.push_back(
        s3m::Instrument::Pcm16("beat", s3m::SquareWave16(64, 4096)).LoopAll());
    for (size_t p = 0; p < rowsPerPosition.size(); ++p) {
        s3m::Pattern& pattern = song.patterns.emplace_back();
        // A shorter position gets a C00 pattern break on its last row, so a position of 16 rows
        // puts it on row 15.
        if (rowsPerPosition[p] < s3m::kRowsPerPattern) {
            pattern.At(rowsPerPosition[p] - 1, 0) = {.command = 'C', .parameter = 0x00};
        }
        // The orders play the patterns once each, in sequence.
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    for (const SyncNote& note : notes) {
        // at() throws std::out_of_range for a note whose position has no pattern.
        song.patterns.at(static_cast<size_t>(note.position)).At(note.row, kSyncChannel) = {
            .note = s3m::NoteByName("C-4"), .instrument = 1, .volume = note.volume};
    }
    const std::string path = ::testing::TempDir() + name + ".s3m";
    s3m::SaveModule(song, path);
    return path;
}

SceneRun::SceneRun(const std::string& songPath, int64_t giveUpAtRetrace) {
    // The report, the random seed and the frames are reset before the platform starts, so nothing
    // from an earlier SceneRun in this process carries over.
    ClearReport();
    ResetRandomSeed();
    RecordedFrames().clear();
    PlatformOptions options;
    options.headless = true;
    options.pressEscAt = giveUpAtRetrace; // a scene that never ends is stopped by Esc
    StartPlatform(options);
    SoundSetDefaults();
    SoundInit();
    SoundDevice = SoundCurrentDevice();
    MusicModule = StartMusic(songPath.c_str());
    SetDeviceVolume(SoundDevice, 63);
    SetVideoMode(kGraphicsMode);
    SetFrameSink(RecordFrame);
}

SceneRun::~SceneRun() {
    // Tears down in the reverse order of setup, sink first, then puts the shared music globals and
    // the report back to their starting values for the next run.
    SetFrameSink(nullptr);
    SoundStopModule(MusicModule);
    ReleaseMusic(MusicModule);
    SoundClose();
    SetVideoMode(kTextMode);
    StopPlatform();
    MusicInfo = PlayerInfo{};
    BeatLevel = 0;
    MusicModule = 0;
    ClearReport();
    ResetRandomSeed();
}

bool SceneRun::Run(void (*scene)()) {
    try {
        scene();
    } catch (const ProgramEnd&) {
        return false;
    }
    return true;
}

const std::vector<SeenFrame>& SceneRun::Frames() const {
    return RecordedFrames();
}

const SeenFrame& SceneRun::FrameAt(uint32_t retrace) const {
    const std::vector<SeenFrame>& frames = RecordedFrames();
    // Starts at the first frame, so a retrace before every recorded frame still gives that frame;
    // there must be at least one frame.
    const SeenFrame* found = &frames.front();
    for (const SeenFrame& frame : frames) {
        // Keeps the last frame, in recording order, whose retrace is not past the one asked for.
        if (frame.retrace <= retrace) {
            found = &frame;
        }
    }
    return *found;
}

std::vector<ReportedWord> SceneRun::Words() const {
    std::vector<ReportedWord> words;
    const nlohmann::json report = ReadReport();
    // Takes the word events of all scenes in the report, in report order.
    for (const auto& event : report["events"]) {
        if (event["kind"] == "word") {
            words.push_back(ReportedWord{event["entry"], event["x"], event["y"], event["retrace"],
                                         event["position"], event["row"]});
        }
    }
    return words;
}

std::vector<ReportedMilestone> SceneRun::Milestones() const {
    std::vector<ReportedMilestone> milestones;
    const nlohmann::json report = ReadReport();
    for (const auto& event : report["events"]) {
        if (event["kind"] == "milestone") {
            milestones.push_back(ReportedMilestone{event["name"], event["retrace"]});
        }
    }
    return milestones;
}

ReportedWord SceneRun::SceneEnd() const {
    const nlohmann::json report = ReadReport();
    // Reads the end of the last scene reported; a position and row of -1 mark a scene that has no
    // end.
    const auto& end = report["scenes"].back()["end"];
    if (end.is_null()) {
        return ReportedWord{0, 0, 0, 0, -1, -1};
    }
    return ReportedWord{0, 0, 0, end["retrace"], end["position"], end["row"]};
}
