// The configuration screen in the terminal: raw keys through termios, drawing with ANSI
// sequences on the terminal's alternate screen, so that the terminal looks as before
// once the choice is made.
#include "platform/config_screen.h"

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/sound_device.h"

namespace {

// The device choices in screen order: detect, SDL's devices, no sound.
int DeviceChoiceCount(const ConfigScreenState& state) {
    // Two choices are added to the listed devices, so with three devices the count is 5 and the
    // choices run from 0 to 4.
    return static_cast<int>(state.deviceNames.size()) + 2;
}

// Maps the stored device to its place on the screen. The silent device is the last choice, and a
// listed index d is choice d + 1. Any other value, such as an index past the current list, shows
// as choice 0 (detect).
int DeviceChoiceOf(const ConfigScreenState& state) {
    const int device = state.settings.device;
    if (device == kSilentDevice) {
        return DeviceChoiceCount(state) - 1;
    }
    if (device >= 0 && device < static_cast<int>(state.deviceNames.size())) {
        return device + 1;
    }
    return 0;
}

// This is the inverse of DeviceChoiceOf. With three devices, choice 0 gives auto-detect, choice 4
// gives silent and choice 2 gives device index 1.
int DeviceOfChoice(const ConfigScreenState& state, int choice) {
    if (choice == 0) {
        return kAutoDetectDevice;
    }
    if (choice == DeviceChoiceCount(state) - 1) {
        return kSilentDevice;
    }
    return choice - 1;
}

// A rate not in kConfigRates starts at index 2 (44100 Hz), so one step right from an unlisted rate
// gives 48000.
int RateChoiceOf(int rate) {
    const auto* found = std::find(std::begin(kConfigRates), std::end(kConfigRates), rate);
    return found == std::end(kConfigRates) ? 2 : static_cast<int>(found - std::begin(kConfigRates));
}

// Moves a line's value by one step, wrapping round.
void StepValue(ConfigScreenState& state, int step) {
    switch (state.line) {
    case 0: {
        const int count = DeviceChoiceCount(state);
        // Adding count before the modulo keeps the sum non-negative for a step of -1. From choice
        // 0 of 5, (0 - 1 + 5) % 5 = 4, the silent device.
        const int choice = (DeviceChoiceOf(state) + step + count) % count;
        state.settings.device = DeviceOfChoice(state, choice);
        break;
    }
    case 1: {
        const int count = static_cast<int>(std::size(kConfigRates));
        const int choice = (RateChoiceOf(state.settings.mixingRate) + step + count) % count;
        state.settings.mixingRate = kConfigRates[choice];
        break;
    }
    default:
        state.settings.stereo = !state.settings.stereo;
        break;
    }
}

// The terminal as it was, put back by the destructor whatever happens.
class RawTerminal {
  public:
    // If the modes cannot be read, for example when standard input is not a terminal, active_
    // stays false and nothing is written. RunConfigScreen then leaves before drawing.
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) {
            return;
        }
        termios raw = saved_;
        // Clearing ISIG makes Ctrl+C arrive as byte 3 for ReadKey rather than as a signal.
        // Clearing ICRNL keeps Enter as '\r', and clearing IXON lets Ctrl+S and Ctrl+Q through as
        // bytes.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        // With VMIN 1 and VTIME 0, a read returns as soon as one byte is there.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // TCSAFLUSH discards input typed before the switch. The escape sequences below are sent
        // even if this call failed.
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
        // Alternate screen, cursor hidden.
        Write("\x1b[?1049h\x1b[?25l");
    }
    // The screen and cursor are always put back. The saved modes are restored only if the
    // constructor changed them.
    ~RawTerminal() {
        Write("\x1b[0m\x1b[?25h\x1b[?1049l");
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    bool Active() const { return active_; }

    // Loops because write may take only part of the text. A result of zero or less drops the rest
    // without a report.
    static void Write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<size_t>(n);
        }
    }

  private:
    termios saved_{};
    bool active_ = false;
};

// One byte, or -1 if none comes within the timeout (milliseconds, -1 for ever).
int ReadByte(int timeout) {
    // A timeout (0) and a poll error (-1) both give -1, as does a read that returns no byte, such
    // as at the end of input.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, timeout) <= 0) {
        return -1;
    }
    unsigned char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

