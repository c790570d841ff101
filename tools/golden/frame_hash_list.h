// A list of frame hashes as `intro --frame-hashes` writes it, read back with its runs of
// equal frames spread out to one hash per retrace; two lists compared, the retraces and
// seconds of audio that differ gathered into ranges and said in a few lines, with the
// scenes they fall in.
#pragma once

#include <cstdint>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct FrameHashList {
    std::vector<uint64_t> frames; // the hash of retrace r's frame at r
    int rate = 0;
    int channels = 0;
    int64_t audioFrames = 0; // sample frames
    uint64_t audio = 0;
    std::vector<uint64_t> seconds; // the hash of each second of the audio
};

// Reads a list; false with the line and what is wrong with it if it cannot. Lines that
// start with '#' are comments.
bool ReadFrameHashList(std::istream& in, FrameHashList& list, std::string& error);
bool ReadFrameHashListFile(const std::string& path, FrameHashList& list, std::string& error);

struct RetraceRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const RetraceRange&) const = default;
};

struct HashListChanges {
    // Retraces whose frames differ or that one list has and the other has not.
    std::vector<RetraceRange> frames;
    uint32_t framesChanged = 0;
    // The audio's rate, channels or length differ.
    bool audioFormatChanged = false;
    // Seconds of audio whose hashes differ or that one list has and the other has not.
    std::vector<RetraceRange> seconds;
    bool None() const { return frames.empty() && seconds.empty() && !audioFormatChanged; }
};

HashListChanges CompareFrameHashLists(const FrameHashList& before, const FrameHashList& after);

// A scene of a run's report (intro --report) and the retrace it started at.
struct SceneStart {
    std::string name;
    uint32_t retrace = 0;
};
std::vector<SceneStart> ScenesOfReport(const nlohmann::json& report);

// The changes in a few lines: the number of frames, their first `shown` ranges with the
// scenes each lies in, the lengths if they differ, and the seconds of audio.
std::string DescribeChanges(const FrameHashList& before, const FrameHashList& after,
                            const HashListChanges& changes, const std::vector<SceneStart>& scenes,
                            size_t shown);
