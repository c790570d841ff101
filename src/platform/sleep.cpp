/*
 * Blocks the calling thread for at least the given microseconds; zero or negative returns at once.
 */
#include "platform/sleep.h"

#include <chrono>
#include <thread>

void SleepMicroseconds(int64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}
