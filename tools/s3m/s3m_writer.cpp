// Writes S3M files. Layout, in this order, each block starting on a 16-byte boundary so
// that a parapointer (offset / 16) reaches it: the 96-byte header, the order list, the
// instrument and pattern parapointers and the pan table; the instrument headers; the
// packed patterns; the sample data (unsigned PCM, as Scream Tracker stores it).
#include "s3m/s3m_writer.h"

#include <fstream>
#include <stdexcept>

namespace s3m {

namespace {

// The furthest offset a 16-bit parapointer can name: 0xFFFF × 16 = 1048560 bytes.
constexpr size_t kMaxFileSize = size_t{0xFFFF} * 16; // a 16-bit parapointer's reach
// Channel setting byte written for a channel that is switched off.
constexpr uint8_t kChannelUnused = 0xFF;
// In S3M, a default-pan byte of 252 tells players to read the pan table written after the
// parapointers.
constexpr uint8_t kDefaultPanFromTable = 252;

void Fail(const std::string& what) {
    throw std::invalid_argument("S3M writer: " + what);
}

// A growing little-endian byte buffer. Offsets saved with Size() are patched later with PatchU8
// and PatchU16, once the block they point to has its place.
class ByteWriter {
  public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    // Low byte first.
    void U16(uint16_t value) {
        U8(static_cast<uint8_t>(value & 0xFF));
        U8(static_cast<uint8_t>(value >> 8));
    }
    // Low word first.
    void U32(uint32_t value) {
        U16(static_cast<uint16_t>(value & 0xFFFF));
        U16(static_cast<uint16_t>(value >> 16));
    }
    // Writes exactly width bytes, always ending in at least one zero. With width 28, up to 27
    // characters are kept and the rest of the field is zero.
    void Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            // Keep a terminating zero inside the field.
            U8(i + 1 < width && i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    // Four raw bytes with no terminator.
    void Magic(const char* four) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<uint8_t>(four[i]));
        }
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Pads to the next multiple of 16: a size of 100 gains 12 bytes, a size of 96 gains none.
    void AlignTo16() { Zeros((16 - bytes_.size() % 16) % 16); }
    size_t Size() const { return bytes_.size(); }
    // The parapointer of the current (16-aligned) offset.
    uint16_t Parapointer() const {
        // Throws when the offset is not aligned or lies beyond the parapointer's reach. An offset
        // exactly at kMaxFileSize still passes, giving 0xFFFF.
        if (bytes_.size() % 16 != 0 || bytes_.size() > kMaxFileSize) {
            Fail("module too large for S3M parapointers");
        }
        return static_cast<uint16_t>(bytes_.size() / 16);
    }
    // bytes_.at throws std::out_of_range past the end, so a patch may only touch bytes already
    // written.
    void PatchU16(size_t at, uint16_t value) {
        bytes_.at(at) = static_cast<uint8_t>(value & 0xFF);
        bytes_.at(at + 1) = static_cast<uint8_t>(value >> 8);
    }
    void PatchU8(size_t at, uint8_t value) { bytes_.at(at) = value; }
    // Moves the buffer out, leaving the writer's vector in a moved-from state.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// High nibble is the octave (0 to 9) and low nibble the semitone (0 to 11), or one of the two
// special note bytes.
bool IsValidNote(uint8_t note) {
    return note == kNoNote || note == kNoteCut || ((note >> 4) <= 9 && (note & 0x0F) <= 11);
}

// Checks every limit before any byte is written, so WriteModule either throws or produces a whole
// file. Cells are checked in all kMaxChannels columns, so a filled cell beyond channelCount is
// refused rather than left out by WritePattern.
void CheckModule(const Module& module) {
    if (module.channelCount < 1 || module.channelCount > kMaxChannels) {
        Fail("channel count must be 1 to 32");
    }
    if (module.orders.empty() || module.orders.size() > 255) {
        Fail("the order list needs 1 to 255 entries");
    }
    if (module.patterns.empty() || module.patterns.size() > 255) {
        Fail("a module needs 1 to 255 patterns");
    }
    if (module.instruments.size() > 255) {
        Fail("at most 255 instruments");
    }
    for (uint8_t order : module.orders) {
        if (order != kOrderSkip && order != kOrderEnd && order >= module.patterns.size()) {
            Fail("order list names pattern " + std::to_string(order) + " that does not exist");
        }
    }
    for (uint8_t pan : module.pan) {
        if (pan > 15) {
            Fail("pan must be 0 to 15");
        }
    }
    for (const Instrument& instrument : module.instruments) {
        if (instrument.volume > 64) {
            Fail("instrument volume above 64");
        }
        if (instrument.loop && (instrument.loopStart >= instrument.loopEnd ||
                                instrument.loopEnd > instrument.Length())) {
            Fail("instrument loop outside its sample");
        }
    }
    for (size_t p = 0; p < module.patterns.size(); ++p) {
        for (int row = 0; row < kRowsPerPattern; ++row) {
            for (int channel = 0; channel < kMaxChannels; ++channel) {
                const Cell& cell = module.patterns[p].At(row, channel);
                if (cell.IsEmpty()) {
                    continue;
                }
                const std::string where = "pattern " + std::to_string(p) + " row " +
                                          std::to_string(row) + " channel " +
                                          std::to_string(channel) + ": ";
                if (channel >= module.channelCount) {
                    Fail(where + "channel past the channel count");
                }
                if (!IsValidNote(cell.note)) {
                    Fail(where + "invalid note byte");
                }
                // Instrument numbers count from 1, with 0 meaning none, so a value equal to the
                // count is allowed.
                if (cell.instrument > module.instruments.size()) {
                    Fail(where + "instrument does not exist");
                }
                if (cell.volume.has_value() && *cell.volume > 64) {
                    Fail(where + "volume above 64");
                }
                if (cell.command != 0 && (cell.command < 'A' || cell.command > 'Z')) {
                    Fail(where + "effect command must be a letter A to Z");
                }
            }
        }
    }
}

// The channel setting byte of an enabled channel: 0..7 left, 8..15 right.
uint8_t ChannelSetting(int channel, uint8_t pan) {
    // Channels pair into slots and wrap after 16: channel 5 falls in slot 2, so with pan 12 it
    // gets byte 10.
    const uint8_t slot = static_cast<uint8_t>((channel / 2) % 8);
    return pan < 8 ? slot : static_cast<uint8_t>(8 + slot);
}

// Each pattern starts with a 2-byte length that includes itself. Every row then lists its filled
// cells, each as a flag byte followed by the parts it announces, and ends with a zero byte. Only
// columns below channelCount are visited.
void WritePattern(ByteWriter& out, const Pattern& pattern, int channelCount) {
    const size_t start = out.Size();
    out.U16(0); // packed length, patched below
    for (int row = 0; row < kRowsPerPattern; ++row) {
        for (int channel = 0; channel < channelCount; ++channel) {
            const Cell& cell = pattern.At(row, channel);
            if (cell.IsEmpty()) {
                continue;
            }
            // Note and instrument are written as a pair, so setting either one writes both bytes.
            const bool noteGiven = cell.note != kNoNote || cell.instrument != 0;
            // The channel number sits in the low 5 bits; 0x20 announces note and instrument, 0x40
            // volume, 0x80 command and parameter. For example, channel 3 with a note and a volume
            // gives 0x63.
            unsigned what = static_cast<unsigned>(channel);
            what |= noteGiven ? 0x20U : 0U;
            what |= cell.volume.has_value() ? 0x40U : 0U;
            what |= cell.command != 0 ? 0x80U : 0U;
            out.U8(static_cast<uint8_t>(what));
            if (noteGiven) {
                out.U8(cell.note);
                out.U8(cell.instrument);
            }
            if (cell.volume.has_value()) {
                out.U8(*cell.volume);
            }
            if (cell.command != 0) {
                // Letters are stored counting from 1, so 'A' becomes 1.
                out.U8(static_cast<uint8_t>(cell.command - 'A' + 1));
                out.U8(cell.parameter);
            }
        }
        out.U8(0); // end of row
    }
    const size_t length = out.Size() - start;
    out.PatchU16(start, static_cast<uint16_t>(length));
}

// Writes an 80-byte sample header: type, empty 12-byte filename, 3-byte sample pointer at offset
// 13, length, loop start and end (both 0 without a loop), volume, two zero bytes, flags, C4 speed,
// 12 zero bytes, 28-byte name and "SCRS".
void WriteInstrumentHeader(ByteWriter& out, const Instrument& instrument) {
    out.U8(1); // sampled instrument
    out.Text("", 12);
    out.Zeros(3); // sample parapointer, patched once the data has its place
    out.U32(instrument.Length());
    out.U32(instrument.loop ? instrument.loopStart : 0);
    out.U32(instrument.loop ? instrument.loopEnd : 0);
    out.U8(instrument.volume);
    out.U8(0); // reserved
    out.U8(0); // not packed
    // Bit 0 marks a loop and bit 2 marks 16-bit data.
    const unsigned flags = (instrument.loop ? 1U : 0U) | (instrument.sixteenBit ? 4U : 0U);
    out.U8(static_cast<uint8_t>(flags));
    out.U32(instrument.c4Speed);
    out.Zeros(12);
    out.Text(instrument.name, 28);
    out.Magic("SCRS");
}

void WriteSampleData(ByteWriter& out, const Instrument& instrument) {
    // Scream Tracker stores samples unsigned: flip the sign bit.
    if (instrument.sixteenBit) {
        for (int16_t value : instrument.pcm16) {
            // For example, -32768 is written as 0 and 0 as 0x8000.
            out.U16(static_cast<uint16_t>(static_cast<uint16_t>(value) ^ 0x8000U));
        }
    } else {
        for (int8_t value : instrument.pcm8) {
            out.U8(static_cast<uint8_t>(static_cast<uint8_t>(value) ^ 0x80U));
        }
    }
}

} // namespace

// Accepts names such as "C-4" or "F#3". A sharp is allowed only where the next semitone is a gap
// in kLetters. For "F#3", F sits at 5, the sharp moves it to 6, which is a gap, giving Note(3, 6).
// "E#3" lands on F's own place and is refused.
uint8_t NoteByName(const std::string& name) {
    if (name == "^^" || name == "^^^") {
        return kNoteCut;
    }
    if (name == "..." || name.empty()) {
        return kNoNote;
    }
    // Letters stand at their semitone positions, and the spaces mark the sharps.
    static constexpr char kLetters[] = "C D EF G A B";
    if (name.size() == 3 && name[0] >= 'A' && name[0] <= 'G' &&
        (name[1] == '-' || name[1] == '#') && name[2] >= '0' && name[2] <= '9') {
        int semitone = -1;
        for (int i = 0; i < 12; ++i) {
            if (kLetters[i] == name[0]) {
                semitone = i;
            }
        }
        if (name[1] == '#') {
            ++semitone;
        }
        if (semitone >= 0 && semitone <= 11 && (name[1] == '-' || kLetters[semitone] == ' ')) {
            return Note(name[2] - '0', semitone);
        }
    }
    throw std::invalid_argument("S3M writer: not a note name: \"" + name + "\"");
}

// The returned instrument has no loop; LoopAll can add one.
Instrument Instrument::Pcm16(std::string name, std::vector<int16_t> samples, uint8_t volume,
                             uint32_t c4Speed) {
    Instrument instrument;
    instrument.name = std::move(name);
    instrument.sixteenBit = true;
    instrument.pcm16 = std::move(samples);
    instrument.volume = volume;
    instrument.c4Speed = c4Speed;
    return instrument;
}

Instrument Instrument::Pcm8(std::string name, std::vector<int8_t> samples, uint8_t volume,
                            uint32_t c4Speed) {
    Instrument instrument;
    instrument.name = std::move(name);
    instrument.sixteenBit = false;
    instrument.pcm8 = std::move(samples);
    instrument.volume = volume;
    instrument.c4Speed = c4Speed;
    return instrument;
}

// Loops the whole sample and returns the instrument for chaining. loopEnd is fixed from the length
// at this call.
Instrument& Instrument::LoopAll() {
    loop = true;
    loopStart = 0;
    loopEnd = Length();
    return *this;
}

// Counted in samples, not bytes.
uint32_t Instrument::Length() const {
    return static_cast<uint32_t>(sixteenBit ? pcm16.size() : pcm8.size());
}

// Each period starts with period / 2 samples at +amplitude, and the rest are at -amplitude: period
// 4 gives high, high, low, low. Period 0 gives all high, and period 1 all low.
std::vector<int16_t> SquareWave16(uint32_t period, uint32_t length, int16_t amplitude) {
    std::vector<int16_t> samples(length);
    const int16_t low = static_cast<int16_t>(-amplitude);
    for (uint32_t i = 0; i < length; ++i) {
        samples[i] = (period == 0 || (i % period) < period / 2) ? amplitude : low;
    }
    return samples;
}

// Builds the whole file in memory. Pointers to later blocks are written as zeros first and patched
// once each block is aligned and placed.
std::vector<uint8_t> WriteModule(const Module& module) {
    CheckModule(module);
    // Scream Tracker keeps an even number of orders; an extra end marker changes nothing.
    std::vector<uint8_t> orders = module.orders;
    if (orders.size() % 2 != 0) {
        orders.push_back(kOrderEnd);
    }
    const size_t instrumentCount = module.instruments.size();
    const size_t patternCount = module.patterns.size();

    ByteWriter out;
    out.Text(module.name, 28);
    out.U8(0x1A);
    out.U8(16); // S3M module
    out.Zeros(2);
    out.U16(static_cast<uint16_t>(orders.size()));
    out.U16(static_cast<uint16_t>(instrumentCount));
    out.U16(static_cast<uint16_t>(patternCount));
    out.U16(0); // flags
    out.U16(module.trackerVersion);
    out.U16(2); // samples are unsigned
    out.Magic("SCRM");
    out.U8(module.globalVolume);
    out.U8(module.initialSpeed);
    out.U8(module.initialTempo);
    // Master volume goes in the low 7 bits and the stereo flag in bit 7.
    out.U8(static_cast<uint8_t>((module.masterVolume & 0x7F) | (module.stereo ? 0x80 : 0)));
    out.U8(0); // ultra click removal
    out.U8(kDefaultPanFromTable);
    out.Zeros(8);
    out.U16(0); // no special data
    // Always 32 setting bytes, with unused channels marked off.
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        out.U8(channel < module.channelCount ? ChannelSetting(channel, module.pan[channel])
                                             : kChannelUnused);
    }
    for (uint8_t order : orders) {
        out.U8(order);
    }
    // Saves where the parapointer arrays start so that each entry can be patched once its block is
    // placed.
    const size_t instrumentPointers = out.Size();
    out.Zeros(2 * instrumentCount);
    const size_t patternPointers = out.Size();
    out.Zeros(2 * patternCount);
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        out.U8(static_cast<uint8_t>(0x20 | module.pan[channel])); // bit 5: pan given
    }

    std::vector<size_t> samplePointerAt(instrumentCount);
    for (size_t i = 0; i < instrumentCount; ++i) {
        out.AlignTo16();
        out.PatchU16(instrumentPointers + 2 * i, out.Parapointer());
        // The sample pointer sits 13 bytes into this header, as WriteInstrumentHeader lays it out.
        samplePointerAt[i] = out.Size() + 13;
        WriteInstrumentHeader(out, module.instruments[i]);
    }
    for (size_t p = 0; p < patternCount; ++p) {
        out.AlignTo16();
        out.PatchU16(patternPointers + 2 * p, out.Parapointer());
        WritePattern(out, module.patterns[p], module.channelCount);
    }
    // Sample data follows all the patterns, one aligned block per instrument.
    for (size_t i = 0; i < instrumentCount; ++i) {
        out.AlignTo16();
        const uint16_t pointer = out.Parapointer();
        // The sample pointer is 24 bits: high byte first, then the low word.
        out.PatchU8(samplePointerAt[i], 0);
        // Parapointer returns 16 bits, so the high byte written above is always 0.
        out.PatchU16(samplePointerAt[i] + 1, pointer);
        WriteSampleData(out, module.instruments[i]);
    }
    // Pads the end of the file to a multiple of 16 as well.
    out.AlignTo16();
    return out.Take();
}

// WriteModule runs first, so an invalid module throws before the file is created or truncated.
void SaveModule(const Module& module, const std::string& path) {
    const std::vector<uint8_t> bytes = WriteModule(module);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("S3M writer: cannot create " + path);
    }
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("S3M writer: cannot write " + path);
    }
}

} // namespace s3m
