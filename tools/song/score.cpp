// The score. A is the key; a bar is 16 rows (four beats of four rows), a full pattern
// four bars. Every pattern is written for the scene that plays over it:
//
//   order  pattern  rows  scene                          music
//   0      0        64    zoom, top half                 build-up, hit at row 33
//   1      1        64    zoom, bottom half              bigger build-up, hit at row 33
//   2      2        64    words on the beat              groove; a sync beat every 4 rows
//   3      3        64    words, then the flight starts  roll of sync beats, groove, hit at 48
//   4      4        32    camera flight                  breakdown
//   5      5        16    camera flight                  breakdown
//   6      6        64    flight dims to black           darker, riser and roll at the end
//   7      7        64    words at random places,        strong beats every 4 rows to 48,
//                         then the bump object fades in  then the build to the drop
//   8, 9   8, 9     64    bump object turns              the drop: the climax
//   10     10       64    bump object flies out          rising figure
//   11-13  11-13    64    mirror object; 13 fades out    half-time section, fading in 13
//   14-16  14-16    64    closing page and the fade      outro
//
// The sync channel (the eighth) plays a silent, looped sample; only its volumes matter:
// 31 on the word beats of orders 2 and 3 (the bar is 30 or more for two ticks, one word a
// beat), 64 on the strong beats of order 7 (the bar shows 63 on the following tick).
#include "score.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth.h"

namespace {

// Instrument numbers, in the order the instruments are added.
enum InstrumentNumber : uint8_t {
    kKick = 1,
    kSnare,
    kClap,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kSubBass,
    kWarmPad,
    kDarkPad,
    kLead,
    kPluck,
    kBell,
    kRiser,
    kImpact,
    kSync,
};

// A note as a semitone number (octave * 12 + semitone), convertible to the S3M byte.
int Semitones(const std::string& name) {
    const uint8_t note = s3m::NoteByName(name);
    return (note >> 4) * 12 + (note & 0x0F);
}

uint8_t NoteByte(int semitones) {
    if (semitones < 0 || semitones >= 120) {
        throw std::invalid_argument("note out of range");
    }
    return s3m::Note(semitones / 12, semitones % 12);
}

struct Chord {
    const char* pad[3]; // the pad voicing
    const char* root;   // the bass root
};

constexpr Chord kAm = {{"A-3", "C-4", "E-4"}, "A-1"};
constexpr Chord kF = {{"F-3", "A-3", "C-4"}, "F-1"};
constexpr Chord kC = {{"G-3", "C-4", "E-4"}, "C-2"};
constexpr Chord kG = {{"G-3", "B-3", "D-4"}, "G-1"};
constexpr Chord kDm = {{"F-3", "A-3", "D-4"}, "D-2"};
constexpr Chord kBb = {{"F-3", "A#3", "D-4"}, "A#1"};
constexpr Chord kE = {{"G#3", "B-3", "E-4"}, "E-1"};
// Lower, closer voicings for the darkening.
constexpr Chord kDmLow = {{"D-3", "F-3", "A-3"}, "D-2"};
constexpr Chord kBbLow = {{"D-3", "F-3", "A#3"}, "A#1"};
constexpr Chord kGmLow = {{"D-3", "G-3", "A#3"}, "G-1"};
constexpr Chord kELow = {{"E-3", "G#3", "B-3"}, "E-1"};

// The lead sample's own volume, which a note without a volume plays at.
constexpr int kLeadDefaultVolume = 44;

constexpr int kPadChannels[3] = {kPadChannel1, kPadChannel2, kPadChannel3};

// Writes into one pattern in tracker terms.
class PatternWriter {
  public:
    explicit PatternWriter(s3m::Pattern& pattern) : pattern_(pattern) {}

