// Where a run's frames and sound go besides the window: PNG screenshots at chosen
// retraces, every frame and the mixed audio to a folder (PNG files and audio.wav), or a
// video through the ffmpeg program; and the window's F12 screenshots. Capture never
// changes what the show draws or when.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Checks the capture's folders and programs and starts taking frames and sound. A folder
// that cannot be written or a missing ffmpeg ends the program with one line, exit 1.
void StartCapture(const PlatformOptions& options);
// Finishes the files after the run ended with the exit code: on a normal end (0) the
// capture is completed, otherwise half-made videos are removed. Returns the exit code,
// 1 if the capture itself failed.
int FinishCapture(int exitCode);

// The frames written as PNG files are named after their retrace: frame_000123.png.
std::string FrameFileName(uint32_t retrace);

// Saves the frame on the screen as two PNG files (320 x 200 and 1600 x 1200 at 4:3) with
// the next free number in the folder the program was started from, and says so.
void SaveWindowScreenshot();
