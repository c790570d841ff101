#include "platform/memory.h"

#include <cstdlib>
#include <limits>

uint32_t LargestFreeBlock() {
    const char* text = std::getenv("INTRO_BASE_MEMORY");
    if (text == nullptr || *text == '\0') {
        return std::numeric_limits<uint32_t>::max();
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        return 0; // not a number: treat as no memory, so the check fails loudly
    }
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}
