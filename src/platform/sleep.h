// A short sleep while the intro waits for its clock. On the desktop the thread sleeps; in
// a browser nothing may block the page, so the page runs meanwhile (its events, its sound)
// and the intro carries on where it was.
#pragma once

#include <cstdint>

void SleepMicroseconds(int64_t micros);
