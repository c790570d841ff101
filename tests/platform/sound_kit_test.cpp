// The steady device volume: the integer scaling against the float product that the
// volume ramp uses, for every sample value and volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sound_kit.h"

namespace {

TEST(SoundKit, SteadyVolumeScalesAsTheFloatProduct) {
    // Every 16-bit value, and three more so that the last turn is a short one.
    std::vector<int16_t> samples;
    for (int32_t s = -32768; s <= 32767; ++s) {
        samples.push_back(static_cast<int16_t>(s));
    }
    samples.insert(samples.end(), {-1, 1, -32768});
    std::vector<int16_t> scaled(samples.size());
    for (int16_t volume = 0; volume <= 64; ++volume) {
        ScaleSamples(samples.data(), scaled.data(), samples.size(), volume);
        const float gain = static_cast<float>(volume) / 64.0F;
        int32_t mismatches = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto expected = static_cast<int16_t>(static_cast<float>(samples[i]) * gain);
            mismatches += scaled[i] != expected ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0) << "volume " << volume;
    }
}

} // namespace
