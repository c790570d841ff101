// The intro's side of the music: starting and releasing the song, the once-per-frame
// poll with the Esc check, waiting for a row, and the values the scenes keep in step
// with: the player record MusicInfo and BeatLevel, the volume bar of the eighth channel.
#pragma once

#include <cstdint>

#include "platform/player_info.h"
#include "platform/sound_kit.h"

// The record as read at the latest poll (one consistent snapshot of one tick).
extern PlayerInfo MusicInfo;
// The volume bar of channel index 7 at the latest poll, 0 to 64 (0 without that channel).
extern int16_t BeatLevel;
extern ModuleHandle MusicModule;
extern int SoundDevice;

// Loads the module and starts playing it in the background; returns its handle.
ModuleHandle StartMusic(const char* fileName);
void ReleaseMusic(ModuleHandle module);
// Refreshes MusicInfo and BeatLevel; Esc held ends the program through ShutDown.
void PollMusic();
// Polls until the row is greater than the given row (unsigned comparison).
void WaitForRow(uint16_t row);
