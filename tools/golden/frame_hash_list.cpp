// Reading, comparing and describing lists of frame hashes.
#include "frame_hash_list.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// More retraces than any show has (four hours); a count beyond it is a broken line.
constexpr uint64_t kMostRetraces = 1'000'000;

// The whole word must be consumed, so "12x" fails. from_chars accepts no leading '+' or whitespace
// and, for unsigned types, no '-'. A value too large for Number fails with result_out_of_range. An
// empty word is refused explicitly.
template <typename Number> bool ParseNumber(const std::string& word, Number& value, int base = 10) {
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value, base);
    return error == std::errc{} && at == end && !word.empty();
}

// Exactly 16 hex digits of either case. A "0x" prefix fails because parsing stops at the 'x'
// before the end of the word.
bool ParseHash(const std::string& word, uint64_t& hash) {
    return word.size() == 16 && ParseNumber(word, hash, 16);
}

// Adds the index to the ranges, joining it to the last range if it follows it.
void AddToRanges(std::vector<RetraceRange>& ranges, uint32_t index) {
    // Indexes must arrive in increasing order, as both comparison loops add them. For example,
    // with ranges {3,5}, index 6 turns the last range into {3,6}, while index 8 starts {8,8}.
    if (!ranges.empty() && ranges.back().last + 1 == index) {
        ranges.back().last = index;
    } else {
        ranges.push_back({index, index});
    }
}

// The names of the scenes whose frames lie in the retraces, in playing order.
std::string ScenesOf(const std::vector<SceneStart>& scenes, RetraceRange range) {
    std::string names;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const uint32_t start = scenes[i].retrace;
        const bool last = i + 1 == scenes.size();
        // Scenes are taken to be in start order. Scene i covers its own start up to the next
        // scene's start minus one, and the last scene runs on without end. For example, with A at
        // 0 and B at 100, the range 90-120 gives "A, B".
        const bool overlaps = start <= range.last && (last || scenes[i + 1].retrace > range.first);
        if (overlaps) {
            names += (names.empty() ? "" : ", ") + scenes[i].name;
        }
    }
    // Retraces before the first scene's start belong to none, so "start-up" is put in front.
    if (!scenes.empty() && range.first < scenes.front().retrace) {
        names = "start-up" + (names.empty() ? "" : ", " + names);
    }
    // The result has a leading space and parentheses so it can be appended directly after a
    // retrace or second; with no scene it is empty.
    return names.empty() ? "" : " (" + names + ")";
}

std::string RangeText(RetraceRange range) {
    return range.first == range.last
               ? std::to_string(range.first)
               : std::to_string(range.first) + "-" + std::to_string(range.last);
}

std::string AudioFormat(const FrameHashList& list) {
    return std::to_string(list.rate) + " Hz, " + std::to_string(list.channels) + " channels, " +
           std::to_string(list.audioFrames) + " sample frames";
}

} // namespace

bool ReadFrameHashList(std::istream& in, FrameHashList& list, std::string& error) {
    // The list is reset first, so a failed read leaves only what was parsed before the bad line.
    list = FrameHashList{};
    bool audioSeen = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        };
        // Blank lines and lines whose first word starts with '#' are skipped. w[0] is never empty,
        // because >> yields only non-empty words.
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        // The audio line may appear anywhere; a later one overwrites an earlier one.
        if (w[0] == "audio") {
            if (w.size() != 5 || !ParseNumber(w[1], list.rate) ||
                !ParseNumber(w[2], list.channels) || !ParseNumber(w[3], list.audioFrames) ||
                !ParseHash(w[4], list.audio)) {
                return fail("not \"audio rate channels sample-frames hash\"");
            }
            audioSeen = true;
            continue;
        }
        if (w[0] == "second") {
            size_t second = 0;
            uint64_t hash = 0;
            if (w.size() != 3 || !ParseNumber(w[1], second) || !ParseHash(w[2], hash)) {
                return fail("not \"second n hash\"");
            }
            // Second lines must be numbered 0, 1, 2 and so on, with no gap or repeat.
            if (second != list.seconds.size()) {
                return fail("second " + std::to_string(list.seconds.size()) + " expected");
            }
            list.seconds.push_back(hash);
            continue;
        }
        uint64_t first = 0;
        uint64_t count = 0;
        uint64_t hash = 0;
        if (w.size() != 3 || !ParseNumber(w[0], first) || !ParseNumber(w[1], count) ||
            !ParseHash(w[2], hash) || count == 0) {
            return fail("not \"first-retrace count hash\"");
        }
        // Frame lines are run-length encoded. Each one must start where the previous one ended, so
        // "0 70 h" must be followed by "70 n h2".
        if (first != list.frames.size()) {
            return fail("retrace " + std::to_string(list.frames.size()) + " expected");
        }
        // Written as a subtraction so that first + count cannot overflow. first equals
        // frames.size(), which earlier lines keep at or below kMostRetraces, so the subtraction
        // cannot wrap either.
        if (count > kMostRetraces - first) {
            return fail("more retraces than a show has");
        }
        list.frames.insert(list.frames.end(), count, hash);
    }
    if (!audioSeen) {
        error = "no audio line";
        return false;
    }
    return true;
}