    void Note(int row, int channel, int semitones, uint8_t instrument, int volume = -1) {
        s3m::Cell& cell = pattern_.At(row, channel);
        cell.note = NoteByte(semitones);
        cell.instrument = instrument;
        if (volume >= 0) {
            cell.volume = static_cast<uint8_t>(volume);
        }
    }
    void Note(int row, int channel, const char* name, uint8_t instrument, int volume = -1) {
        Note(row, channel, Semitones(name), instrument, volume);
    }
    void Cut(int row, int channel) { pattern_.At(row, channel).note = s3m::kNoteCut; }
    void Volume(int row, int channel, int volume) {
        pattern_.At(row, channel).volume = static_cast<uint8_t>(volume);
    }
    void Effect(int row, int channel, char command, uint8_t parameter) {
        s3m::Cell& cell = pattern_.At(row, channel);
        cell.command = command;
        cell.parameter = parameter;
    }

    // One token a row from `row`: "A-3" a note, "A-3:40" with its volume, "^^" a cut,
    // "v20" a volume alone, "." nothing. The default volume applies to bare notes.
    void Line(int channel, uint8_t instrument, int row, const char* tokens, int volume = -1,
              int transpose = 0) {
        std::istringstream in(tokens);
        std::string token;
        while (in >> token) {
            if (row >= s3m::kRowsPerPattern) {
                throw std::invalid_argument("line runs past the pattern: " + std::string(tokens));
            }
            if (token == "^^") {
                Cut(row, channel);
            } else if (token[0] == 'v') {
                Volume(row, channel, std::atoi(token.c_str() + 1));
            } else if (token != ".") {
                const size_t colon = token.find(':');
                const int v =
                    colon == std::string::npos ? volume : std::atoi(token.c_str() + colon + 1);
                Note(row, channel, Semitones(token.substr(0, colon)) + transpose, instrument, v);
            }
            ++row;
        }
    }

    // Drum steps, one character a row, repeated over `count` rows from `row`: 'X' loud,
    // 'x' normal, 'o' soft, 'g' ghost, '.' nothing.
    void Steps(int channel, uint8_t instrument, int row, int count, const char* steps, int normal) {
        const std::string pattern(steps);
        for (int i = 0; i < count; ++i) {
            const char step = pattern[i % pattern.size()];
            const int volume = step == 'X'   ? std::min(64, normal + 10)
                               : step == 'x' ? normal
                               : step == 'o' ? normal * 2 / 3
                               : step == 'g' ? normal / 3
                                             : -1;
            if (volume >= 0) {
                Note(row + i, channel, "C-4", instrument, volume);
            }
        }
    }

    // A pad chord on the three pad channels.
    void PadChord(int row, const Chord& chord, uint8_t instrument, int volume) {
        for (int i = 0; i < 3; ++i) {
            Note(row, kPadChannels[i], chord.pad[i], instrument, volume);
        }
    }
    // Pad volume set on every row from `from` to `to`, moving evenly.
    void PadRamp(int from, int to, int fromVolume, int toVolume) {
        for (int channel : kPadChannels) {
            Ramp(channel, from, to, fromVolume, toVolume);
        }
    }
    void Ramp(int channel, int from, int to, int fromVolume, int toVolume) {
        for (int row = from; row <= to; ++row) {
            const int volume =
                fromVolume + (toVolume - fromVolume) * (row - from) / std::max(1, to - from);
            Volume(row, channel, volume);
        }
    }

    // A bar of bass from a template: 'R' the root, 'O' an octave up, 'F' the fifth, '^' a
    // cut, '.' the note goes on.
    void BassBar(int row, const Chord& chord, const char* steps, uint8_t instrument, int volume) {
        const int root = Semitones(chord.root);
        for (int i = 0; steps[i] != 0; ++i) {
            switch (steps[i]) {
            case 'R':
                Note(row + i, kBassChannel, root, instrument, volume);
                break;
            case 'O':
                Note(row + i, kBassChannel, root + 12, instrument, volume);
                break;
            case 'F':
                Note(row + i, kBassChannel, root + 7, instrument, volume);
                break;
            case '^':
                Cut(row + i, kBassChannel);
                break;
            default:
                break;
            }
        }
    }

