// Nothing is allocated per frame: the global operator new is replaced by a counting one
// (so this check has a test binary of its own), and a headless frame loop of retrace,
// poll, palette and page copy runs for hundreds of frames over tempo changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "intro/music.h"
#include "intro/report.h"
#include "platform/platform.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "screen/pages.h"
#include "support/fixture_songs.h"

namespace {

// Allocations made through operator new since the count was last cleared.
std::atomic<uint64_t> allocationCount{0};

// Counts the call before allocating, so even a failed allocation is seen; a zero size asks malloc
// for one byte so the result is a distinct non-null block, and failure throws, as operator new
// must.
void* CountedAllocation(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
// bytes at alignment 64 becomes (100 + 63) / 64 * 64 = 128.
void* CountedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

// Every replaced form of new goes through one of the two counting functions, so an allocation is
// seen whichever form the code under test uses.
void* operator new(std::size_t size) {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocation(size);
}
// The nothrow forms turn the thrown bad_alloc into nullptr; the array form forwards here, so each
// of its calls is still counted once.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocation(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return CountedAlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return CountedAlignedAllocation(size, alignment);
}
// Each delete frees with std::free, which matches both malloc and aligned_alloc; freeing is not
// counted.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

namespace {

// Tempo up and down (ticks of three lengths), speed changes, beats and a loop.
s3m::Module BusySong() {
    s3m::Module song = fixture::BeatSong();
    s3m::Pattern& p = song.patterns[0];
    // Even rows put a sync-channel note whose volume is the row number, rising from 0 to 62, and
    // odd rows a short note on channel 2.
    for (int row = 0; row < 64; row += 2) {
        p.At(row, fixture::kSyncChannel) = {.note = s3m::NoteByName("C-4"),
                                            .instrument = fixture::kLoud,
                                            .volume = static_cast<uint8_t>(row)};
        p.At(row + 1, 2) = {.note = s3m::NoteByName("E-4"), .instrument = fixture::kShort};
    }
    p.At(4, 0) = {.command = 'T', .parameter = 0xF0};
    p.At(10, 0) = {.command = 'T', .parameter = 0x40};
    p.At(14, 0) = {.command = 'A', .parameter = 0x03};
    p.At(20, 0) = {.command = 'T', .parameter = 0x7D};
    p.At(24, 0) = {.command = 'C', .parameter = 0x00};
    return song;
}

TEST(FrameAllocations, AFrameLoopOfRetracePollPaletteAndPageAllocatesNothing) {
    fixture::TempDir dir;
    const std::string path = fixture::SaveSong(BusySong(), dir, "song.s3m");
    auto page = std::make_unique<uint8_t[]>(65536);
    PlatformOptions options;
    options.headless = true;
    StartPlatform(options);
    SoundSetDefaults();
    SoundInit();
    SoundDevice = SoundCurrentDevice();
    MusicModule = StartMusic(path.c_str());
    SetDeviceVolume(SoundDevice, 63); // the kit scales every tick's audio
    SetVideoMode(kGraphicsMode);
    ClearReport();
    ReportSceneStart("allocation-check");

    // Cleared only after the setup above, so loading the song and starting the platform may
    // allocate; only the frame loop is measured.
    allocationCount = 0;
    uint32_t loops = 0;
    for (int frame = 0; frame < 600; ++frame) {
        WaitRetrace();
        PollMusic();
        SetPalette(Palette);
        // Writing the beat level into byte number frame makes the page shown differ from frame to
        // frame.
        page[static_cast<size_t>(frame)] = static_cast<uint8_t>(BeatLevel);
        ShowPage(page.get());
        ReportWord(1, 0, static_cast<int16_t>(frame));
        // Every 50th frame also waits for the current row, so that path is measured as well.
        if (frame % 50 == 0) {
            WaitForRow(MusicInfo.row);
        }
        loops = MusicInfo.loopCount;
    }
    const uint64_t counted = allocationCount.load();
    EXPECT_EQ(counted, 0U) << "allocations inside the frame loop";
    // A loop count of at least one shows the song wrapped within the 600 frames, so the wrap to
    // its start was measured too.
    EXPECT_GE(loops, 1U); // the loop went past the song's end

    SetVideoMode(kTextMode);
    SoundStopModule(MusicModule);
    ReleaseMusic(MusicModule);
    StopPlatform();
    ClearReport();
}

TEST(FrameAllocations, TheCounterSeesAnAllocation) {
    // Without this check the other test would pass with the counter never called, for instance if
    // the replacement new were not linked in; make_unique of one int allocates exactly once.
    allocationCount = 0;
    auto block = std::make_unique<int>(7);
    EXPECT_EQ(*block, 7);
    EXPECT_EQ(allocationCount.load(), 1U);
}

} // namespace
