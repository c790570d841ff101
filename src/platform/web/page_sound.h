// The browser's sound device, beyond what the sound kit sees of every device: the page
// has no device thread, so the device is fed whenever the intro lets the page run.
#pragma once

// Mixes and schedules as many samples as the page's sound wants now (nothing while the
// device is not started, held, or the audio context is not running).
void PumpSoundDevice();
