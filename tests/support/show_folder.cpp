// The show folder: the shipped data beside a fixture song.
#include "support/show_folder.h"

#include <filesystem>
#include <fstream>

namespace fixture {

// Starts from BeatSong and keeps its other fields. Patterns are resized to 16, and whatever the
// kept patterns already hold in other cells stays. The order list is rebuilt so that position p
// plays pattern p, for positions 0 to 15.
s3m::Module TimelineSong() {
    s3m::Module song = BeatSong();
    song.name = "timeline fixture";
    song.patterns.resize(16);
    song.orders.clear();
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        // Stepping by 4 places a sync note on rows 0, 4, ..., 60 of a 64-row pattern, which is 16
        // notes per pattern.
        for (int row = 0; row < s3m::kRowsPerPattern; row += 4) {
            song.patterns[p].At(row, kSyncChannel) = {
                .note = s3m::NoteByName("C-4"), .instrument = kLoud, .volume = 64};
        }
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    return song;
}

ShowFolder::ShowFolder(const s3m::Module& song) {
    const std::filesystem::path assets = std::filesystem::path(INTRO_SOURCE_DIR) / "assets";
    // If there is no assets folder, nothing is copied and only the fixture song is written.
    if (std::filesystem::is_directory(assets)) {
        for (const auto& entry : std::filesystem::directory_iterator(assets)) {
            // The shipped song is left out of the copy, and the fixture song is written under that
            // name just below.
            if (entry.is_regular_file() && entry.path().filename() != "vurider.s3m") {
                std::filesystem::copy_file(entry.path(), dir_.Path() / entry.path().filename());
            }
        }
    }
    SaveSong(song, dir_, "vurider.s3m");
}

void ShowFolder::Write(const std::string& name, const std::string& bytes) const {
    // The file is opened with truncation, so the old content is dropped. Nothing is removed first.
    std::ofstream file(File(name), std::ios::binary | std::ios::trunc);
    file << bytes;
}

void ShowFolder::Remove(const std::string& name) const {
    // remove deletes one file or an empty folder and returns false, without throwing, when the
    // name is not there.
    std::filesystem::remove(File(name));
}

} // namespace fixture
