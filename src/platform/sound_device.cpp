// SDL's audio output. Not yet wired: without it the kit keeps time with the silent device.
#include "platform/sound_device.h"

std::vector<std::string> ListSoundDevices() { return {}; }
bool OpenSoundDevice(int, int, bool) { return false; }
void CloseSoundDevice() {}
bool SoundDeviceOpen() { return false; }
int64_t DeviceHeardSample() { return 0; }
