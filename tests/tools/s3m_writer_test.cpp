// The S3M writer: what it writes must load in libxmp with every field where it was put,
// and play in the order the order list gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <xmp.h>

#include "s3m/s3m_writer.h"

namespace {

// libxmp's effect codes for the S3M letters used here.
constexpr uint8_t kXmpSpeed = 0xa3;     // A
constexpr uint8_t kXmpJump = 0x0b;      // B
constexpr uint8_t kXmpBreak = 0x0d;     // C
constexpr uint8_t kXmpVolSlide = 0x0a;  // D
constexpr uint8_t kXmpTonePorta = 0x03; // G
constexpr uint8_t kXmpExtended = 0x0e;  // S
constexpr uint8_t kXmpTempo = 0xab;     // T
constexpr uint8_t kXmpGlobalVol = 0x10; // V
constexpr uint8_t kXmpNoteCut = 0x81;   // ^^
// In the cases below, the libxmp note for S3M octave o and semitone s is 12 × o + s + 13. So C-4
// is 48 + 13 = 61.
constexpr uint8_t kXmpMiddleC = 61;     // C-4

// Owns a libxmp context with a module loaded from bytes.
class LoadedModule {
  public:
    // The loader is given a local copy of the bytes. Module info is read only when loading
    // returned 0, so Mod() and Event() are valid only after a Result() of 0; every test asserts
    // this first.
    explicit LoadedModule(const std::vector<uint8_t>& bytes) : context_(xmp_create_context()) {
        std::vector<uint8_t> copy = bytes;
        result_ =
            xmp_load_module_from_memory(context_, copy.data(), static_cast<long>(copy.size()));
        if (result_ == 0) {
            xmp_get_module_info(context_, &info_);
        }
    }
    // Cleanup runs in the reverse order of setup. Each step is guarded, so a failed load or a
    // player that never started is not torn down.
    ~LoadedModule() {
        if (playing_) {
            xmp_end_player(context_);
        }
        if (result_ == 0) {
            xmp_release_module(context_);
        }
        xmp_free_context(context_);
    }
    // Copies are deleted because the object owns the context, and a copy would free it twice.
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    int Result() const { return result_; }
    const xmp_module& Mod() const { return *info_.mod; }
    // This looks up the track that the pattern assigns to the channel, then that track's row.
    // Nothing checks bounds, so the row and channel must exist in the pattern.
    const xmp_event& Event(int pattern, int row, int channel) const {
        const int track = Mod().xxp[pattern]->index[channel];
        return Mod().xxt[track]->event[row];
    }
    void Start() {
        // The player runs at 44100 Hz with flags 0. If ASSERT_EQ fails it returns early, leaving
        // playing_ false so the destructor skips xmp_end_player.
        ASSERT_EQ(xmp_start_player(context_, 44100, 0), 0);
        playing_ = true;
    }
    xmp_frame_info PlayTick() {
        // One call plays one player tick. The returned info carries that tick's position, speed,
        // tempo, loop count and audio buffer.
        xmp_play_frame(context_);
        xmp_frame_info frame{};
        xmp_get_frame_info(context_, &frame);
        return frame;
    }

