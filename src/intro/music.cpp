// The music poll: one consistent record per poll, the sync channel's bar and Esc.
#include "intro/music.h"

#include "intro/startup.h"
#include "platform/keyboard.h"
#include "platform/sound_device.h"

PlayerInfo MusicInfo{};
int16_t BeatLevel = 0;
ModuleHandle MusicModule = 0;
int SoundDevice = kSilentDevice;

namespace {
constexpr int kSyncChannel = 7; // the eighth channel carries the beats
}

ModuleHandle StartMusic(const char* fileName) {
    const ModuleHandle module = SoundLoadModule(fileName);
    SoundPlayModule(module, 0);
    return module;
}

void ReleaseMusic(ModuleHandle module) { SoundFreeModule(module); }

void PollMusic() {
    MusicInfo = *GetPlayerInfo();
    BeatLevel = MusicInfo.channelCount > kSyncChannel
                    ? int16_t{MusicInfo.channels[kSyncChannel].volumeBar}
                    : int16_t{0};
    if (KeyboardByte() == kEscMakeCode) {
        ShutDown();
    }
}

void WaitForRow(uint16_t row) {
    PollMusic();
    while (MusicInfo.row <= row) {
        // The poll would spin until the player starts its next tick; wait for it instead.
        SoundWaitNextTick();
        PollMusic();
    }
}
