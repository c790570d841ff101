// A folder the whole show can run in: the shipped data files (pictures, objects) with a
// fixture song as vurider.s3m, so that the show's own sequence runs from start-up to
// shut-down on the tests' song.
#pragma once

#include <string>

#include "s3m/s3m_writer.h"
#include "support/fixture_songs.h"

namespace fixture {

// Sixteen positions of 64 rows, tempo 125, speed 6, eight channels; the eighth channel
// plays a note of volume 64 every fourth row, so every scene finds its beats and rows.
s3m::Module TimelineSong();

class ShowFolder {
  public:
    // Copies the shipped data files (all but the song) and writes the song.
    explicit ShowFolder(const s3m::Module& song = TimelineSong());
    const TempDir& Dir() const { return dir_; }
    std::string Path() const { return dir_.Path().string(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // Replaces a file's content.
    void Write(const std::string& name, const std::string& bytes) const;
    void Remove(const std::string& name) const;

  private:
    TempDir dir_;
};

} // namespace fixture