  private:
    xmp_context context_;
    xmp_module_info info_{};
    // Stays −1 until a load succeeds, which keeps the destructor from releasing a module that was
    // never loaded.
    int result_ = -1;
    bool playing_ = false;
};

// Ten channels, two instruments, three patterns and an order list with both markers.
s3m::Module RichModule() {
    s3m::Module module;
    module.name = "writer round trip";
    module.initialSpeed = 3;
    module.initialTempo = 150;
    module.channelCount = 10;
    // Pan 15 of the 0–15 range must come back from libxmp as 15 × 16 = 0xF0.
    module.pan[9] = 15;
    // The wave has 4000 samples. Setting indices 1 and 2 to the 16-bit extremes checks that they
    // survive unclipped.
    std::vector<int16_t> wave = s3m::SquareWave16(32, 4000);
    wave[1] = -32768;
    wave[2] = 32767;
    // This sets volume 48 and a C4 speed of 16726. LoopAll is expected to loop the whole sample, 0
    // to 4000.
    module.instruments.push_back(s3m::Instrument::Pcm16("lead", wave, 48, 16726).LoopAll());
    // Five signed 8-bit values, including both extremes, with no loop.
    module.instruments.push_back(s3m::Instrument::Pcm8("click", {0, 127, -128, 5, -5}, 20));

    s3m::Pattern& first = module.patterns.emplace_back();
    first.At(0, 0) = {.note = s3m::NoteByName("C-4"), .instrument = 1, .volume = 40};
    // Tempo parameter 0x90 is 144. Note(5, 9) is octave 5, semitone 9.
    first.At(0, 7) = {.note = s3m::Note(5, 9), .instrument = 2, .command = 'T', .parameter = 0x90};
    // An explicit volume 0 with nothing else must still be written. libxmp reports it as vol 1,
    // because its volume field holds volume + 1 and 0 means none.
    first.At(0, 9) = {.volume = 0};
    first.At(1, 0) = {.note = s3m::NoteByName("G-4"), .command = 'G', .parameter = 0x20};
    first.At(2, 0) = {.command = 'D', .parameter = 0x04};
    first.At(3, 0) = {.note = s3m::kNoteCut};
    first.At(4, 7) = {
        .note = s3m::NoteByName("C#3"), .instrument = 1, .command = 'S', .parameter = 0xD3};
    first.At(5, 7) = {.command = 'S', .parameter = 0xC2};
    first.At(6, 1) = {.command = 'V', .parameter = 0x20};
    first.At(7, 1) = {.command = 'A', .parameter = 0x04};
    first.At(8, 2) = {.instrument = 2};
    // The pattern break at row 9 ends pattern 0 after its tenth row.
    first.At(9, 3) = {.command = 'C', .parameter = 0x00};

    s3m::Pattern& second = module.patterns.emplace_back();
    second.At(1, 0) = {.command = 'C', .parameter = 0x00};
    module.patterns.emplace_back(); // never played: stays empty
    // Order 1 is a skip marker and order 3 an end marker, so pattern 2 at order 4 is never
    // reached.
    module.orders = {0, s3m::kOrderSkip, 1, s3m::kOrderEnd, 2};
    return module;
}

TEST(S3mWriter, LoadsInLibxmpWithTheHeaderChannelsAndOrders) {
    LoadedModule loaded(s3m::WriteModule(RichModule()));
    ASSERT_EQ(loaded.Result(), 0);
    const xmp_module& mod = loaded.Mod();
    EXPECT_STREQ(mod.name, "writer round trip");
    EXPECT_EQ(mod.spd, 3);
    EXPECT_EQ(mod.bpm, 150);
    EXPECT_EQ(mod.chn, 10);
    // Five orders are padded to an even six with an end marker.
    ASSERT_EQ(mod.len, 6);
    const int expectedOrders[] = {0, 0xFE, 1, 0xFF, 2, 0xFF};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mod.xxo[i], expectedOrders[i]) << "order " << i;
    }
    EXPECT_EQ(mod.pat, 3);
    // Channels without a set pan are expected at 0x30 and 0xC0 for channels 0 and 1.
    EXPECT_EQ(mod.xxc[0].pan, 0x30);
    EXPECT_EQ(mod.xxc[1].pan, 0xC0);
    EXPECT_EQ(mod.xxc[9].pan, 0xF0);
}

TEST(S3mWriter, WritesInstrumentsAs16And8BitSamples) {
    const s3m::Module module = RichModule();
    LoadedModule loaded(s3m::WriteModule(module));
    ASSERT_EQ(loaded.Result(), 0);
    const xmp_module& mod = loaded.Mod();
    ASSERT_EQ(mod.ins, 2);

    const xmp_sample& lead = mod.xxs[0];
    EXPECT_STREQ(mod.xxi[0].name, "lead");
    EXPECT_EQ(mod.xxi[0].sub[0].vol, 48);
    EXPECT_EQ(lead.len, 4000);
    EXPECT_TRUE(lead.flg & XMP_SAMPLE_16BIT);
    EXPECT_TRUE(lead.flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(lead.lps, 0);
    EXPECT_EQ(lead.lpe, 4000);
    // The sample data is read as signed 16-bit values, and the first 40 are compared, which covers
    // the two extremes at indices 1 and 2.
    const auto* pcm16 = reinterpret_cast<const int16_t*>(lead.data);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(pcm16[i], module.instruments[0].pcm16[i]) << "sample " << i;
    }
    // C4 speed 16726 is one octave above 8363.
    EXPECT_EQ(mod.xxi[0].sub[0].xpo, 12);

    const xmp_sample& click = mod.xxs[1];
    EXPECT_EQ(mod.xxi[1].sub[0].vol, 20);
    EXPECT_EQ(click.len, 5);
    EXPECT_FALSE(click.flg & XMP_SAMPLE_16BIT);
    EXPECT_FALSE(click.flg & XMP_SAMPLE_LOOP);
    const auto* pcm8 = reinterpret_cast<const int8_t*>(click.data);
    const int8_t expected8[] = {0, 127, -128, 5, -5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pcm8[i], expected8[i]) << "sample " << i;
    }
}