    // The chord's tones climbing over `count` rows, a new note every `step` rows.
    void Arpeggio(int channel, uint8_t instrument, int row, int count, int step, const Chord& chord,
                  int octaves, int volume) {
        std::vector<int> tones;
        for (int octave = 0; octave < octaves; ++octave) {
            for (const char* name : chord.pad) {
                tones.push_back(Semitones(name) + 12 * octave + 12);
            }
        }
        for (int i = 0; i * step < count; ++i) {
            Note(row + i * step, channel, tones[i % tones.size()], instrument, volume);
        }
    }

    // A sync note: steers the scenes through the volume bar, makes no sound.
    void Sync(int row, int volume) { Note(row, kSyncChannel, "C-4", kSync, volume); }

  private:
    s3m::Pattern& pattern_;
};

// The hit where a zoomed half flashes (row 33 of orders 0 and 1) and the other big
// downbeats: kick, boom and cymbal together.
void Hit(PatternWriter& p, int row, int loudness) {
    p.Note(row, kKickChannel, "C-4", kKick, 64);
    p.Note(row, kEffectChannel, "C-4", kImpact, loudness);
    p.Note(row, kCymbalChannel, "C-4", kCrash, loudness * 3 / 4);
}

// The groove of the title and of the drop: four on the floor, claps on two and four.
void GrooveDrums(PatternWriter& p, int from, int count, int loudness) {
    p.Steps(kKickChannel, kKick, from, count, "x...x...x...x...", loudness);
    p.Steps(kSnareChannel, kClap, from, count, "....x.......x...", loudness * 3 / 4);
    p.Steps(kHatChannel, kClosedHat, from, count, "g.x.g.x.g.x.g.xg", loudness * 2 / 3);
}

// Orders 0 and 1: a climbing arpeggio, one note a row as the picture grows, over a
// swelling pad and a riser; the hit at row 33; the echo after it.
void ZoomBuild(s3m::Pattern& pattern, const Chord& climb, const Chord& hitChord, bool second) {
    PatternWriter p(pattern);
    p.Note(0, kEffectChannel, "C-4", kRiser, 36);
    // The arpeggio climbs a chord tone every eighth row and gets louder row by row.
    std::vector<int> tones;
    for (int octave = 0; octave < 3; ++octave) {
        for (const char* name : climb.pad) {
            tones.push_back(Semitones(name) - 12 + 12 * octave);
        }
    }
    for (int row = 0; row <= 32; ++row) {
        p.Note(row, kArpChannel, tones[row / 8 + row % 4], kPluck, 18 + row * 3 / 4);
    }
    p.PadChord(0, climb, kWarmPad, 8);
    p.PadRamp(1, 32, 9, 26);
    if (second) {
        // A heartbeat that quickens, and a roll into the hit.
        for (int row = 0; row < 32; row += 4) {
            p.Note(row, kKickChannel, "C-4", kKick, 30 + row / 2);
        }
        for (int row = 24; row <= 31; ++row) {
            p.Note(row, kSnareChannel, "C-4", kSnare, 12 + (row - 24) * 3);
        }
        // A breath before the hit: the riser stops a row early.
        p.Cut(32, kEffectChannel);
    } else {
        p.Note(0, kKickChannel, "C-4", kKick, 34);
        p.Note(16, kKickChannel, "C-4", kKick, 34);
    }

    Hit(p, 33, second ? 60 : 52);
    if (second) {
        p.Note(33, kSnareChannel, "C-4", kClap, 60);
    }
    p.Note(33, kBassChannel, hitChord.root, kBass, 52);
    p.PadChord(33, hitChord, kWarmPad, 36);
    p.PadRamp(34, 63, 34, second ? 26 : 12);
    // The echo of the climb, falling.
    p.Line(kArpChannel, kPluck, 36,
           "E-5:30 . . C-5:26 . . A-4:22 . . E-4:18 . . . . . . "
           "E-5:20 . . C-5:17 . . A-4:14 . . E-4:12",
           -1, second ? -2 : 0);
    if (second) {
        // The groove's bass and hats step in and a roll leads into the title.
        p.Cut(40, kBassChannel);
        p.BassBar(48, hitChord, "R^O^R^O^R^O^RRO^", kBass, 40);
        p.Steps(kHatChannel, kClosedHat, 34, 30, "g.o.", 30);
        p.Steps(kKickChannel, kKick, 48, 8, "x...", 52);
        for (int row = 56; row <= 63; ++row) {
            p.Note(row, kSnareChannel, "C-4", kSnare, 20 + (row - 56) * 4);
        }
    } else {
        p.Ramp(kBassChannel, 34, 44, 50, 0);
        p.Steps(kHatChannel, kClosedHat, 48, 16, "o.g.", 30);
    }
}

void TitleGroove(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    const Chord bars[4] = {kAm, kF, kC, kG};
    p.Note(0, kCymbalChannel, "C-4", kCrash, 40);
    GrooveDrums(p, 0, 64, 58);
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 16;
        p.BassBar(row, bars[bar], "R^O^R^O^R^O^RRO^", kBass, 46);
        p.PadChord(row, bars[bar], kWarmPad, 26);
        p.Arpeggio(kArpChannel, kPluck, row, 16, 2, bars[bar], 2, 18);
        if (bar % 2 == 1) {
            p.Note(row + 14, kCymbalChannel, "C-4", kOpenHat, 24);
        }
    }
    // A word beat every four rows: sixteen words. The first is delayed by two ticks: the
    // scene starts a few frames into the order and must not miss it.
    for (int row = 0; row < 64; row += 4) {
        p.Sync(row, 31);
    }
    p.Effect(0, kSyncChannel, 'S', 0xD2);
}

