// introtool song FILE [--ticks N]: the song's timeline as the intro's player sees it, one
// line per player tick until the song first loops back, at most N ticks:
//   tick time_ms position row speed tempo bar0 bar1 ... barN-1
// time_ms is the tick's start at 44,100 Hz in whole milliseconds (rounded down); the
// bars are what the information call reports, after global volume scaling.
#include <cstdint>
#include <cstdio>
#include <string>

#include "commands.h"
#include "platform/tick_player.h"

namespace {

constexpr int kRate = 44100;
// A song that never loops back (a backward jump) stops after an hour of music.
constexpr int64_t kLongestSong = int64_t{kRate} * 3600;

int Fail(const std::string& message) {
    std::fprintf(stderr, "introtool song: %s\n", message.c_str());
    return 1;
}

} // namespace

int SongCommand(const std::string& path, int64_t tickLimit) {
    TickPlayer player;
    std::string error;
    if (!player.Load(path.c_str(), error) || !player.Start(kRate, true, error)) {
        return Fail(error);
    }
    for (int64_t tick = 0; tickLimit < 0 || tick < tickLimit; ++tick) {
        if (player.NextTickStartSample() > kLongestSong) {
            std::fprintf(stderr, "introtool song: stopped after an hour without a loop\n");
            break;
        }
        const PlayerInfo& info = player.RenderTick();
        if (info.loopCount > 0) {
            break;
        }
        std::printf("%u %lld %u %u %u %u", info.tickNumber,
                    static_cast<long long>(info.startSample * 1000 / kRate), info.position,
                    info.row, info.speed, info.tempo);
        for (int c = 0; c < info.channelCount; ++c) {
            std::printf(" %u", info.channels[c].volumeBar);
        }
        std::printf("\n");
    }
    if (std::fflush(stdout) != 0) {
        return Fail("cannot write the timeline");
    }
    return 0;
}
