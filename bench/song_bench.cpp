// The music side of a headless run: rendering a busy eight-channel song tick by tick
// (both libxmp contexts and the bars). "music_s" counts music seconds per wall second:
// a headless show must run at least 50 times faster than the song plays.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/tick_player.h"
#include "s3m/s3m_writer.h"

namespace {

std::string SaveBusySong() {
    s3m::Module song;
    song.name = "bench";
    song.channelCount = 8;
    song.instruments.push_back(
        s3m::Instrument::Pcm16("loop", s3m::SquareWave16(64, 8192), 64).LoopAll());
    s3m::Pattern& pattern = song.patterns.emplace_back();
    for (int row = 0; row < s3m::kRowsPerPattern; ++row) {
        for (int channel = 0; channel < 8; ++channel) {
            if ((row + channel) % 2 == 0) {
                pattern.At(row, channel) = {.note = s3m::Note(3 + channel % 3, row % 12),
                                            .instrument = 1,
                                            .volume = static_cast<uint8_t>(row)};
            } else {
                pattern.At(row, channel) = {.command = 'D', .parameter = 0x02};
            }
        }
    }
    song.orders = {0};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("song_bench_" + std::to_string(::getpid()) + ".s3m"))
                                 .string();
    s3m::SaveModule(song, path);
    return path;
}

void RenderSongTicks(benchmark::State& state) {
    const std::string path = SaveBusySong();
    TickPlayer player;
    std::string error;
    if (!player.Load(path.c_str(), error) || !player.Start(44100, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int kTicksPerIteration = 50 * 10; // ten seconds at tempo 125
    for (auto _ : state) {
        for (int tick = 0; tick < kTicksPerIteration; ++tick) {
            benchmark::DoNotOptimize(player.RenderTick().channels[7].volumeBar);
        }
    }
    state.counters["music_s"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
BENCHMARK(RenderSongTicks)->Unit(benchmark::kMillisecond);

} // namespace