// The hook of the lead, one bar a line over A minor, F, C and G.
constexpr const char* kHook[4] = {
    "E-5 . . . . . C-5 . D-5 . E-5 . . . A-4 .",
    "C-5 . . . . . A-4 . C-5 . F-5 . E-5 . C-5 .",
    "E-5 . . . . . G-5 . E-5 . D-5 . C-5 . . .",
    "D-5 . . . B-4 . . . G-4 . . . D-5 . B-4 .",
};
constexpr const char* kHookHigh[4] = {
    "A-5 . . . G-5 . E-5 . . . D-5 . E-5 . C-5 .",
    "C-5 . . . A-4 . C-5 . F-5 . . . E-5 . F-5 .",
    "G-5 . . . E-5 . C-5 . G-5 . A-5 . G-5 . E-5 .",
    "D-5 . . . . . B-4 . D-5 . G-5 . . . ^^ .",
};

void GreetingsGroove(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    const Chord bars[3] = {kAm, kF, kC};
    // Eleven quick word beats (rows 0 to 20) finish the greetings, with a roll of snares
    // under them; then the page stands while the groove goes on; row 48 ends the scene.
    p.Steps(kKickChannel, kKick, 0, 48, "x...x...x...x...", 58);
    p.Steps(kHatChannel, kClosedHat, 0, 48, "g.x.g.x.g.x.g.xg", 38);
    for (int row = 0; row <= 20; row += 2) {
        p.Sync(row, 31);
        const bool clap = row % 8 == 4;
        p.Note(row, kSnareChannel, "C-4", clap ? kClap : kSnare, clap ? 44 : 20 + row);
    }
    p.Steps(kSnareChannel, kClap, 22, 26, "..x.......x.....", 44);
    for (int bar = 0; bar < 3; ++bar) {
        const int row = bar * 16;
        p.BassBar(row, bars[bar], "R^O^R^O^R^O^RRO^", kBass, 46);
        p.PadChord(row, bars[bar], kWarmPad, 26);
        p.Arpeggio(kArpChannel, kPluck, row, 16, 2, bars[bar], 2, 18);
    }
    p.Line(kLeadChannel, kLead, 16, kHook[1], 36);
    p.Line(kLeadChannel, kLead, 32, kHook[2], 36);
    p.Cut(47, kLeadChannel);

    // Row 48: the last beat, a hit on G; the screen flashes white on the next row and the
    // breakdown begins.
    p.Sync(48, 31);
    Hit(p, 48, 56);
    p.Note(48, kBassChannel, "G-1", kBass, 50);
    p.Ramp(kBassChannel, 49, 60, 46, 0);
    p.PadChord(48, kG, kWarmPad, 36);
    p.PadRamp(49, 63, 34, 20);
    p.Line(kArpChannel, kBell, 50, "D-5:30 . . . B-4:24 . . . G-4:20 . . . D-4:16", -1);
}

