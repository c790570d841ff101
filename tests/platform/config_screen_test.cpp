// The configuration screen's keys: each sequence of keys ends with the settings it chose,
// and a cancel keeps what was set before it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/config_screen.h"

namespace {

using K = ConfigKey;

// One key sequence and what it must end with: the result of its last key and the device, mixing
// rate and stereo mode the state then holds.
struct Case {
    const char* name;
    std::vector<ConfigKey> keys;
    ConfigResult result;
    int device;
    int rate;
    bool stereo;
};

} // namespace

// The cases show how the keys work. Right and Left change the value on the current line and wrap
// at either end; for example, three Rights go from detect to device 0, to device 1, then to no
// sound. Down and Up move between the lines, and Up from the first line wraps to the mode line.
TEST(ConfigScreen, KeySequencesChooseTheSettings) {
    const Case cases[] = {
        {"enter at once keeps the defaults",
         {K::Enter},
         ConfigResult::Confirmed,
         kAutoDetectDevice,
         44100,
         true},
        {"right walks the devices in order",
         {K::Right, K::Enter},
         ConfigResult::Confirmed,
         0,
         44100,
         true},
        {"left from detect wraps to no sound",
         {K::Left, K::Enter},
         ConfigResult::Confirmed,
         kSilentDevice,
         44100,
         true},
        {"past the last device comes no sound",
         {K::Right, K::Right, K::Right, K::Enter},
         ConfigResult::Confirmed,
         kSilentDevice,
         44100,
         true},
        {"rate steps up and wraps",
         {K::Down, K::Right, K::Right, K::Enter},
         ConfigResult::Confirmed,
         kAutoDetectDevice,
         11025,
         true},
        {"rate steps down",
         {K::Down, K::Left, K::Enter},
         ConfigResult::Confirmed,
         kAutoDetectDevice,
         22050,
         true},
        {"up from the first line reaches the mode",
         {K::Up, K::Right, K::Enter},
         ConfigResult::Confirmed,
         kAutoDetectDevice,
         44100,
         false},
        {"escape keeps what was set before it",
         {K::Down, K::Down, K::Left, K::Escape},
         ConfigResult::Cancelled,
         kAutoDetectDevice,
         44100,
         false},
        {"other keys change nothing",
         {K::Other, K::Other, K::Escape},
         ConfigResult::Cancelled,
         kAutoDetectDevice,
         44100,
         true},
    };
    // Each case starts from a fresh default state with two device names, so device indices 0 and 1
    // exist and nothing carries over from the case before.
    for (const Case& c : cases) {
        ConfigScreenState state;
        state.deviceNames = {"Speakers", "Headphones"};
        ConfigResult result = ConfigResult::Going;
        for (const ConfigKey key : c.keys) {
            // Only the last key of a sequence may end the screen; a key that confirms or cancels
            // early fails here, before any further key is applied.
            ASSERT_EQ(result, ConfigResult::Going) << c.name;
            result = ApplyConfigKey(state, key);
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(state.settings.device, c.device) << c.name;
        EXPECT_EQ(state.settings.mixingRate, c.rate) << c.name;
        // In the escape case the mode is already Mono when Escape comes, and it stays Mono:
        // cancelling does not roll back changes made before it.
        EXPECT_EQ(state.settings.stereo, c.stereo) << c.name;
    }
}

// The second argument picks the line: 0 is the device, 1 the rate and 2 the mode. A device index
// reads as its name from deviceNames.
TEST(ConfigScreen, ValuesReadAsTheUserSeesThem) {
    ConfigScreenState state;
    state.deviceNames = {"Speakers"};
    EXPECT_EQ(ConfigValueText(state, 0), "Detect automatically");
    state.settings.device = 0;
    EXPECT_EQ(ConfigValueText(state, 0), "Speakers");
    state.settings.device = kSilentDevice;
    EXPECT_EQ(ConfigValueText(state, 0), "No sound");
    state.settings.mixingRate = 22050;
    EXPECT_EQ(ConfigValueText(state, 1), "22050 Hz");
    state.settings.stereo = false;
    EXPECT_EQ(ConfigValueText(state, 2), "Mono");
}
