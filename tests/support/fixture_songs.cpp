// Fixture songs and temporary folders for the tests.
#include "support/fixture_songs.h"

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace fixture {

s3m::Module BeatSong(int channelCount) {
    s3m::Module song;
    song.name = "fixture";
    song.channelCount = channelCount;
    // Pushed in this order so the instruments get the numbers 1, 2 and 3 that kLoud, kMedium and
    // kShort use.
    song.instruments.push_back(
        s3m::Instrument::Pcm16("loud", s3m::SquareWave16(64, 4096), 64).LoopAll());
    song.instruments.push_back(
        s3m::Instrument::Pcm16("medium", s3m::SquareWave16(64, 4096), 50).LoopAll());
    song.instruments.push_back(s3m::Instrument::Pcm16("short", s3m::SquareWave16(16, 200), 64));
    song.patterns.emplace_back();
    song.orders = {0};
    return song;
}

TempDir::TempDir() {
    // The process id keeps runs apart, and this shared counter keeps the TempDirs of one process
    // apart.
    static std::atomic<int> counter{0};
    const std::string name =
        "intro_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
    path_ = std::filesystem::temp_directory_path() / name;
    // Clears a leftover folder of the same name before it is created again.
    std::filesystem::remove_all(path_);
    if (!std::filesystem::create_directories(path_)) {
        throw std::runtime_error("cannot create " + path_.string());
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing if the removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string SaveSong(const s3m::Module& song, const TempDir& dir, const std::string& name) {
    const std::string path = dir.File(name);
    s3m::SaveModule(song, path);
    return path;
}

} // namespace fixture