// Orders 4 and 5: the breakdown under the flight, short patterns so the flight is cut.
void BreakdownA(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    p.PadChord(0, kDm, kWarmPad, 17);
    p.PadChord(16, kBb, kWarmPad, 17);
    p.Note(0, kBassChannel, kDm.root, kSubBass, 24);
    p.Note(16, kBassChannel, kBb.root, kSubBass, 24);
    p.Steps(kHatChannel, kClosedHat, 0, 32, "..o.", 30);
    p.Line(kArpChannel, kBell, 0,
           "A-5 . . . . . F-5 . . . E-5 . . . D-5 . "
           "F-5 . . . . . D-5 . . . A#4 . . . A-4 .",
           32);
    p.Line(kLeadChannel, kLead, 8, "D-4 . . . . . . . . . . . . . . . F-4 . . . . . . ^^", 18);
    p.Effect(31, kCymbalChannel, 'C', 0x00); // break: 32 rows
}

void BreakdownB(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    p.PadChord(0, kC, kWarmPad, 17);
    p.PadChord(8, kE, kWarmPad, 17);
    p.Note(0, kBassChannel, kC.root, kSubBass, 24);
    p.Note(8, kBassChannel, kE.root, kSubBass, 24);
    p.Steps(kHatChannel, kClosedHat, 0, 16, "..o.", 30);
    p.Line(kArpChannel, kBell, 0, "G-5 . . E-5 . . C-5 . B-4 . . G#4 . . E-4 .", 30);
    p.Effect(15, kCymbalChannel, 'C', 0x00); // break: 16 rows
}

// Order 6: the flight dims to black row by row; the music sinks with it, then a riser and
// a roll climb out of the dark into the strong beats.
void Darkening(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    const Chord bars[4] = {kDmLow, kBbLow, kGmLow, kELow};
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 16;
        p.PadChord(row, bars[bar], kDarkPad, 22 - bar * 3);
        p.Note(row, kBassChannel, bars[bar].root, kSubBass, 30 - bar * 3);
        p.Note(row, kKickChannel, "C-4", kKick, 34);
        p.Note(row + 3, kKickChannel, "C-4", kKick, 20);
    }
    p.PadRamp(1, 15, 22, 19);
    p.PadRamp(17, 31, 19, 16);
    p.PadRamp(33, 47, 16, 13);
    p.Line(kArpChannel, kBell, 0, "A-4:22 . . . . . . . . . . . F-4:18", -1);
    p.Line(kArpChannel, kBell, 32, "D-4:16 . . . . . . . . . . . A#3:14", -1);
    p.Note(31, kEffectChannel, "C-4", kRiser, 40);
    for (int row = 48; row < 64; row += row < 56 ? 2 : 1) {
        p.Note(row, kSnareChannel, "C-4", kSnare, 16 + (row - 48) * 2);
    }
    p.Steps(kHatChannel, kClosedHat, 48, 16, "o.g.", 34);
}

