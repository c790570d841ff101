// The frame hash writer: a frame sink and an audio sink. Runs of equal frames go to the
// file as they end; the audio rendered ahead of the frames is held back, so that what is
// hashed ends where the frames end, as audio.wav does.
#include "platform/frame_hashes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/frame_sink.h"
#include "platform/hash64.h"
#include "platform/program_end.h"
#include "platform/sound_device.h"
#include "platform/sound_kit.h"

namespace {

struct FrameHashState {
    bool active = false;
    std::string path;
    FILE* file = nullptr;
    uint32_t framesTaken = 0; // frames hashed so far
    // The run of equal frames not yet written.
    uint32_t runFirst = 0;
    uint32_t runLength = 0;
    uint64_t runHash = 0;
    // The audio: samples rendered beyond the frames so far wait here.
    int channels = 2;
    int rate = 44100;
    std::vector<int16_t> heldAudio;
    int64_t samplesHashed = 0;
    Hash64 audio;
    Hash64 second;             // the second being hashed
    int64_t secondSamples = 0; // samples of it so far
    std::vector<uint64_t> seconds;
};

// The hash writer of the running show.
FrameHashState& State() {
    static FrameHashState state;
    return state;
}

void WriteRun() {
    FrameHashState& s = State();
    if (s.runLength > 0) {
        std::fprintf(s.file, "%" PRIu32 " %" PRIu32 " %016" PRIx64 "\n", s.runFirst, s.runLength,
                     s.runHash);
    }
    s.runLength = 0;
}

// Adds samples to the whole audio's hash and to the hashes of the seconds they fall in.
void HashSamples(const int16_t* samples, size_t count) {
    FrameHashState& s = State();
    const int64_t perSecond = int64_t{s.rate} * s.channels;
    std::array<uint8_t, 4096> bytes{};
    while (count > 0) {
        const size_t room = static_cast<size_t>(perSecond - s.secondSamples);
        const size_t taken = std::min({count, room, bytes.size() / 2});
        for (size_t i = 0; i < taken; ++i) {
            const auto sample = static_cast<uint16_t>(samples != nullptr ? samples[i] : 0);
            bytes[2 * i] = static_cast<uint8_t>(sample);
            bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
        HashBytes(s.audio, bytes.data(), 2 * taken);
        HashBytes(s.second, bytes.data(), 2 * taken);
        s.samplesHashed += static_cast<int64_t>(taken);
        s.secondSamples += static_cast<int64_t>(taken);
        if (s.secondSamples == perSecond) {
            s.seconds.push_back(HashValue(s.second));
            s.second = Hash64{};
            s.secondSamples = 0;
        }
        if (samples != nullptr) {
            samples += taken;
        }
        count -= taken;
    }
}

// The audio that belongs to the frames taken so far.
int64_t AudioSamplesFor(uint32_t frames) {
    const FrameHashState& s = State();
    return int64_t{frames} * s.rate / 70 * s.channels;
}

// Hashes the held audio up to the given sample; what lies beyond stays held. At the end
// the audio is padded to the frames with silence, as the recording's is.
void HashAudioUpTo(int64_t sample, bool padWithSilence) {
    FrameHashState& s = State();
    if (sample <= s.samplesHashed) {
        return;
    }
    const auto wanted = static_cast<size_t>(sample - s.samplesHashed);
    const size_t fromHeld = std::min(wanted, s.heldAudio.size());
    HashSamples(s.heldAudio.data(), fromHeld);
    s.heldAudio.erase(s.heldAudio.begin(),
                      s.heldAudio.begin() + static_cast<std::ptrdiff_t>(fromHeld));
    if (fromHeld < wanted && padWithSilence) {
        HashSamples(nullptr, wanted - fromHeld);
    }
}

// The clock delivers every retrace's frame once, when it is complete; a run of equal
// frames is one of consecutive retraces, so after a seek a new run starts where the show
// landed.
void HashFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    FrameHashState& s = State();
    Hash64 frame;
    HashBytes(frame, pixels, kScreenBytes);
    HashBytes(frame, colours.data(), colours.size());
    const uint64_t hash = HashValue(frame);
    if (s.runLength > 0 && hash == s.runHash && retrace == s.runFirst + s.runLength) {
        ++s.runLength;
    } else {
        WriteRun();
        s.runFirst = retrace;
        s.runLength = 1;
        s.runHash = hash;
    }
    ++s.framesTaken;
    HashAudioUpTo(AudioSamplesFor(s.framesTaken), false);
}

void HoldAudio(const int16_t* samples, size_t count) {
    FrameHashState& s = State();
    s.heldAudio.insert(s.heldAudio.end(), samples, samples + count);
    HashAudioUpTo(AudioSamplesFor(s.framesTaken), false);
}

} // namespace

void StartFrameHashes(const std::string& path) {
    FrameHashState& s = State();
    s = FrameHashState{};
    s.path = path;
    s.file = std::fopen(path.c_str(), "w");
    if (s.file == nullptr) {
        FatalExit("intro: cannot create " + path + ": " + std::strerror(errno), 1);
    }
    std::fputs("# Frame and audio hashes of a headless run (intro --frame-hashes), XXH64 with "
               "seed 0 in hex.\n"
               "# \"first count hash\": count equal frames from retrace first on; a frame is its "
               "64,000 visible bytes\n"
               "# and the 768 bytes of the colour table. \"audio rate channels sample-frames "
               "hash\": the 16-bit\n"
               "# little-endian samples of the recording's audio.wav; \"second n hash\": each "
               "second of them.\n",
               s.file);
    s.channels = SoundCurrentSettings().stereo ? 2 : 1;
    s.rate = SoundCurrentSettings().mixingRate;
    // Far more than the audio that is ever ahead of the frames (one tick), and an hour.
    s.heldAudio.reserve(static_cast<size_t>(s.rate) * static_cast<size_t>(s.channels));
    s.seconds.reserve(3600);
    s.active = true;
    AddFrameSink(HashFrame);
    AddAudioSink(HoldAudio);
}

int FinishFrameHashes(int exitCode) {
    FrameHashState& s = State();
    if (!s.active) {
        return exitCode;
    }
    s.active = false;
    RemoveFrameSink(HashFrame);
    RemoveAudioSink(HoldAudio);
    HashAudioUpTo(AudioSamplesFor(s.framesTaken), true);
    WriteRun();
    if (s.secondSamples > 0) {
        s.seconds.push_back(HashValue(s.second));
    }
    std::fprintf(s.file, "audio %d %d %" PRId64 " %016" PRIx64 "\n", s.rate, s.channels,
                 s.samplesHashed / s.channels, HashValue(s.audio));
    for (size_t n = 0; n < s.seconds.size(); ++n) {
        std::fprintf(s.file, "second %zu %016" PRIx64 "\n", n, s.seconds[n]);
    }
    const bool written = std::ferror(s.file) == 0;
    const bool closed = std::fclose(s.file) == 0;
    s.file = nullptr;
    if (!written || !closed) {
        ConsoleLine("intro: cannot write " + s.path + ": " + std::strerror(errno));
        return exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}