TEST(S3mWriter, PacksEveryCellField) {
    LoadedModule loaded(s3m::WriteModule(RichModule()));
    ASSERT_EQ(loaded.Result(), 0);
    // volumePlusOne is libxmp's vol field: a written volume of 40 reads back as 41, and 0 means no
    // volume.
    struct Case {
        const char* what;
        int row, channel;
        uint8_t note, instrument, volumePlusOne, effect, parameter;
    };
    const Case cases[] = {
        {"note, instrument, volume", 0, 0, kXmpMiddleC, 1, 41, 0, 0},
        {"note and tempo", 0, 7, 12 * 5 + 9 + 13, 2, 0, kXmpTempo, 0x90},
        {"volume 0 alone", 0, 9, 0, 0, 1, 0, 0},
        {"tone portamento without instrument", 1, 0, kXmpMiddleC + 7, 0, 0, kXmpTonePorta, 0x20},
        {"volume slide", 2, 0, 0, 0, 0, kXmpVolSlide, 0x04},
        {"note cut", 3, 0, kXmpNoteCut, 0, 0, 0, 0},
        {"note delay", 4, 7, 12 * 3 + 1 + 13, 1, 0, kXmpExtended, 0xD3},
        {"cut command", 5, 7, 0, 0, 0, kXmpExtended, 0xC2},
        {"global volume", 6, 1, 0, 0, 0, kXmpGlobalVol, 0x20},
        {"speed", 7, 1, 0, 0, 0, kXmpSpeed, 0x04},
        {"instrument without note", 8, 2, 0, 2, 0, 0, 0},
        {"pattern break", 9, 3, 0, 0, 0, kXmpBreak, 0x00},
        {"empty cell", 10, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Every case reads from pattern 0. Row 10 was never set and must decode as all zeros.
        const xmp_event& event = loaded.Event(0, c.row, c.channel);
        EXPECT_EQ(event.note, c.note) << c.what;
        EXPECT_EQ(event.ins, c.instrument) << c.what;
        EXPECT_EQ(event.vol, c.volumePlusOne) << c.what;
        EXPECT_EQ(event.fxt, c.effect) << c.what;
        EXPECT_EQ(event.fxp, c.parameter) << c.what;
    }
}

TEST(S3mWriter, PlaysThroughTheOrderListAndLoops) {
    LoadedModule loaded(s3m::WriteModule(RichModule()));
    ASSERT_EQ(loaded.Result(), 0);
    loaded.Start();
    bool heardSound = false;
    std::vector<int> positions;
    int lastLoop = 0;
    // The loop stops once libxmp reports the first loop, or after 400 ticks. A position is
    // recorded only when it changes, so the result lists the orders in playing order.
    for (int tick = 0; tick < 400 && lastLoop == 0; ++tick) {
        const xmp_frame_info frame = loaded.PlayTick();
        if (positions.empty() || positions.back() != frame.pos) {
            positions.push_back(frame.pos);
        }
        if (tick == 0) {
            EXPECT_EQ(frame.speed, 3);
            // 0x90 is 144, and it already applies on tick 0, before the initial tempo of 150 is
            // ever heard.
            EXPECT_EQ(frame.bpm, 0x90); // row 0 sets tempo 144 on its first tick
        }
        const auto* samples = static_cast<const int16_t*>(frame.buffer);
        // buffer_size counts bytes, so halving it gives the number of 16-bit samples.
        for (int i = 0; i < frame.buffer_size / 2; ++i) {
            heardSound = heardSound || samples[i] != 0;
        }
        lastLoop = frame.loop_count;
    }
    EXPECT_TRUE(heardSound);
    EXPECT_EQ(lastLoop, 1);
    // The skip marker is passed over, the end marker restarts the song at position 0.
    const std::vector<int> expected = {0, 2, 0};
    EXPECT_EQ(positions, expected);
}

TEST(S3mWriter, JumpCommandLoopsBack) {
    // Pattern 0 breaks at row 0 and pattern 1 jumps to order 0 at row 0, so each order plays one
    // row. The 6 × 5 ticks are five rows of six ticks, and each frame 0 marks the start of a row.
    s3m::Module module;
    module.channelCount = 1;
    module.patterns.resize(2);
    module.patterns[0].At(0, 0) = {.command = 'C', .parameter = 0x00};
    module.patterns[1].At(0, 0) = {.command = 'B', .parameter = 0x00};
    module.orders = {0, 1};
    LoadedModule loaded(s3m::WriteModule(module));
    ASSERT_EQ(loaded.Result(), 0);
    EXPECT_EQ(loaded.Event(1, 0, 0).fxt, kXmpJump);
    loaded.Start();
    std::vector<int> positions;
    for (int tick = 0; tick < 6 * 5; ++tick) {
        const xmp_frame_info frame = loaded.PlayTick();
        if (frame.frame == 0) {
            positions.push_back(frame.pos);
        }
    }
    const std::vector<int> expected = {0, 1, 0, 1, 0};
    EXPECT_EQ(positions, expected);
}

TEST(S3mWriter, NoteNames) {
    struct Case {
        const char* name;
        uint8_t note;
    };
    // Note(octave, semitone). A name is a letter, then '-' or '#', then one octave digit; "^^" is
    // a note cut and "..." no note.
    const Case cases[] = {{"C-4", s3m::Note(4, 0)},  {"C#4", s3m::Note(4, 1)},
                          {"B-0", s3m::Note(0, 11)}, {"A-9", s3m::Note(9, 9)},
                          {"F#2", s3m::Note(2, 6)},  {"^^", s3m::kNoteCut},
                          {"...", s3m::kNoNote}};
    for (const Case& c : cases) {
        EXPECT_EQ(s3m::NoteByName(c.name), c.note) << c.name;
    }
    // E# and B# are not sharps of the scale and H is no note letter. The rest have a missing or
    // two-digit octave, a lower-case letter, or a wrong separator.
    for (const char* bad : {"E#4", "B#4", "H-4", "C-", "c-4", "C-44", "C_4"}) {
        EXPECT_THROW(s3m::NoteByName(bad), std::invalid_argument) << bad;
    }
}

TEST(S3mWriter, RejectsWhatAnS3mCannotHold) {
    struct Case {
        const char* what;
        void (*spoil)(s3m::Module&);
    };
    const Case cases[] = {
        {"no channels", [](s3m::Module& m) { m.channelCount = 0; }},
        {"33 channels", [](s3m::Module& m) { m.channelCount = 33; }},
        {"no orders", [](s3m::Module& m) { m.orders.clear(); }},
        {"order names a missing pattern", [](s3m::Module& m) { m.orders.push_back(3); }},
        {"cell past the channel count",
         [](s3m::Module& m) { m.patterns[0].At(0, 10).command = 'A'; }},
        {"volume 65", [](s3m::Module& m) { m.patterns[0].At(0, 0).volume = 65; }},
        {"note byte 0x0C", [](s3m::Module& m) { m.patterns[0].At(0, 0).note = 0x0C; }},
        {"octave 10", [](s3m::Module& m) { m.patterns[0].At(0, 0).note = 0xA0; }},
        {"instrument 3 of 2", [](s3m::Module& m) { m.patterns[0].At(0, 0).instrument = 3; }},
        {"lower-case command", [](s3m::Module& m) { m.patterns[0].At(0, 0).command = 'a'; }},
        {"instrument volume 65", [](s3m::Module& m) { m.instruments[0].volume = 65; }},
        {"loop past the sample", [](s3m::Module& m) { m.instruments[0].loopEnd = 4001; }},
        {"pan 16", [](s3m::Module& m) { m.pan[0] = 16; }},
        {"beyond 1 MiB",
         [](s3m::Module& m) {
             // Three 300000-frame 16-bit samples come to 1,800,000 bytes, well above 1 MiB
             // (1,048,576).
             for (int i = 0; i < 3; ++i) {
                 m.instruments.push_back(
                     s3m::Instrument::Pcm16("big", std::vector<int16_t>(300000)));
             }
         }},
    };
    for (const Case& c : cases) {
        s3m::Module module = RichModule();
        c.spoil(module);
        EXPECT_THROW(s3m::WriteModule(module), std::invalid_argument) << c.what;
    }
}

TEST(S3mWriter, SavesTheSameBytesToAFile) {
    const s3m::Module module = RichModule();
    // The process id in the name keeps parallel test runs from sharing the file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("s3m_writer_test_" + std::to_string(::getpid()) + ".s3m");
    s3m::SaveModule(module, path.string());
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // The file is removed before the checks, so a failing expectation does not leave it behind.
    std::filesystem::remove(path);
    EXPECT_EQ(saved, s3m::WriteModule(module));
    EXPECT_EQ(saved.size() % 16, 0U);
    // A path in a directory that does not exist cannot be written and must raise runtime_error.
    EXPECT_THROW(s3m::SaveModule(module, "/nonexistent-dir/x.s3m"), std::runtime_error);
}

} // namespace