// Order 7: a strong beat every four rows up to row 48 (a word at a random place on each),
// then the build to the drop while the bump-mapped object fades in.
void StrongBeats(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    // The first strong beat is delayed by a tick, so the scene, which starts a frame or
    // two into the order, still sees its bar at 63.
    p.Effect(0, kSyncChannel, 'S', 0xD1);
    for (int row = 0; row <= 48; row += 4) {
        p.Sync(row, 64);
        p.Note(row, kKickChannel, "C-4", kKick, 64);
        p.Note(row, kBassChannel, row < 32 ? "A-1" : "E-1", kBass, 50);
        p.Cut(row + 2, kBassChannel);
    }
    p.Steps(kSnareChannel, kClap, 0, 48, "........x.......", 42);
    p.Steps(kHatChannel, kClosedHat, 0, 48, "g.x.g.x.g.x.g.xg", 38);
    p.PadChord(0, kAm, kDarkPad, 28);
    p.PadChord(32, kE, kDarkPad, 30);
    p.Line(kArpChannel, kPluck, 0,
           "A-5:24 . E-5:16 . A-5:24 . E-5:16 . C-6:24 . E-5:16 . B-5:24 . E-5:16 . "
           "A-5:24 . E-5:16 . A-5:24 . E-5:16 . C-6:24 . E-5:16 . B-5:24 . E-5:16 . "
           "G#5:24 . E-5:16 . G#5:24 . E-5:16 . B-5:24 . E-5:16 . D-6:24 . E-5:16",
           -1);

    // Row 49: the fade-in of the object begins; the drop is being wound up.
    p.Note(49, kKickChannel, "C-4", kImpact, 54);
    p.Note(49, kCymbalChannel, "C-4", kCrash, 40);
    p.Note(49, kBassChannel, "F-1", kBass, 44);
    p.PadChord(49, kF, kWarmPad, 20);
    p.PadRamp(50, 63, 22, 36);
    p.Note(31, kEffectChannel, "C-4", kRiser, 44);
    for (int row = 52; row < 64; ++row) {
        p.Note(row, kSnareChannel, "C-4", kSnare, 18 + (row - 52) * 3);
    }
    p.Line(kLeadChannel, kLead, 49, "E-4 . F-4 . G-4 . A-4 . B-4 . C-5 . D-5 . E-5", 30);
}

// Orders 8 and 9: the drop, full band under the turning object.
void Drop(s3m::Pattern& pattern, bool second) {
    PatternWriter p(pattern);
    const Chord bars[4] = {kAm, kF, kC, kG};
    p.Note(0, kCymbalChannel, "C-4", kCrash, 46);
    GrooveDrums(p, 0, 64, 62);
    p.Steps(kCymbalChannel, kOpenHat, 2, 62, "....x...", 20);
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 16;
        p.BassBar(row, bars[bar], "R^O^RO^OR^O^RO^O", kBass, 52);
        p.PadChord(row, bars[bar], kWarmPad, 19);
        p.Arpeggio(kArpChannel, kPluck, row, 16, 1, bars[bar], 2, 18);
        p.Line(kLeadChannel, kLead, row, second ? kHookHigh[bar] : kHook[bar], 46);
    }
    if (second) {
        for (int row = 56; row < 64; ++row) {
            p.Note(row, kSnareChannel, "C-4", kSnare, 24 + (row - 56) * 4);
        }
    }
}

// Order 10: the object flies out; everything climbs.
void Rising(s3m::Pattern& pattern) {
    PatternWriter p(pattern);
    const Chord bars[4] = {kF, kG, kAm, kAm};
    p.Note(0, kCymbalChannel, "C-4", kCrash, 46);
    GrooveDrums(p, 0, 48, 62);
    p.Steps(kKickChannel, kKick, 48, 16, "x...", 62);
    for (int row = 48; row < 64; row += row < 56 ? 2 : 1) {
        p.Note(row, kSnareChannel, "C-4", kSnare, 24 + (row - 48) * 2);
    }
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 16;
        p.BassBar(row, bars[bar], "R^O^R^O^R^O^R^O^", kBass, 48);
        p.PadChord(row, bars[bar], kWarmPad, 24 + bar * 2);
        p.Arpeggio(kArpChannel, kPluck, row, 16, 2, bars[bar], 3, 18 + bar * 2);
    }
    p.Line(kLeadChannel, kLead, 0,
           "F-4 . . . A-4 . . . C-5 . . . F-5 . . . "
           "G-4 . . . B-4 . . . D-5 . . . G-5 . . . "
           "A-4 . . . C-5 . . . E-5 . . . A-5 . . . "
           "C-5 . . E-5 . . A-5 . . B-5 . . C-6 . . ^^",
           40);
    p.Note(31, kEffectChannel, "C-4", kRiser, 40);
}

