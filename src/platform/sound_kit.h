// The sound kit: the small music system the intro plays its song with. Defaults,
// configuration screen, initialise, load, play, stop, free, close, the device's master
// volume and the player's information call. Under it libxmp renders one player tick at
// a time; the music's playing time is the intro's master clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/player_info.h"

inline constexpr int kAutoDetectDevice = -1; // the first device SDL offers
inline constexpr int kSilentDevice = -2;     // no sound; the song keeps time on the clock

struct SoundSettings {
    int device = kAutoDetectDevice;
    int mixingRate = 44100;
    bool stereo = true;
};

using ModuleHandle = int; // 1 once a module is loaded, 0 for none

void SoundSetDefaults();
// Lets the user choose the device, the mixing rate and mono or stereo when standard
// input and output are a terminal; returns true if confirmed, false if cancelled (the
// settings made before the cancel stay). Not a terminal: nothing is shown.
bool SoundConfigScreen();
// Opens the chosen device, or the silent device when there is none.
void SoundInit();
int SoundCurrentDevice();
const SoundSettings& SoundCurrentSettings();
// Loads an S3M module; a module that cannot be loaded ends the program with a line
// "MIDAS Error: ..." and exit code 1.
ModuleHandle SoundLoadModule(const char* fileName);
// Starts playing from order position 0; at the song's end it goes on from position 0.
void SoundPlayModule(ModuleHandle module, int effectChannels);
void SoundStopModule(ModuleHandle module);
void SoundFreeModule(ModuleHandle module);
void SoundClose();
// Master volume of the device, 0 to 64.
void SetDeviceVolume(int device, uint8_t volume);
uint8_t DeviceVolume();
// out[i] = in[i] x volume / 64, truncated toward zero, for a steady device volume 0 to
// 64: the same as the float product the volume ramp uses. The buffers must not overlap.
void ScaleSamples(const int16_t* __restrict in, int16_t* __restrict out, size_t count,
                  int16_t volume);
// The operations above that change what the kit does, as a watcher sees them called.
enum class SoundCall {
    SetDefaults,
    ConfigScreen,
    Init,
    LoadModule,
    PlayModule,
    StopModule,
    FreeModule,
    Close,
    SetDeviceVolume,
};
// Each of those operations tells the watcher first (null: nobody watches), so that the
// order of the intro's calls can be checked.
using SoundCallWatcher = void (*)(SoundCall call);
void SetSoundCallWatcher(SoundCallWatcher watcher);

// The record of the tick playing at the current music time, refreshed by each call.
const PlayerInfo* GetPlayerInfo();
// The record the last GetPlayerInfo call handed out (for the window's overlay).
const PlayerInfo& LastPlayerInfo();