// Errors from the reader are prefixed with the path, so the caller can print them as they are.
bool ReadFrameHashListFile(const std::string& path, FrameHashList& list, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    if (!ReadFrameHashList(in, list, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

HashListChanges CompareFrameHashLists(const FrameHashList& before, const FrameHashList& after) {
    HashListChanges changes;
    const size_t frames = std::max(before.frames.size(), after.frames.size());
    for (size_t r = 0; r < frames; ++r) {
        // A retrace present in only one list counts as changed. For example, 100 frames before and
        // 102 now gives retraces 100-101 and 2 more framesChanged.
        const bool both = r < before.frames.size() && r < after.frames.size();
        if (!both || before.frames[r] != after.frames[r]) {
            AddToRanges(changes.frames, static_cast<uint32_t>(r));
            ++changes.framesChanged;
        }
    }
    changes.audioFormatChanged = before.rate != after.rate || before.channels != after.channels ||
                                 before.audioFrames != after.audioFrames;
    const size_t seconds = std::max(before.seconds.size(), after.seconds.size());
    for (size_t s = 0; s < seconds; ++s) {
        const bool both = s < before.seconds.size() && s < after.seconds.size();
        // Seconds are compared the same way, but only their ranges are kept; no count of changed
        // seconds is taken.
        if (!both || before.seconds[s] != after.seconds[s]) {
            AddToRanges(changes.seconds, static_cast<uint32_t>(s));
        }
    }
    // A list's whole audio hash differing while no second does can only be a broken list.
    if (changes.seconds.empty() && !changes.audioFormatChanged && before.audio != after.audio) {
        changes.audioFormatChanged = true;
    }
    return changes;
}

std::vector<SceneStart> ScenesOfReport(const nlohmann::json& report) {
    std::vector<SceneStart> scenes;
    // A missing or malformed "scenes" gives no scenes, and each entry without a string name or an
    // unsigned start.retrace is skipped.
    if (!report.is_object() || !report.contains("scenes") || !report["scenes"].is_array()) {
        return scenes;
    }
    for (const auto& scene : report["scenes"]) {
        const auto name = scene.find("name");
        const auto start = scene.find("start");
        if (name != scene.end() && name->is_string() && start != scene.end() &&
            start->is_object() && start->contains("retrace") &&
            (*start)["retrace"].is_number_unsigned()) {
            scenes.push_back({name->get<std::string>(), (*start)["retrace"].get<uint32_t>()});
        }
    }
    return scenes;
}

std::string DescribeChanges(const FrameHashList& before, const FrameHashList& after,
                            const HashListChanges& changes, const std::vector<SceneStart>& scenes,
                            size_t shown) {
    std::ostringstream text;
    if (changes.None()) {
        text << "every frame and the audio are the same (" << after.frames.size() << " frames)\n";
        return text.str();
    }
    if (changes.frames.empty()) {
        // Reached when only the audio differs.
        text << "every frame is the same (" << after.frames.size() << " frames)\n";
    } else {
        text << changes.framesChanged << " of "
             << std::max(before.frames.size(), after.frames.size()) << " frames differ, in "
             << changes.frames.size() << (changes.frames.size() == 1 ? " range" : " ranges")
             << ":\n";
        for (size_t i = 0; i < std::min(shown, changes.frames.size()); ++i) {
            const RetraceRange range = changes.frames[i];
            text << "  retrace" << (range.first == range.last ? " " : "s ") << RangeText(range)
                 << ScenesOf(scenes, range) << "\n";
        }
        // Ranges beyond the first shown are only counted.
        if (changes.frames.size() > shown) {
            text << "  and " << changes.frames.size() - shown << " more\n";
        }
    }
    if (before.frames.size() != after.frames.size()) {
        text << "the run was " << before.frames.size() << " frames long before, "
             << after.frames.size() << " now\n";
    }
    if (changes.audioFormatChanged) {
        text << "audio: " << AudioFormat(before) << " before, " << AudioFormat(after) << " now\n";
    }
    if (changes.seconds.empty()) {
        text << "the audio is the same\n";
    } else {
        // "second" is singular only for a single range covering one second.
        text << "audio differs in second"
             << (changes.seconds.size() == 1 && changes.seconds[0].first == changes.seconds[0].last
                     ? ""
                     : "s");
        for (size_t i = 0; i < std::min(shown, changes.seconds.size()); ++i) {
            const RetraceRange seconds = changes.seconds[i];
            // Seconds are turned into retraces at 70 retraces per second, so second 2 covers
            // retraces 140-209 when looking up its scenes.
            const RetraceRange retraces{seconds.first * 70, seconds.last * 70 + 69};
            text << (i == 0 ? " " : ", ") << RangeText(seconds) << ScenesOf(scenes, retraces);
        }
        if (changes.seconds.size() > shown) {
            text << " and " << changes.seconds.size() - shown << " more ranges";
        }
        text << "\n";
    }
    return text.str();
}