// Orders 11 to 13: a half-time section for the mirror object; order 13 fades with it.
void Mirror(s3m::Pattern& pattern, int part) {
    PatternWriter p(pattern);
    const Chord bars[4] = {kDm, kAm, kBb, kC};
    const int drumRows = part == 2 ? 32 : 64;
    if (part == 0) {
        p.Note(0, kCymbalChannel, "C-4", kCrash, 44);
    }
    p.Steps(kKickChannel, kKick, 0, drumRows, "x.........x.....", 58);
    p.Steps(kSnareChannel, kSnare, 0, drumRows, "........x.......", 46);
    p.Steps(kHatChannel, kClosedHat, 0, 64, "x.g.x.g.x.g.x.g.", 34);
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 16;
        p.BassBar(row, bars[bar], "R.......R.O.R...", kBass, 40);
        p.PadChord(row, bars[bar], kWarmPad, 26);
    }
    p.Line(kArpChannel, kBell, 0,
           "A-5 . . . F-5 . . . D-5 . . . E-5 . F-5 . "
           "E-5 . . . . . C-5 . . . A-4 . . . . . "
           "D-5 . . . F-5 . . . A#5 . . . A-5 . F-5 . "
           "G-5 . . . . . E-5 . . . C-5 . D-5 . E-5 .",
           34);
    if (part >= 1) {
        p.Line(kLeadChannel, kLead, 0,
               "F-4 . . . . . . . E-4 . . . D-4 . . . "
               "E-4 . . . . . . . C-4 . . . E-4 . . . "
               "F-4 . . . . . . . D-4 . . . F-4 . . . "
               "G-4 . . . . . . . E-4 . . . G-4 . . ^^",
               30);
    }
    if (part == 2) {
        // Everything sinks row by row with the picture; the hats and pads stay longest.
        p.PadRamp(1, 63, 26, 6);
        p.Ramp(kArpChannel, 1, 63, 34, 10);
        p.Ramp(kLeadChannel, 1, 62, 30, 8);
        p.Ramp(kHatChannel, 32, 63, 20, 6);
        p.Cut(48, kBassChannel);
    }
}

// Orders 14 to 16: the closing page; soft and slow, fading out at the very end.
void Outro(s3m::Pattern& pattern, int part) {
    PatternWriter p(pattern);
    const Chord first[4] = {kAm, kF, kC, kG};
    const Chord second[4] = {kF, kG, kAm, kAm};
    const Chord* bars = part == 0 ? first : second;
    if (part < 2) {
        for (int bar = 0; bar < 4; ++bar) {
            const int row = bar * 16;
            p.PadChord(row, bars[bar], kWarmPad, 28);
            p.Note(row, kBassChannel, bars[bar].root, kSubBass, 28);
            p.Arpeggio(kArpChannel, kPluck, row, 16, 2, bars[bar], 2, 20);
            p.Note(row, kKickChannel, "C-4", kKick, 30);
        }
        p.Steps(kHatChannel, kClosedHat, 0, 64, "....g...", 30);
        if (part == 0) {
            p.Line(kLeadChannel, kBell, 0,
                   "E-5 . . . . . . . C-5 . . . . . . . "
                   "C-5 . . . . . . . A-4 . . . . . . . "
                   "E-5 . . . . . . . G-5 . . . . . . . "
                   "D-5 . . . . . . . B-4",
                   30);
        } else {
            p.Line(kLeadChannel, kLead, 0, kHook[1], 26);
            p.Line(kLeadChannel, kLead, 16, kHook[3], 26);
            p.Line(kLeadChannel, kLead, 32, kHook[0], 26);
            p.Line(kLeadChannel, kLead, 48, "A-4 . . . . . . . . . . . ^^", 26);
        }
    } else {
        // The last chord, ringing out to silence.
        p.PadChord(0, kAm, kWarmPad, 30);
        p.PadRamp(1, 63, 30, 0);
        p.Note(0, kBassChannel, "A-1", kSubBass, 30);
        p.Ramp(kBassChannel, 1, 48, 30, 0);
        p.Arpeggio(kArpChannel, kPluck, 0, 24, 2, kAm, 3, 22);
        p.Line(kLeadChannel, kBell, 0, "A-5:30 . . . . . . . . . . . . . . . E-5:22", -1);
        p.Note(32, kLeadChannel, "A-4", kBell, 16);
    }
}

