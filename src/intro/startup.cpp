// Start-up, the scene sequence and the shut-down.
#include "intro/startup.h"

#include <cstring>
#include <memory>

#include "intro/closing_line.h"
#include "intro/music.h"
#include "intro/report.h"
#include "maths/startup_tables.h"
#include "mesh/mesh_buffers.h"
#include "picture/gif_decoder.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/program_end.h"
#include "platform/sound_kit.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/font.h"
#include "screen/pages.h"
#include "vector/vector_blocks.h"

namespace {

constexpr uint32_t kRequiredBaseMemory = 420000;
constexpr uint16_t kWholePage = 65535; // a page as the original sized it
constexpr size_t kFontImageBytes = 16000;

// The blocks behind the three work pages.
std::unique_ptr<uint8_t[]> workPageBlocks[3];

void AllocateWorkPages() {
    for (auto& block : workPageBlocks) {
        block = std::make_unique<uint8_t[]>(kPageBytes);
    }
    WorkPage1 = workPageBlocks[0].get();
    WorkPage2 = workPageBlocks[1].get();
    WorkPage3 = workPageBlocks[2].get();
    ClearBlock(WorkPage3, kWholePage);
}

void ReleaseWorkPages() {
    const char* names[3] = {"WorkPage1", "WorkPage2", "WorkPage3"};
    for (int i = 0; i < 3; ++i) {
        workPageBlocks[i].reset();
        ReportRelease(names[i]);
    }
    WorkPage1 = WorkPage2 = WorkPage3 = nullptr;
}

} // namespace

void StartUp() {
    if (LargestFreeBlock() < kRequiredBaseMemory) {
        ConsoleLine("not enough base-mem!");
        EndProgram(1);
    }
    BuildAsinTables();
    BuildSinCosTables();
    AllocateWorkPages();
    AllocateMeshBuffers();
    AllocateVectorBlocks();

    SoundSetDefaults();
    SoundConfigScreen(); // confirmed or cancelled, the intro goes on
    SoundInit();
    SoundDevice = SoundCurrentDevice();
    MusicModule = StartMusic("vurider.s3m");
    SetDeviceVolume(SoundDevice, 63);

    AllocateFontImage();
    LoadPicture("texture2.dat", WorkPage1);
    std::memcpy(FontImage, WorkPage1, kFontImageBytes);
    ClearBlock(WorkPage1, kWholePage);

    SetVideoMode(kGraphicsMode);
    // The original also set negative vertical sync for its monitor here; a window has
    // no sync polarity, so nothing else changes.
}

void RunScenes() {
    ZoomScene();
    BeatWordsScene();
    FlightScene();
    RandomWordsScene();
    BumpObjectScene();
    MirrorObjectScene();
    ClosingPageScene();
}

void ShutDown() {
    ReleaseMeshBuffers(); // in this order:
    for (const char* block : {"FaceOrder", "ViewVertices", "MeshFaces", "MeshVertices"}) {
        ReportRelease(block);
    }
    ReleaseWorkPages();
    ReleaseSinCosTables();
    ReportRelease("SinTable");
    ReportRelease("CosTable");
    SoundStopModule(MusicModule);
    ReleaseMusic(MusicModule);
    SoundClose();
    SetVideoMode(kTextMode);
    ConsoleLine(kClosingLine);
    EndProgram(0);
}
