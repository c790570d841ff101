// XXH64: four lanes of 64-bit multiply-rotate rounds over 32-byte stripes, the tail and
// the length mixed in at the end.
#include "platform/hash64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The five 64-bit primes of XXH64; the starting lanes of Hash64 are built from the first two of
// them.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;
constexpr size_t kStripeBytes = 32;

// The memcpy avoids reading through a possibly unaligned pointer. On a big-endian machine the loop
// takes the native bytes from the lowest up and stacks them in reverse, so bytes[0] always ends up
// as the lowest byte.
uint64_t ReadLe64(const uint8_t* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) {
            swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
        }
        word = swapped;
    }
    return word;
}

// Built byte by byte, so it needs no endian test. It is widened to 64 bits for the tail mixing in
// HashValue.
uint64_t ReadLe32(const uint8_t* bytes) {
    return uint64_t{bytes[0]} | uint64_t{bytes[1]} << 8 | uint64_t{bytes[2]} << 16 |
           uint64_t{bytes[3]} << 24;
}

uint64_t Round(uint64_t lane, uint64_t word) {
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}

uint64_t MergeLane(uint64_t hash, uint64_t lane) {
    return (hash ^ Round(0, lane)) * kPrime1 + kPrime4;
}

// Keeps the lanes in locals and writes them back once. With zero stripes the lanes are left
// unchanged.
void HashStripes(std::array<uint64_t, 4>& lanes, const uint8_t* bytes, size_t stripes) {
    uint64_t a = lanes[0];
    uint64_t b = lanes[1];
    uint64_t c = lanes[2];
    uint64_t d = lanes[3];
    for (size_t i = 0; i < stripes; ++i, bytes += kStripeBytes) {
        a = Round(a, ReadLe64(bytes));
        b = Round(b, ReadLe64(bytes + 8));
        c = Round(c, ReadLe64(bytes + 16));
        d = Round(d, ReadLe64(bytes + 24));
    }
    lanes = {a, b, c, d};
}

} // namespace

// Pieces are joined through the stripe buffer. With 20 bytes buffered and 50 given, 12 bytes
// complete the buffered stripe and it is hashed, the next 32 are hashed in place, and 6 stay
// buffered. On return stripeBytes is always below 32.
void HashBytes(Hash64& hash, const uint8_t* bytes, size_t count) {
    // An empty piece changes nothing, and its pointer never reaches memcpy.
    if (count == 0) {
        return;
    }
    hash.totalBytes += count;
    if (hash.stripeBytes > 0) {
        const size_t taken = std::min(kStripeBytes - hash.stripeBytes, count);
        std::memcpy(hash.stripe.data() + hash.stripeBytes, bytes, taken);
        hash.stripeBytes += static_cast<uint32_t>(taken);
        bytes += taken;
        count -= taken;
        // The buffered stripe is still short, so every byte given went into it.
        if (hash.stripeBytes < kStripeBytes) {
            return;
        }
        HashStripes(hash.lanes, hash.stripe.data(), 1);
        hash.stripeBytes = 0;
    }
    const size_t stripes = count / kStripeBytes;
    HashStripes(hash.lanes, bytes, stripes);
    const size_t rest = count - stripes * kStripeBytes;
    std::memcpy(hash.stripe.data(), bytes + stripes * kStripeBytes, rest);
    hash.stripeBytes = static_cast<uint32_t>(rest);
}

// Reads the state without changing it, so HashBytes may go on afterwards.
uint64_t HashValue(const Hash64& hash) {
    uint64_t value = kPrime5;
    // Under 32 bytes in total the lanes never ran, so the value starts from kPrime5 instead of the
    // lanes.
    if (hash.totalBytes >= kStripeBytes) {
        const auto& lanes = hash.lanes;
        value = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                std::rotl(lanes[3], 18);
        for (const uint64_t lane : lanes) {
            value = MergeLane(value, lane);
        }
    }
    value += hash.totalBytes;
    const uint8_t* tail = hash.stripe.data();
    uint32_t left = hash.stripeBytes;
    // Fewer than 32 bytes are left. For 13 bytes: one 8-byte word, then one 4-byte word, then one
    // single byte.
    for (; left >= 8; left -= 8, tail += 8) {
        value = std::rotl(value ^ Round(0, ReadLe64(tail)), 27) * kPrime1 + kPrime4;
    }
    if (left >= 4) {
        value = std::rotl(value ^ ReadLe32(tail) * kPrime1, 23) * kPrime2 + kPrime3;
        left -= 4;
        tail += 4;
    }
    for (; left > 0; --left, ++tail) {
        value = std::rotl(value ^ *tail * kPrime5, 11) * kPrime1;
    }
    // The final avalanche spreads every bit of the value over the whole word.
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    value ^= value >> 32;
    return value;
}
