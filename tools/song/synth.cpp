// Instrument synthesis. Tonal instruments are sums of sines whose frequencies are whole
// numbers of cycles per loop of kLoopLength samples, read from one exact sine table, so a
// loop of kLoopLength (or of one period) joins seamlessly. Drums run oscillators and
// filters sample by sample. Every random value comes from one seeded generator.
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Tonal samples: one period of C-4 is 128 samples, so C-4 plays at 128 x 261.63 Hz.
constexpr uint32_t kPeriod = 128;
constexpr uint32_t kTonalRate = 33488;
// The loop of the chorused instruments: 256 periods; a voice detuned by one cycle per
// loop beats once a second.
constexpr uint32_t kLoopLength = 32768;
constexpr uint32_t kCyclesPerLoop = kLoopLength / kPeriod;
constexpr uint32_t kDrumRate = 44100;

// Sine by its power series on [0, pi/2]; the table is filled by symmetry from it, so it is
// the same on every machine (no library transcendental functions are involved).
double QuarterSine(double x) {
    double term = x;
    double sum = x;
    for (int n = 1; n < 14; ++n) {
        term *= -x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// e^x by squaring the series of a small argument.
double Exp(double x) {
    int halvings = 0;
    while (x > 0.5 || x < -0.5) {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 20; ++n) {
        term *= x / n;
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) {
        sum *= sum;
    }
    return sum;
}

// sin(2 pi i / kLoopLength) for i = 0 .. kLoopLength (one guard entry for interpolation).
const std::vector<double>& SineTable() {
    static const std::vector<double> table = [] {
        std::vector<double> t(kLoopLength + 1);
        constexpr uint32_t quarter = kLoopLength / 4;
        for (uint32_t i = 0; i <= quarter; ++i) {
            t[i] = QuarterSine(2.0 * kPi * static_cast<double>(i) / kLoopLength);
        }
        for (uint32_t i = quarter + 1; i < 2 * quarter; ++i) {
            t[i] = t[2 * quarter - i];
        }
        t[2 * quarter] = 0.0;
        for (uint32_t i = 2 * quarter + 1; i <= kLoopLength; ++i) {
            t[i] = -t[i - 2 * quarter];
        }
        t[kLoopLength] = 0.0;
        return t;
    }();
    return table;
}

// Sine of a whole-number phase on the loop grid: exact and periodic.
double GridSine(uint64_t phase) {
    return SineTable()[phase % kLoopLength];
}

// Sine of a phase in cycles, interpolated from the table (for swept oscillators).
double CycleSine(double cycles) {
    const double x = (cycles - std::floor(cycles)) * kLoopLength;
    const auto i = static_cast<uint32_t>(x);
    const double frac = x - i;
    const std::vector<double>& t = SineTable();
    return t[i] + (t[i + 1] - t[i]) * frac;
}

// The song's noise: xorshift32 with a fixed seed per instrument, values in [-1, 1).
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(static_cast<int32_t>(state_)) / 2147483648.0;
    }

  private:
    uint32_t state_;
};

// Chamberlin state-variable filter.
class StateVariableFilter {
  public:
    void Tune(double cutoff, double rate, double damping) {
        f_ = 2.0 * CycleSine(0.5 * std::min(cutoff / rate, 0.16));
        q_ = damping;
    }
    void Run(double in) {
        low_ += f_ * band_;
        high_ = in - low_ - q_ * band_;
        band_ += f_ * high_;
    }
    double Low() const { return low_; }
    double Band() const { return band_; }
    double High() const { return high_; }

  private:
    double f_ = 0.1;
    double q_ = 1.0;
    double low_ = 0.0;
    double band_ = 0.0;
    double high_ = 0.0;
};

// Scales to the given peak and rounds to 16 bits.
std::vector<int16_t> Quantise(const std::vector<double>& signal, double peak) {
    double maximum = 0.0;
    for (double v : signal) {
        maximum = std::max(maximum, std::fabs(v));
    }
    const double scale = maximum > 0.0 ? peak * 32767.0 / maximum : 0.0;
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const double v = std::floor(signal[i] * scale + 0.5);
        out[i] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
    }
    return out;
}

