// The frame hash is XXH64 with seed 0: known values (from xxhsum -H1) for lengths around
// the 32-byte stripe, the 8- and 4-byte tail steps and a whole frame, and the same value
// whatever pieces the bytes come in.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hash64.h"

namespace {

// Byte i of the test input is (131 i + 7) mod 256.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return bytes;
}

uint64_t HashInPieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces) {
    Hash64 hash;
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t piece = std::min(pieces[i % pieces.size()], bytes.size() - at);
        HashBytes(hash, bytes.data() + at, piece);
        at += piece;
    }
    return HashValue(hash);
}

} // namespace

TEST(Hash64, GivesTheKnownValues) {
    const struct {
        size_t length;
        uint64_t value;
    } cases[] = {
        {0, 0xef46db3751d8e999},     {1, 0xa96c7f0ce858bbb7},   {3, 0xbed43740ee6332bb},
        {4, 0xfa212ae44b3bb23d},     {7, 0x2744460dd675d2c0},   {8, 0x994b676b71ce94dd},
        {11, 0x97f078da7a1a590c},    {31, 0x6711d55e306b5d8f},  {32, 0x07f7b8e3bc5d6e25},
        {33, 0x09f85eeb4e1cbe9f},    {63, 0xb7c9968c066cb6a5},  {64, 0x50d4159a0411632e},
        {65, 0xd277176bff863efc},    {100, 0x9ddada11d3dc2d8f}, {1000, 0x0bf0bdbcc82eb373},
        {64768, 0x4bb28aa0fbfbb550}, // a frame and its colour table
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Pattern(c.length);
        EXPECT_EQ(HashInPieces(bytes, {bytes.size() + 1}), c.value) << c.length << " bytes";
    }
}

TEST(Hash64, PiecesOfAnySizeGiveTheValueOfTheWhole) {
    const std::vector<uint8_t> bytes = Pattern(1000);
    const uint64_t whole = 0x0bf0bdbcc82eb373;
    const std::vector<std::vector<size_t>> splits = {{1},  {3},           {7, 25},  {31}, {32},
                                                     {33}, {0, 5, 64, 1}, {999, 1}, {500}};
    for (const auto& pieces : splits) {
        EXPECT_EQ(HashInPieces(bytes, pieces), whole) << "first piece " << pieces[0];
    }
    // The value can be taken between pieces without disturbing what follows.
    Hash64 hash;
    HashBytes(hash, bytes.data(), 40);
    EXPECT_EQ(HashValue(hash), HashInPieces(Pattern(40), {40}));
    HashBytes(hash, bytes.data() + 40, bytes.size() - 40);
    EXPECT_EQ(HashValue(hash), whole);
}
