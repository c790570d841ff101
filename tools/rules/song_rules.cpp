// The song, played tick by tick through the intro's own player: its channels, its global
// volume and the sync notes that the scenes steer by. The words on the beat are counted
// by running the scene's beat loop against the ticks at 70 frames a second.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "content_rules.h"
#include "platform/tick_player.h"

namespace {

std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

constexpr int kRate = 44100;
constexpr int kSyncChannel = 7; // the eighth channel

struct Tick {
    int64_t start; // first sample
    uint16_t position;
    uint16_t row;
    uint16_t tickInRow;
    uint8_t bar; // the sync channel's volume bar
};

// The ticks of one pass through the song, up to its end or its first loop.
std::vector<Tick> PlaySong(const std::string& path, Verdict& verdict, uint16_t& channels,
                           bool& globalVolumeKept) {
    std::vector<Tick> ticks;
    TickPlayer player;
    std::string error;
    if (!player.Load(path.c_str(), error) || !player.Start(kRate, false, error)) {
        verdict.problems.push_back("does not play: " + error);
        return ticks;
    }
    globalVolumeKept = true;
    for (int guard = 0; guard < 50 * 600; ++guard) {
        const PlayerInfo& info = player.RenderTick();
        if (info.loopCount > 0 ||
            (!ticks.empty() && info.position < ticks.back().position && info.position == 0)) {
            break;
        }
        channels = info.channelCount;
        globalVolumeKept = globalVolumeKept && info.globalVolume == 64;
        ticks.push_back({info.startSample, info.position, info.row, info.tickInRow,
                         info.channels[kSyncChannel].volumeBar});
    }
    return ticks;
}

// The tick that a poll at retrace n sees: the last one that has started by then.
size_t TickAtFrame(const std::vector<Tick>& ticks, int64_t frame) {
    const auto after =
        std::upper_bound(ticks.begin(), ticks.end(), frame * kRate,
                         [](int64_t time, const Tick& tick) { return time < tick.start * 70; });
    return after == ticks.begin() ? 0 : static_cast<size_t>(after - ticks.begin() - 1);
}

double Seconds(int64_t samples) {
    return static_cast<double>(samples) / kRate;
}

} // namespace

Verdict CheckSong(const std::string& path) {
    Verdict verdict{"vurider.s3m", {}, {}};
    uint16_t channels = 0;
    bool globalVolumeKept = false;
    const std::vector<Tick> ticks = PlaySong(path, verdict, channels, globalVolumeKept);
    if (ticks.empty()) {
        return verdict;
    }
    const int64_t end = ticks.back().start;
    const auto firstOf = [&](uint16_t position) -> const Tick* {
        for (const Tick& tick : ticks) {
            if (tick.position == position) {
                return &tick;
            }
        }
        return nullptr;
    };
    if (channels < 8) {
        verdict.problems.push_back(Format("%d channels, fewer than 8", channels));
    }
    if (!globalVolumeKept) {
        verdict.problems.push_back("the global volume leaves 64");
    }
    const Tick* position14 = firstOf(14);
    if (position14 == nullptr) {
        verdict.problems.push_back("never reaches position 14");
        return verdict;
    }

    // Words on the beat: the beat loop from the first poll that sees position 2.
    int64_t frame = 0;
    while (ticks[TickAtFrame(ticks, frame)].position < 2 && frame < 70 * 600) {
        ++frame;
    }
    int beats = 0;
    int64_t lastWordFrame = 0;
    int64_t page27Frame = 0;
    uint16_t endPosition = 0;
    while (frame < 70 * 600) {
        do {
            ++frame;
        } while (ticks[TickAtFrame(ticks, frame)].bar < 30 && frame < 70 * 600);
        frame += 2;
        ++beats;
        lastWordFrame = frame;
        if (beats == 27) {
            page27Frame = frame;
        }
        const Tick& now = ticks[TickAtFrame(ticks, frame)];
        if (now.position >= 3 && now.row >= 46) {
            endPosition = now.position;
            break;
        }
    }
    const double hold = static_cast<double>(lastWordFrame - page27Frame) / 70.0;
    if (beats < 28 || endPosition != 3) {
        verdict.problems.push_back(Format("%d word beats ending in position %d (27 words and "
                                          "an ending beat in position 3 wanted)",
                                          beats, endPosition));
    }

    // The flight: positions 4 to 6 shorter than its 502 frames, position 6 all 64 rows.
    const Tick* position4 = firstOf(4);
    const Tick* position7 = firstOf(7);
    double flight = 0;
    if (position4 == nullptr || position7 == nullptr) {
        verdict.problems.push_back("positions 4 to 7 missing");
    } else {
        flight = Seconds(position7->start - position4->start);
        if (flight >= 14.34) {
            verdict.problems.push_back(
                Format("positions 4 to 6 last %.2f s, not below 14.34 s", flight));
        }
    }
    uint16_t lastRowOf6 = 0;
    for (const Tick& tick : ticks) {
        if (tick.position == 6) {
            lastRowOf6 = std::max(lastRowOf6, tick.row);
        }
    }
    if (lastRowOf6 != 63) {
        verdict.problems.push_back(Format("position 6 ends at row %d, not 63", lastRowOf6));
    }

    // Random places: a full note on every fourth row of position 7 up to row 48, and no
    // other strong note there.
    // A row counts when the bar stands at 63 or 64 on one of its ticks (a note delay may
    // start the note after the row's first tick).
    std::vector<int> strongRows;
    int strayNotes = 0;
    std::vector<bool> marked(49, false);
    for (const Tick& tick : ticks) {
        if (tick.position == 7 && tick.row <= 48 && tick.bar >= 63) {
            marked[tick.row] = true;
        }
    }
    for (int row = 0; row <= 48; ++row) {
        if (marked[static_cast<size_t>(row)]) {
            if (row % 4 == 0) {
                strongRows.push_back(row);
            } else {
                ++strayNotes;
            }
        }
    }
    if (strongRows.size() != 13 || strayNotes > 0) {
        verdict.problems.push_back(Format("position 7 has %zu strong beats on rows 0, 4 .. 48 "
                                          "(13 wanted) and %d other strong notes",
                                          strongRows.size(), strayNotes));
    }

    const double closing = Seconds(end - position14->start);
    if (closing < 19.0) {
        verdict.problems.push_back(
            Format("only %.1f s from position 14 to the end (19 s wanted)", closing));
    }
    verdict.facts = Format("%d channels, %.1f s, %d word beats (page held %.1f s), flight "
                           "positions %.2f s, %zu strong beats, %.1f s of closing",
                           channels, Seconds(end), beats, hold, flight, strongRows.size(), closing);
    return verdict;
}
