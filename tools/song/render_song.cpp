// render_song IN.s3m [OUT.wav]: plays a song through the intro's own tick player at
// 44.1 kHz, once through its order list, and prints per order position its start, rows,
// length, peak and RMS (in dBFS); with OUT.wav it also writes the audio.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tick_player.h"

namespace {

constexpr int kRate = 44100;

// Accumulates one order position's tick audio; `samples` counts frames, and `lastRow` lets `rows`
// count each row once, however many ticks it lasts.
struct Section {
    int position = 0;
    int64_t startSample = 0;
    int64_t samples = 0;
    int rows = 0;
    int peak = 0;
    double sumSquares = 0.0;
    int lastRow = -1;
};

// Writes a 44-byte RIFF/WAVE header for 16-bit stereo PCM at kRate (block align 4, byte rate kRate
// * 4), then the interleaved samples, all little-endian.
void WriteWave(const std::string& path, const std::vector<int16_t>& audio) {
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    const auto u16 = [&out](uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<uint32_t>(audio.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size covers everything after these 8 bytes: the 36 header bytes left plus the data.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (int16_t v : audio) {
        u16(static_cast<uint16_t>(v));
    }
}

double Decibels(double level) {
    // Silence has no logarithm, so a zero level reports -999 instead of -infinity; 0.5 gives about
    // -6.0 dB.
    return level > 0.0 ? 20.0 * std::log10(level) : -999.0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render_song IN.s3m [OUT.wav]\n");
        return 2;
    }
    TickPlayer player;
    std::string error;
    if (!player.Load(argv[1], error) || !player.Start(kRate, true, error)) {
        std::fprintf(stderr, "render_song: %s\n", error.c_str());
        return 1;
    }
    std::vector<int16_t> audio;
    std::vector<Section> sections;
    int peak = 0;
    for (;;) {
        const PlayerInfo& info = player.RenderTick();
        // The player has wrapped past the end of the order list, so this tick is neither measured
        // nor written.
        if (info.loopCount > 0) {
            break;
        }
        // A new section opens on every change of position, so a position played again later gets
        // its own row.
        if (sections.empty() || sections.back().position != info.position) {
            sections.push_back({.position = info.position, .startSample = info.startSample});
        }
        Section& section = sections.back();
        if (info.row != section.lastRow) {
            section.lastRow = info.row;
            ++section.rows;
        }
        section.samples += info.sampleCount;
        for (int16_t v : player.TickAudio()) {
            // Widened to int first, so -32768 becomes 32768 and a full-scale peak reads 0 dBFS.
            const int magnitude = std::abs(static_cast<int>(v));
            section.peak = std::max(section.peak, magnitude);
            section.sumSquares += static_cast<double>(v) * v;
            peak = std::max(peak, magnitude);
        }
        if (argc == 3) {
            // `audio` only grows when a WAV was requested; the measuring above runs either way.
            const auto tick = player.TickAudio();
            audio.insert(audio.end(), tick.begin(), tick.end());
        }
    }
    std::printf("pos  start s  rows  length s  peak dBFS  RMS dBFS\n");
    int64_t total = 0;
    for (const Section& s : sections) {
        // Each frame holds a left and a right value, hence twice the frame count as the divisor of
        // the sum of squares.
        const double rms = std::sqrt(s.sumSquares / static_cast<double>(2 * s.samples));
        std::printf("%3d  %7.2f  %4d  %8.2f  %9.1f  %8.1f\n", s.position,
                    static_cast<double>(s.startSample) / kRate, s.rows,
                    static_cast<double>(s.samples) / kRate, Decibels(s.peak / 32768.0),
                    Decibels(rms / 32768.0));
        total += s.samples;
    }
    std::printf("length %.2f s, peak %d (%.1f dBFS)\n", static_cast<double>(total) / kRate, peak,
                Decibels(peak / 32768.0));
    if (argc == 3) {
        WriteWave(argv[2], audio);
    }
    return 0;
}
