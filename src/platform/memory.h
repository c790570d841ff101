// The memory check's view of the machine: the largest free block of the heap.
#pragma once

#include <cstdint>

// The environment variable INTRO_BASE_MEMORY (bytes) stands in for the largest free block
// when it is set; otherwise the machine has plenty.
uint32_t LargestFreeBlock();
