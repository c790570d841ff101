// Plays a module one player tick at a time through libxmp: each call renders the tick's
// audio and returns its PlayerInfo with the volume bars brought up to date. It keeps no
// global state, so the sound kit, the tools and the tests each own their own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/player_info.h"

class TickPlayer {
  public:
    TickPlayer();
    ~TickPlayer();
    TickPlayer(const TickPlayer&) = delete;
    TickPlayer& operator=(const TickPlayer&) = delete;

    // Loads an S3M module from a file; on failure returns false and says why.
    bool Load(const char* path, std::string& error);
    // Starts playback at order position 0 at the given mixing rate (16-bit samples).
    bool Start(int rate, bool stereo, std::string& error);
    void Stop();
    bool IsLoaded() const;
    bool IsPlaying() const;
    int Rate() const { return rate_; }
    int Channels() const { return stereo_ ? 2 : 1; }

    // Renders the next tick and returns its record (valid until the next call).
    const PlayerInfo& RenderTick();
    // The record of the tick last rendered.
    const PlayerInfo& RenderedInfo() const;
    // The audio of the tick last rendered, interleaved 16-bit frames.
    std::span<const int16_t> TickAudio() const;
    // The first sample of the tick that RenderTick will render next.
    int64_t NextTickStartSample() const { return nextStartSample_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    int rate_ = 44100;
    bool stereo_ = true;
    int64_t nextStartSample_ = 0;
};
