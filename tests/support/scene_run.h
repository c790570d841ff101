// Runs one scene in-process on the virtual clock with a fixture song, the way the show
// runs it, and keeps what a viewer would have seen and heard per retrace: the colour
// table and the device's master volume. The words drawn come back from the run's report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

// A channel-8 note of the fixture song.
struct SyncNote {
    int position;
    int row;
    uint8_t volume;
};

// Writes a song of eight channels whose positions play one pattern each, with the
// given number of rows (a pattern break ends a shorter one), and the sync notes on
// channel index 7, at the given speed (ticks per row, tempo 125); returns the file's path.
std::string SaveSyncSong(const std::string& name, const std::vector<int>& rowsPerPosition,
                         const std::vector<SyncNote>& notes, uint8_t speed = 6);

// One delivered frame: what the screen showed at that retrace.
struct SeenFrame {
    uint32_t retrace;
    ColourTableBytes colours;
    uint8_t deviceVolume;
    uint32_t litPixels; // pixels of the visible screen that are not colour 0
    uint64_t screenHash; // FNV-1a of the visible screen: equal hashes, same picture
};

// A word as the report keeps it.
struct ReportedWord {
    int entry;
    int x;
    int y;
    uint32_t retrace;
    int position;
    int row;
};

struct ReportedMilestone {
    std::string name;
    uint32_t retrace;
};

// Brings up the headless platform and the sound kit and starts the song; the
// destructor puts every global it touched back.
class SceneRun {
  public:
    explicit SceneRun(const std::string& songPath, int64_t giveUpAtRetrace = 40000);
    ~SceneRun();
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    // Runs the scene; false if it did not return by itself (the show was ended).
    bool Run(void (*scene)());

    const std::vector<SeenFrame>& Frames() const;
    // The frame of the given retrace (the last one delivered at or before it).
    const SeenFrame& FrameAt(uint32_t retrace) const;
    std::vector<ReportedWord> Words() const;
    std::vector<ReportedMilestone> Milestones() const;
    // The scene's end as the report has it.
    ReportedWord SceneEnd() const;
};