// A short linear fade at the end of a one-shot sample, so it stops without a click.
void FadeTail(std::vector<double>& signal, size_t length) {
    length = std::min(length, signal.size());
    for (size_t i = 0; i < length; ++i) {
        signal[signal.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(length);
    }
}

double Seconds(size_t n, uint32_t rate) {
    return static_cast<double>(n) / rate;
}

SynthSample OneShot(const char* name, std::vector<double> signal, uint32_t rate, uint8_t volume) {
    FadeTail(signal, rate / 200);
    SynthSample s;
    s.name = name;
    s.data = Quantise(signal, 0.95);
    s.middleCRate = rate;
    s.volume = volume;
    return s;
}

// A tonal sample: `attack` samples of sound whose harmonics may change, then a loop of
// `loop` samples where they stay fixed. The voice of harmonic content is given by
// `amplitude(voice, harmonic, time in seconds at C-4)`; each voice runs `cycles[voice]`
// cycles per kLoopLength samples.
SynthSample Tonal(const char* name, const std::vector<uint32_t>& cycles, int harmonics,
                  uint32_t attack, uint32_t loop,
                  const std::function<double(size_t, int, double)>& amplitude, uint8_t volume,
                  double peak = 0.95) {
    const uint32_t length = attack + loop;
    std::vector<double> signal(length, 0.0);
    std::vector<double> gains(harmonics + 1);
    for (size_t voice = 0; voice < cycles.size(); ++voice) {
        // Each voice starts at its own phase so the chorus does not begin in a spike.
        const uint64_t offset = (voice * 9973u) % kLoopLength;
        double lastTime = -1.0;
        for (uint32_t n = 0; n < length; ++n) {
            // Harmonic amplitudes are constant in the loop; refresh them every 32 samples
            // in the attack.
            const double time = Seconds(std::min(n, attack) & ~31u, kTonalRate);
            if (time != lastTime) {
                for (int k = 1; k <= harmonics; ++k) {
                    gains[k] = amplitude(voice, k, time);
                }
                lastTime = time;
            }
            double sum = 0.0;
            for (int k = 1; k <= harmonics; ++k) {
                if (gains[k] != 0.0) {
                    sum += gains[k] * GridSine(static_cast<uint64_t>(k) * cycles[voice] * n +
                                               offset * static_cast<uint64_t>(k));
                }
            }
            signal[n] += sum;
        }
    }
    SynthSample s;
    s.name = name;
    s.data = Quantise(signal, peak);
    s.looped = true;
    s.loopStart = attack;
    s.loopEnd = length;
    s.middleCRate = kTonalRate;
    s.volume = volume;
    return s;
}

// Two-pole low-pass response at harmonic k for a cutoff given in harmonics.
double LowPass(int k, double cutoff) {
    const double r = k / cutoff;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

// 808-style metal: six square waves at inharmonic frequencies.
double Metal(double t) {
    constexpr std::array<double, 6> frequencies = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double sum = 0.0;
    for (double f : frequencies) {
        sum += CycleSine(f * 1.9 * t) >= 0.0 ? 1.0 : -1.0;
    }
    return sum / 6.0;
}

std::vector<double> Hat(double decay, double seconds, uint32_t seed) {
    const auto length = static_cast<size_t>(seconds * kDrumRate);
    std::vector<double> signal(length);
    Noise noise(seed);
    StateVariableFilter filter;
    filter.Tune(7500.0, kDrumRate, 0.7);
    const double fall = Exp(-1.0 / (decay * kDrumRate));
    double envelope = 1.0;
    for (size_t n = 0; n < length; ++n) {
        const double t = Seconds(n, kDrumRate);
        filter.Run(0.6 * Metal(t) + 0.5 * noise.Next());
        const double x = 2.5 * filter.High() * envelope;
        signal[n] = x / (1.0 + std::fabs(x));
        envelope *= fall;
    }
    return signal;
}

} // namespace

SynthSample MakeKick() {
    const size_t length = kDrumRate * 45 / 100;
    std::vector<double> signal(length);
    Noise noise(0x4B1C4u);
    double phase = 0.0;
    double sweep = 1.0;
    double envelope = 1.0;
    double click = 1.0;
    const double sweepFall = Exp(-1.0 / (0.032 * kDrumRate));
    const double envelopeFall = Exp(-1.0 / (0.22 * kDrumRate));
    const double clickFall = Exp(-1.0 / (0.0025 * kDrumRate));
    for (size_t n = 0; n < length; ++n) {
        const double frequency = 46.0 + 120.0 * sweep;
        phase += frequency / kDrumRate;
        const double attack = std::min(1.0, static_cast<double>(n) / 40.0);
        double body = CycleSine(phase) * envelope * attack * 1.6;
        body = body / (1.0 + std::fabs(body)) * 1.6; // soft saturation
        signal[n] = body + 0.25 * noise.Next() * click;
        sweep *= sweepFall;
        envelope *= envelopeFall;
        click *= clickFall;
    }
    return OneShot("kick", signal, kDrumRate, 64);
}

SynthSample MakeSnare() {
    const size_t length = kDrumRate * 32 / 100;
    std::vector<double> signal(length);
    Noise noise(0x5A4E3u);
    StateVariableFilter filter;
    filter.Tune(1800.0, kDrumRate, 0.9);
    double tone = 1.0;
    double rattle = 1.0;
    const double toneFall = Exp(-1.0 / (0.045 * kDrumRate));
    const double rattleFall = Exp(-1.0 / (0.09 * kDrumRate));
    for (size_t n = 0; n < length; ++n) {
        const double t = Seconds(n, kDrumRate);
        const double body = 0.6 * CycleSine(183.0 * t) + 0.35 * CycleSine(331.0 * t);
        filter.Run(noise.Next());
        // Driven into a soft clip: a fuller, louder crack for its peak.
        const double x = 3.0 * (body * tone + (filter.High() + 0.4 * filter.Band()) * rattle * 0.9);
        signal[n] = x / (1.0 + std::fabs(x));
        tone *= toneFall;
        rattle *= rattleFall;
    }
    return OneShot("snare", signal, kDrumRate, 56);
}

SynthSample MakeClap() {
    const size_t length = kDrumRate * 38 / 100;
    std::vector<double> signal(length);
    Noise noise(0xC1A9u);
    StateVariableFilter filter;
    filter.Tune(1300.0, kDrumRate, 0.45);
    const double burstTau = 0.005;
    const double tailTau = 0.11;
    for (size_t n = 0; n < length; ++n) {
        const double t = Seconds(n, kDrumRate);
        double envelope = 0.0;
        for (int burst = 0; burst < 3; ++burst) {
            const double start = 0.011 * burst;
            if (t >= start && t < 0.034) {
                envelope = std::max(envelope, Exp(-(t - start) / burstTau));
            }
        }
        if (t >= 0.033) {
            envelope = std::max(envelope, 0.8 * Exp(-(t - 0.033) / tailTau));
        }
        filter.Run(noise.Next());
        const double x = 6.0 * filter.Band() * envelope;
        signal[n] = x / (1.0 + std::fabs(x));
    }
    return OneShot("clap", signal, kDrumRate, 52);
}

SynthSample MakeClosedHat() {
    return OneShot("closed hat", Hat(0.03, 0.12, 0x4A7C1u), kDrumRate, 40);
}

SynthSample MakeOpenHat() {
    return OneShot("open hat", Hat(0.22, 0.55, 0x4A70Eu), kDrumRate, 36);
}

SynthSample MakeCrash() {
    const size_t length = kDrumRate * 14 / 10;
    std::vector<double> signal(length);
    Noise noise(0xC4A5u);
    StateVariableFilter filter;
    filter.Tune(5200.0, kDrumRate, 0.8);
    double envelope = 1.0;
    const double fall = Exp(-1.0 / (0.45 * kDrumRate));
    for (size_t n = 0; n < length; ++n) {
        const double t = Seconds(n, kDrumRate);
        const double attack = std::min(1.0, static_cast<double>(n) / 60.0);
        filter.Run(0.7 * noise.Next() + 0.5 * Metal(t * 1.37));
        signal[n] = (filter.High() + 0.3 * filter.Band()) * envelope * attack;
        envelope *= fall;
    }
    return OneShot("crash", signal, kDrumRate, 40);
}

SynthSample MakeBass() {
    // A saw through a low-pass that closes in the attack; played two octaves down, so
    // the 0.24 s of the attack last about 0.06 s there.
    const uint32_t attack = 8192;
    const std::vector<uint32_t> cycles = {kCyclesPerLoop};
    return Tonal(
        "bass", cycles, 48, attack, 2048,
        [](size_t, int k, double t) {
            const double left = std::max(0.0, 1.0 - t / 0.24);
            const double cutoff = 5.0 + 22.0 * left * left * left;
            const double square = (k % 2 == 1) ? 0.35 : 0.0;
            return (1.0 / k + square / k) * LowPass(k, cutoff);
        },
        64);
}

SynthSample MakeSubBass() {
    const std::vector<uint32_t> cycles = {kCyclesPerLoop};
    return Tonal(
        "sub bass", cycles, 3, 256, 1024,
        [](size_t, int k, double) { return k == 1 ? 1.0 : (k == 2 ? 0.18 : 0.06); }, 64,
        0.55); // a pure tone carries far more power for its peak than the others
}

SynthSample MakeWarmPad() {
    // Three saws a cycle apart per loop, gently filtered; the attack swells in 0.3 s.
    const uint32_t attack = 10048;
    const std::vector<uint32_t> cycles = {kCyclesPerLoop - 1, kCyclesPerLoop, kCyclesPerLoop + 1};
    return Tonal(
        "warm pad", cycles, 24, attack, kLoopLength,
        [](size_t, int k, double t) {
            const double swell = std::min(1.0, t / 0.3);
            return swell * LowPass(k, 7.0) / k;
        },
        48);
}

SynthSample MakeDarkPad() {
    // Odd harmonics only, a hollow and darker tone, detuned wider.
    const uint32_t attack = 12032;
    const std::vector<uint32_t> cycles = {kCyclesPerLoop - 2, kCyclesPerLoop, kCyclesPerLoop + 1};
    return Tonal(
        "dark pad", cycles, 15, attack, kLoopLength,
        [](size_t, int k, double t) {
            const double swell = std::min(1.0, t / 0.36);
            return k % 2 == 1 ? swell * LowPass(k, 4.0) / k : 0.0;
        },
        48);
}

SynthSample MakeLead() {
    // A saw and a pulse voice a little apart: bright, with a short attack.
    const uint32_t attack = 512;
    const std::vector<uint32_t> cycles = {kCyclesPerLoop, kCyclesPerLoop + 2};
    return Tonal(
        "lead", cycles, 20, attack, kLoopLength,
        [](size_t voice, int k, double t) {
            const double swell = std::min(1.0, t / 0.012);
            const double shape = voice == 0 ? 1.0 / k : (k % 2 == 1 ? 1.0 / k : 0.0);
            return swell * shape * LowPass(k, 12.0);
        },
        44);
}

SynthSample MakePluck() {
    // Each harmonic dies away faster than the one below it, like a plucked string.
    const size_t length = 26752;
    std::vector<double> signal(length, 0.0);
    for (int k = 1; k <= 16; ++k) {
        const double fall = Exp(-(2.5 + 1.4 * k) / kTonalRate);
        double envelope = 1.0 / k;
        for (size_t n = 0; n < length; ++n) {
            signal[n] += envelope * GridSine(static_cast<uint64_t>(k) * kCyclesPerLoop * n);
            envelope *= fall;
        }
    }
    return OneShot("pluck", signal, kTonalRate, 48);
}

SynthSample MakeBell() {
    struct Partial {
        uint32_t cycles;
        double amplitude;
        double decay; // seconds
    };
    constexpr std::array<Partial, 5> partials = {{{kCyclesPerLoop, 1.0, 0.9},
                                                  {2 * kCyclesPerLoop, 0.45, 0.6},
                                                  {707, 0.35, 0.35},
                                                  {1042, 0.22, 0.22},
                                                  {1382, 0.15, 0.12}}};
    const size_t length = 50176;
    std::vector<double> signal(length, 0.0);
    for (const Partial& p : partials) {
        const double fall = Exp(-1.0 / (p.decay * kTonalRate));
        double envelope = p.amplitude;
        for (size_t n = 0; n < length; ++n) {
            signal[n] += envelope * GridSine(static_cast<uint64_t>(p.cycles) * n);
            envelope *= fall;
        }
    }
    return OneShot("bell", signal, kTonalRate, 44);
}

SynthSample MakeRiser() {
    // Noise through a band-pass that climbs from 300 Hz to 6 kHz while it swells:
    // 33 rows long at tempo 125 and speed 6.
    constexpr uint32_t rate = 16000;
    const size_t length = rate * 396 / 100;
    std::vector<double> signal(length);
    Noise noise(0x415Eu);
    StateVariableFilter filter;
    for (size_t n = 0; n < length; ++n) {
        const double x = static_cast<double>(n) / length;
        filter.Tune(300.0 * Exp(x * 3.0), rate, 0.35);
        filter.Run(noise.Next());
        signal[n] = filter.Band() * (0.05 + 0.95 * x * x);
    }
    return OneShot("riser", signal, rate, 40);
}

SynthSample MakeImpact() {
    // A deep boom with a burst of dark noise: the hits where the picture flashes.
    constexpr uint32_t rate = 22050;
    const size_t length = rate * 16 / 10;
    std::vector<double> signal(length);
    Noise noise(0x1A9Cu);
    StateVariableFilter filter;
    filter.Tune(900.0, rate, 0.8);
    double phase = 0.0;
    double sweep = 1.0;
    double envelope = 1.0;
    double burst = 1.0;
    const double sweepFall = Exp(-1.0 / (0.25 * rate));
    const double envelopeFall = Exp(-1.0 / (0.5 * rate));
    const double burstFall = Exp(-1.0 / (0.12 * rate));
    for (size_t n = 0; n < length; ++n) {
        phase += (32.0 + 40.0 * sweep) / rate;
        filter.Run(noise.Next());
        const double attack = std::min(1.0, static_cast<double>(n) / 30.0);
        signal[n] = attack * (CycleSine(phase) * envelope + 0.7 * filter.Low() * burst);
        sweep *= sweepFall;
        envelope *= envelopeFall;
        burst *= burstFall;
    }
    return OneShot("impact", signal, rate, 60);
}

SynthSample MakeSyncSilence() {
    // The sync channel's notes only steer the scenes: a silent loop keeps its voice alive
    // so its volume holds for the whole note.
    SynthSample s;
    s.name = "sync (silent)";
    s.data.assign(256, 0);
    s.looped = true;
    s.loopStart = 0;
    s.loopEnd = 256;
    s.middleCRate = 8363;
    s.volume = 64;
    return s;
}
