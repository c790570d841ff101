// The hash that runs are compared by: XXH64 with seed 0 over bytes given in any number of
// pieces, so that `xxhsum -H1` over the same bytes gives the same value. Plain integer
// code read as little-endian words: every machine, also a 32-bit WebAssembly one, gives
// the same value for the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Hash64 {
    // The four lanes of 32-byte stripes, started as seed 0 starts them.
    std::array<uint64_t, 4> lanes = {0x9E3779B185EBCA87ULL + 0xC2B2AE3D27D4EB4FULL,
                                     0xC2B2AE3D27D4EB4FULL, 0, 0 - 0x9E3779B185EBCA87ULL};
    // The bytes of a stripe not yet complete.
    std::array<uint8_t, 32> stripe{};
    uint32_t stripeBytes = 0;
    uint64_t totalBytes = 0;
};

void HashBytes(Hash64& hash, const uint8_t* bytes, size_t count);
// The hash of all bytes given so far; more may follow.
uint64_t HashValue(const Hash64& hash);
