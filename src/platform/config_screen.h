// The sound kit's configuration screen: a small text-mode screen in the terminal on which
// the user picks the output device, the mixing rate and mono or stereo. Internal to the
// platform; the kit shows it when standard input and output are a terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/sound_kit.h"

// What the screen shows and where its cursor is; the keys change it.
struct ConfigScreenState {
    std::vector<std::string> deviceNames; // SDL's output devices
    SoundSettings settings;
    int line = 0; // 0 device, 1 mixing rate, 2 output mode
};

enum class ConfigKey { Up, Down, Left, Right, Enter, Escape, Other };
enum class ConfigResult { Going, Confirmed, Cancelled };

inline constexpr int kConfigLines = 3;
// The mixing rates offered.
inline constexpr int kConfigRates[] = {11025, 22050, 44100, 48000};

// Applies one key. Changes take effect at once, so a cancel keeps what was set so far.
ConfigResult ApplyConfigKey(ConfigScreenState& state, ConfigKey key);
// The text of each line's current value ("No sound", "44100 Hz", "Stereo").
std::string ConfigValueText(const ConfigScreenState& state, int line);

// Shows the screen in the terminal and lets the user choose; returns true if confirmed.
// The terminal is restored on every way out.
bool RunConfigScreen(SoundSettings& settings);
