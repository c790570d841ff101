// Start-up tables (being built).
#include "intro/startup_tables.h"

#include <memory>

// Both tables start with all entries zero.
std::array<int16_t, 257> AsinTableX{};
std::array<int16_t, 257> AsinTableY{};
int16_t* SinTable = nullptr;
int16_t* CosTable = nullptr;

namespace {
std::unique_ptr<int16_t[]> sinBlock;
std::unique_ptr<int16_t[]> cosBlock;
} // namespace

void BuildAsinTables() {}

void BuildSinCosTables() {
    // Each table has 1024 entries, and make_unique fills them with zeros.
    sinBlock = std::make_unique<int16_t[]>(1024);
    cosBlock = std::make_unique<int16_t[]>(1024);
    SinTable = sinBlock.get();
    CosTable = cosBlock.get();
}

// Resetting frees the blocks; the pointers are set to null so that nothing keeps the address of a
// freed table.
void ReleaseSinCosTables() {
    sinBlock.reset();
    cosBlock.reset();
    SinTable = nullptr;
    CosTable = nullptr;
}
