// Where the picture goes at each retrace besides video memory: the run's frame sinks and
// the window. Internal to the platform: the player calls these.
#pragma once

#include <cstdint>

// The frame of the retrace is complete: it goes to the sinks and to the window, whose
// events are then read.
void ShowRetraceFrame(uint32_t retrace);
// While the show is held: the window shows the held picture again if the window itself
// changed (its size, the overlay), and its events are read.
void RefreshHeldWindow();
// After a run forward: the window opens if the intro is in its picture mode.
void OpenWindowForMode();
