// The module player's information record, as the sound kit hands it out once per poll:
// where the song is and, per channel, the row's event and the volume bar.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kMaxChannels = 32; // an S3M song has at most 32 channels

// One channel of the record.
struct ChannelInfo {
    uint8_t flags = 0;      // bits 0-4 channel, 5 note+instrument, 6 volume, 7 command given
    uint8_t note = 0;       // the row's note (0 none)
    uint8_t instrument = 0; // the row's instrument, 1-based (0 none)
    uint8_t volume = 0;     // the channel volume, 0 to 64
    uint8_t command = 0;    // the row's effect command
    uint8_t parameter = 0;  // its parameter
    uint8_t volumeBar = 0;  // the volume bar scaled by the global volume, 0 to 64
};

// The record of one player tick. The first eight fields are what the intro reads of
// the player; the rest say which tick it is, for tools, the overlay and the clock.
struct PlayerInfo {
    uint16_t channelCount = 0;
    uint16_t newRowFlag = 0; // 1 if a row started since the previous information call
    uint16_t speed = 6;      // ticks per row
    uint16_t tempo = 125;    // beats per minute; tempo * 2 / 5 ticks per second
    uint16_t position = 0;   // order position of the row last started
    uint16_t pattern = 0;
    uint16_t row = 0;       // row last started, 0 to 63
    uint16_t loopCount = 0; // how often the song went back to its restart position
    std::array<ChannelInfo, kMaxChannels> channels{};

    uint16_t tickInRow = 0;    // tick within the row
    uint16_t globalVolume = 64; // 0 to 64
    uint32_t tickNumber = 0;   // ticks since playback started, counting from 0
    int64_t startSample = 0;   // the tick's first sample at the mixing rate
    int64_t sampleCount = 0;   // how many samples the tick lasts
};