ConfigKey ReadKey() {
    // Waits without limit. The end of input or an error counts as Escape, so the screen closes
    // instead of waiting forever.
    const int byte = ReadByte(-1);
    switch (byte) {
    case -1:
    case 0x03: // Ctrl+C
    case 'q':
        return ConfigKey::Escape;
    case '\r':
    case '\n':
    case ' ':
        return ConfigKey::Enter;
    case '\t':
        return ConfigKey::Down;
    case 0x1b:
        break;
    default:
        return ConfigKey::Other;
    }
    // Esc alone, or the start of an arrow key's sequence (ESC [ A, or ESC O A).
    const int second = ReadByte(50);
    // Any byte other than '[' or 'O', or none within 50 ms, means Escape, and that byte is
    // consumed.
    if (second != '[' && second != 'O') {
        return ConfigKey::Escape;
    }
    // Other sequences, such as ESC [ 1 5 ~, give Other here. Their remaining bytes are later read
    // as separate Other keys.
    switch (ReadByte(50)) {
    case 'A':
        return ConfigKey::Up;
    case 'B':
        return ConfigKey::Down;
    case 'C':
        return ConfigKey::Right;
    case 'D':
        return ConfigKey::Left;
    default:
        return ConfigKey::Other;
    }
}

void Draw(const ConfigScreenState& state) {
    static constexpr const char* kLabels[kConfigLines] = {"Output device", "Mixing rate",
                                                          "Output mode"};
    // Homes the cursor and clears the screen, so each key redraws the whole screen from the top.
    std::string text = "\x1b[H\x1b[2J\r\n";
    text += "   \x1b[1mVURIDER\x1b[0m  sound setup\r\n";
    text += "   ----------------------------------------------------------\r\n\r\n";
    for (int line = 0; line < kConfigLines; ++line) {
        std::string label = kLabels[line];
        // Pads or cuts each label to 16 columns so the values line up.
        label.resize(16, ' ');
        const std::string value = "< " + ConfigValueText(state, line) + " >";
        text += "   " + label;
        // The selected line's value is shown in reverse video, and the attributes are reset after
        // it.
        text += line == state.line ? "\x1b[7m" + value + "\x1b[0m" : value;
        text += "\r\n\r\n";
    }
    text += "   ----------------------------------------------------------\r\n";
    text += "   Up/Down: line   Left/Right: change   Enter: start   Esc: keep as is\r\n";
    RawTerminal::Write(text);
}

} // namespace

ConfigResult ApplyConfigKey(ConfigScreenState& state, ConfigKey key) {
    switch (key) {
    case ConfigKey::Up:
        state.line = (state.line + kConfigLines - 1) % kConfigLines;
        break;
    case ConfigKey::Down:
        state.line = (state.line + 1) % kConfigLines;
        break;
    case ConfigKey::Left:
        StepValue(state, -1);
        break;
    case ConfigKey::Right:
        StepValue(state, 1);
        break;
    case ConfigKey::Enter:
        return ConfigResult::Confirmed;
    case ConfigKey::Escape:
        return ConfigResult::Cancelled;
    // Unrecognised keys change nothing and keep the loop running.
    case ConfigKey::Other:
        break;
    }
    return ConfigResult::Going;
}

std::string ConfigValueText(const ConfigScreenState& state, int line) {
    switch (line) {
    case 0: {
        const int device = state.settings.device;
        if (device == kSilentDevice) {
            return "No sound";
        }
        // Uses the same rule as DeviceChoiceOf, so an out-of-range index is shown as detection.
        if (device >= 0 && device < static_cast<int>(state.deviceNames.size())) {
            return state.deviceNames[static_cast<size_t>(device)];
        }
        return "Detect automatically";
    }
    case 1:
        return std::to_string(state.settings.mixingRate) + " Hz";
    default:
        return state.settings.stereo ? "Stereo" : "Mono";
    }
}

bool RunConfigScreen(SoundSettings& settings) {
    ConfigScreenState state;
    // The device list is read once, and its size fixes the device choices for the whole session.
    state.deviceNames = ListSoundDevices();
    state.settings = settings;
    ConfigResult result = ConfigResult::Going;
    {
        // The inner scope lets the destructor restore the terminal before the result is computed
        // and returned.
        const RawTerminal terminal;
        if (!terminal.Active()) {
            // Without raw mode the screen is skipped and true is returned, so the caller's
            // settings stand unchanged as if confirmed.
            return true;
        }
        while (result == ConfigResult::Going) {
            Draw(state);
            result = ApplyConfigKey(state, ReadKey());
            // The copy is made after every key, so the settings already hold each change when
            // Escape or Enter ends the loop.
            settings = state.settings;
        }
    }
    return result == ConfigResult::Confirmed;
}
