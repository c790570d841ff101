// Small songs for the tests, built with the S3M writer, and a temporary folder to put
// them (and other fixture files) in.
#pragma once

#include <filesystem>
#include <string>

#include "s3m/s3m_writer.h"

namespace fixture {

// The instruments of every fixture song, by their 1-based numbers.
inline constexpr uint8_t kLoud = 1;    // looped square wave, default volume 64
inline constexpr uint8_t kMedium = 2;  // looped square wave, default volume 50
inline constexpr uint8_t kShort = 3;   // 200 samples, not looped: ends within a tick
inline constexpr int kSyncChannel = 7; // the eighth channel

// A song of one empty pattern played once (orders {0}), speed 6, tempo 125, with the
// three instruments above and the given number of channels.
s3m::Module BeatSong(int channelCount = 8);

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Writes the song into the folder under the name; returns its path.
std::string SaveSong(const s3m::Module& song, const TempDir& dir,
                     const std::string& name = "vurider.s3m");

} // namespace fixture
