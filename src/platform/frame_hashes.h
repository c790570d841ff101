// Frame hashes: the hash of every frame of a headless run and of its mixed audio, written
// as a list that two runs (or two builds, or two machines) can be compared by. A frame is
// its 64,000 visible bytes followed by the 768 bytes of the colour table; equal frames in
// a row make one line "first-retrace count hash". The audio is hashed as a recording's
// audio.wav holds it (16-bit little-endian samples, as long as the frames), whole and
// second by second. Taken along with any capture; never changes what the show does.
#pragma once

#include <string>

// Opens the list and starts taking frames and sound. A file that cannot be made ends the
// program with one line, exit 1.
void StartFrameHashes(const std::string& path);
// Completes the list after the run ended with the exit code (on a normal end the frames
// up to the last retrace, then the audio). Returns the exit code, 1 if the list could not
// be written.
int FinishFrameHashes(int exitCode);
