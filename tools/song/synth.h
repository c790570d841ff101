// The song's instruments, synthesised in code: drums from noise and swept sines, tonal
// instruments by additive synthesis on an exact integer phase grid, so that every loop
// joins without a click. Only basic floating-point arithmetic and our own sine table and
// noise generator are used, so the same samples come out on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One synthesised sample, ready for the module: 16-bit signed mono.
struct SynthSample {
    std::string name; // up to 27 characters
    std::vector<int16_t> data;
    bool looped = false;
    uint32_t loopStart = 0;   // in samples
    uint32_t loopEnd = 0;     // one past the last looped sample
    uint32_t middleCRate = 0; // playback rate of note C-4, in Hz
    uint8_t volume = 64;      // default volume, 0 to 64
};

// Tonal samples play their written pitch at C-4 = 261.63 Hz; drums and effects play
// as recorded at C-4.
SynthSample MakeKick();
SynthSample MakeSnare();
SynthSample MakeClap();
SynthSample MakeClosedHat();
SynthSample MakeOpenHat();
SynthSample MakeCrash();
SynthSample MakeBass();
SynthSample MakeWarmPad();
SynthSample MakeDarkPad();
SynthSample MakeLead();
SynthSample MakePluck();
SynthSample MakeBell();
SynthSample MakeRiser();
SynthSample MakeImpact();
SynthSample MakeSubBass();
SynthSample MakeSyncSilence();
