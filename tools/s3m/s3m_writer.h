// Builds Scream Tracker 3 modules (S3M) in memory and writes them out: the song tool
// composes the intro's song with it and the tests build their fixture songs with it.
//
// A module is plain data: fill in a Module, then call WriteModule (bytes) or SaveModule
// (a file). Example, one note on channel 0 at volume 40, then a note cut:
//
//     s3m::Module song;
//     song.name = "fixture";
//     song.channelCount = 8;
//     song.instruments.push_back(s3m::Instrument::Pcm16("beep", s3m::SquareWave16(64, 8000)));
//     s3m::Pattern& pattern = song.patterns.emplace_back();
//     pattern.At(0, 0) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 40};
//     pattern.At(4, 0) = {.note = s3m::kNoteCut};
//     pattern.At(8, 0) = {.command = 'C', .parameter = 0x00}; // pattern break
//     song.orders = {0};
//     s3m::SaveModule(song, "fixture.s3m");
//
// Invalid content (a channel count outside 1..32, a cell on a channel past the count, a
// note that is no note, a volume above 64, an effect letter outside A..Z, an instrument
// or pattern number that does not exist, no orders, a file past the S3M's 1 MiB reach)
// throws std::invalid_argument; a file that cannot be written throws std::runtime_error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s3m {

inline constexpr int kRowsPerPattern = 64;
inline constexpr int kMaxChannels = 32;

// Note bytes as S3M stores them: high nibble octave, low nibble semitone (C = 0).
inline constexpr uint8_t kNoNote = 255;  // "..." in a tracker: no note on the row
inline constexpr uint8_t kNoteCut = 254; // "^^": cuts the channel's note
// A note from octave (0..9) and semitone (0 = C .. 11 = B); C-4 is Note(4, 0).
constexpr uint8_t Note(int octave, int semitone) {
    return static_cast<uint8_t>((octave << 4) | semitone);
}
// A note from its tracker name: "C-4", "C#4", "A-5"; "^^" is a note cut, "..." no note.
// Throws std::invalid_argument for anything else.
uint8_t NoteByName(const std::string& name);

// Order list markers.
inline constexpr uint8_t kOrderSkip = 0xFE; // "+++": the player skips this entry
inline constexpr uint8_t kOrderEnd = 0xFF;  // "---": the song ends here (and restarts)

// One cell of a pattern: one channel on one row. The default cell is empty.
struct Cell {
    uint8_t note = kNoNote;                       // Note(...), kNoteCut or kNoNote
    uint8_t instrument = 0;                       // 1-based instrument number, 0 for none
    std::optional<uint8_t> volume = std::nullopt; // volume column 0..64, none if empty
    char command = 0;      // effect letter 'A'..'Z' (A speed, B jump, C break,
                           // D volume slide, G tone portamento, S sub-commands
                           // such as SDx note delay and SCx note cut, T tempo,
                           // V global volume ...), 0 for none
    uint8_t parameter = 0; // the effect's parameter byte (C and B as S3M stores
                           // them: Cxx is the row in BCD, e.g. 0x32 = row 32)

    bool IsEmpty() const {
        return note == kNoNote && instrument == 0 && !volume.has_value() && command == 0;
    }
};

// A pattern: 64 rows of up to 32 channels.
struct Pattern {
    std::array<std::array<Cell, kMaxChannels>, kRowsPerPattern> rows{};

    Cell& At(int row, int channel) { return rows.at(row).at(channel); }
    const Cell& At(int row, int channel) const { return rows.at(row).at(channel); }
};

// A sampled instrument: 16-bit or 8-bit signed PCM, mono.
struct Instrument {
    std::string name;           // up to 27 characters are kept
    bool sixteenBit = true;     // which of the two sample vectors holds the sound
    std::vector<int16_t> pcm16; // the sample when sixteenBit
    std::vector<int8_t> pcm8;   // the sample otherwise
    uint8_t volume = 64;        // default volume 0..64, used by a note without volume
    uint32_t c4Speed = 8363;    // sample rate at which C-4 plays the sample unchanged
    bool loop = false;          // loop [loopStart, loopEnd) in sample frames
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;

    static Instrument Pcm16(std::string name, std::vector<int16_t> samples, uint8_t volume = 64,
                            uint32_t c4Speed = 8363);
    static Instrument Pcm8(std::string name, std::vector<int8_t> samples, uint8_t volume = 64,
                           uint32_t c4Speed = 8363);
    // Loops the whole sample.
    Instrument& LoopAll();
    uint32_t Length() const;
};

// A 16-bit square wave of the given period (in samples) and length: a handy test sound.
std::vector<int16_t> SquareWave16(uint32_t period, uint32_t length, int16_t amplitude = 12000);

// The whole module.
struct Module {
    std::string name;           // up to 27 characters are kept
    uint8_t initialSpeed = 6;   // ticks per row
    uint8_t initialTempo = 125; // beats per minute: tempo * 2 / 5 ticks per second
    uint8_t globalVolume = 64;  // header global volume (players start at 64 anyway)
    uint8_t masterVolume = 48;  // mixing volume 0..127
    bool stereo = true;
    int channelCount = 8; // 1..32; channels 0..count-1 are enabled
    // Pan per channel, 0 (left) .. 15 (right); by default even channels left (3), odd right (12).
    std::array<uint8_t, kMaxChannels> pan = DefaultPan();
    // The tracker id the file claims, 0x1320 for Scream Tracker 3.20 as the songs of the
    // time were made with. (libxmp applies its Scream Tracker quirks to 0x1xxx ids.)
    uint16_t trackerVersion = 0x1320;
    std::vector<Instrument> instruments; // instrument k is number k + 1 in the cells
    std::vector<Pattern> patterns;       // pattern k is number k in the orders
    std::vector<uint8_t> orders;         // pattern numbers, kOrderSkip, kOrderEnd

    static constexpr std::array<uint8_t, kMaxChannels> DefaultPan() {
        std::array<uint8_t, kMaxChannels> values{};
        for (int c = 0; c < kMaxChannels; ++c) {
            values[c] = (c % 2 == 0) ? 3 : 12;
        }
        return values;
    }
};

// The module as S3M file bytes.
std::vector<uint8_t> WriteModule(const Module& module);
// Writes the module to a file.
void SaveModule(const Module& module, const std::string& path);

} // namespace s3m
