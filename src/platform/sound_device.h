// The audio device under the sound kit: SDL's output, fed by the device thread with
// ticks rendered by the kit's player. Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Names of SDL's output devices (empty if the audio subsystem is not available).
std::vector<std::string> ListSoundDevices();
// Opens the device (index into ListSoundDevices, or kAutoDetectDevice); false if none.
bool OpenSoundDevice(int device, int rate, bool stereo);
void CloseSoundDevice();
// Where the device thread gets its samples: fills the given number of sample frames.
using DeviceFill = void (*)(int16_t* samples, size_t frames);
// Starts the device asking for samples (the sample count starts at 0).
void StartSoundDevice(DeviceFill fill);
// Stops the device asking; when it returns the device thread no longer runs the fill.
void PauseSoundDevice();
bool SoundDeviceOpen();
// The sample now being heard: samples handed to the device minus what is queued.
int64_t DeviceHeardSample();
// Sample frames the device has taken since it started; moves on whenever it asks.
int64_t DeviceTakenSamples();
// For tests: while held, the device asks for no samples, like a driver that hangs. A
// device started while held never asks; a playing one stops asking.
void HoldSoundDevice(bool held);

// Where the mixed audio of a headless run goes (capture, hashes): every sink added takes
// every tick's samples, in the order they were added. There is room for four.
using AudioSink = void (*)(const int16_t* samples, size_t count);
void AddAudioSink(AudioSink sink);
void RemoveAudioSink(AudioSink sink);
// Renders every tick that starts at or before the clock's time (headless and silent
// device); with a sound device the device thread does this.
void SoundCatchUp();
// Waits until the next tick after the clock's time begins (a busy poll's wait).
void SoundWaitNextTick();

// The device plays the song from the given sample frame on (one of the last ticks
// rendered, or later), fading in unless it is the song's start. Returns the frame it
// starts at; 0 and nothing else when the song does not play on a sound device.
int64_t SoundDeviceStart(int64_t frame);
// Fades the device out and stops it; returns the song's first frame it did not play,
// or -1 if no device was playing. The intro's thread renders the ticks from then on.
int64_t SoundDeviceStop();
// The sink takes the audio from the given frame on, retrace by retrace as they begin.
void SoundStartSink(int64_t frame);
// The show runs again from its start after a seek: the device stops, and the settings
// and the device chosen stay for the next start-up.
void SoundRestart();
// True if the tick playing at the clock's time plays the order position and row.
bool SoundPlayingPlace(uint16_t position, uint16_t row);