// The lead sings: a gentle vibrato from the second row of every held note on.
void AddVibrato(s3m::Pattern& pattern) {
    int held = -1; // rows since the last note, -1 while silent
    for (int row = 0; row < s3m::kRowsPerPattern; ++row) {
        s3m::Cell& cell = pattern.At(row, kLeadChannel);
        if (cell.note == s3m::kNoteCut) {
            held = -1;
        } else if (cell.note != s3m::kNoNote) {
            held = cell.instrument == kLead ? 0 : -1; // a bell does not waver
        } else if (held >= 0) {
            ++held;
        }
        if (held >= 2 && cell.command == 0) {
            cell.command = 'H';
            cell.parameter = 0x42;
        }
    }
}

// A tracker echo: the lead's notes and cuts again `delay` rows later, softer, on the echo
// channel (within the pattern).
void AddEcho(s3m::Pattern& pattern, int delay, int percent) {
    for (int row = 0; row + delay < s3m::kRowsPerPattern; ++row) {
        const s3m::Cell& lead = pattern.At(row, kLeadChannel);
        if (lead.note == s3m::kNoNote) {
            continue;
        }
        s3m::Cell& echo = pattern.At(row + delay, kEchoChannel);
        echo.note = lead.note;
        echo.instrument = lead.instrument;
        if (lead.note != s3m::kNoteCut) {
            const int volume = lead.volume.value_or(kLeadDefaultVolume);
            echo.volume = static_cast<uint8_t>(volume * percent / 100);
        }
    }
}

s3m::Instrument ToInstrument(const SynthSample& sample) {
    s3m::Instrument instrument =
        s3m::Instrument::Pcm16(sample.name, sample.data, sample.volume, sample.middleCRate);
    instrument.loop = sample.looped;
    instrument.loopStart = sample.loopStart;
    instrument.loopEnd = sample.loopEnd;
    return instrument;
}

} // namespace

s3m::Module ComposeSong() {
    s3m::Module song;
    song.name = "vurider";
    song.initialSpeed = 6;
    song.initialTempo = 125;
    song.globalVolume = 64;
    song.channelCount = kSongChannelCount;
    song.pan = {7, 8, 10, 7, 3, 12, 5, 8, 8, 10, 7, 5, 11};

    const SynthSample samples[] = {
        MakeKick(), MakeSnare(),   MakeClap(),    MakeClosedHat(),   MakeOpenHat(), MakeCrash(),
        MakeBass(), MakeSubBass(), MakeWarmPad(), MakeDarkPad(),     MakeLead(),    MakePluck(),
        MakeBell(), MakeRiser(),   MakeImpact(),  MakeSyncSilence(),
    };
    for (const SynthSample& sample : samples) {
        song.instruments.push_back(ToInstrument(sample));
    }

    song.patterns.resize(17);
    ZoomBuild(song.patterns[0], kAm, kAm, false);
    ZoomBuild(song.patterns[1], kF, kG, true);
    TitleGroove(song.patterns[2]);
    GreetingsGroove(song.patterns[3]);
    BreakdownA(song.patterns[4]);
    BreakdownB(song.patterns[5]);
    Darkening(song.patterns[6]);
    StrongBeats(song.patterns[7]);
    Drop(song.patterns[8], false);
    Drop(song.patterns[9], true);
    Rising(song.patterns[10]);
    Mirror(song.patterns[11], 0);
    Mirror(song.patterns[12], 1);
    Mirror(song.patterns[13], 2);
    Outro(song.patterns[14], 0);
    Outro(song.patterns[15], 1);
    Outro(song.patterns[16], 2);
    for (s3m::Pattern& pattern : song.patterns) {
        AddVibrato(pattern);
        AddEcho(pattern, 3, 45);
    }
    for (int order = 0; order < 17; ++order) {
        song.orders.push_back(static_cast<uint8_t>(order));
    }
    return song;
}
