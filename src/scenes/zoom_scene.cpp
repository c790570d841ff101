// The opening scene: the picture zooms out of its centre, the top half during song
// position 0 and the bottom half during position 1, one step per music row. Each half
// ends with its exact copy and a flash of bright colours that fades back to the
// picture's own. Everything is drawn straight into video memory after the retrace.
#include <algorithm>
#include <cstring>

#include "intro/music.h"
#include "intro/report.h"
#include "mesh/triangle_fillers.h"
#include "picture/gif_decoder.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/pages.h"

namespace {

constexpr uint16_t kLastZoomRow = 32; // at row 32 the half shows at full size
constexpr uint32_t kHalfBytes = 32000;

// The flash colours: colour 0 black, every other component 3 * (c + 10), at most 63.
PaletteBytes BrightPalette;

void BuildBrightPalette() {
    BrightPalette.fill(0);
    for (size_t i = 3; i < BrightPalette.size(); ++i) {
        BrightPalette[i] = static_cast<uint8_t>(std::min(63, 3 * (Palette[i] + 10)));
    }
}

// Maps the picture window of half-width 5 r and half-height 25 r / 16 around the centre
// onto the 100 screen rows from top: two triangles that meet on the diagonal.
void DrawZoomStep(uint16_t r, int16_t top, int16_t centreY) {
    const auto w = static_cast<int16_t>(5 * r);
    const auto h = static_cast<int16_t>(25 * r / 16);
    const auto bottom = static_cast<int16_t>(top + 99);
    const auto left = static_cast<int16_t>(160 - w);
    const auto right = static_cast<int16_t>(160 + w);
    const auto upper = static_cast<int16_t>(centreY - h);
    const auto lower = static_cast<int16_t>(centreY + h);
    MapTriangle(0, top, 319, top, 0, bottom, left, upper, right, upper, left, lower, WorkPage2,
                VideoMemory());
    MapTriangle(319, top, 0, bottom, 319, bottom, right, upper, left, lower, right, lower,
                WorkPage2, VideoMemory());
}

// One frame per retrace until the row passes 32; the first frame uses row 0, whatever
// the song's row is.
void ZoomHalf(int16_t top, int16_t centreY) {
    uint16_t r = 0;
    for (;;) {
        WaitRetrace();
        DrawZoomStep(r, top, centreY);
        PollMusic();
        r = MusicInfo.row;
        if (r > kLastZoomRow) {
            return;
        }
    }
}

// The exact half replaces the last zoom frame.
void CopyHalf(uint32_t offset) {
    WaitRetrace();
    std::memcpy(VideoMemory() + offset, WorkPage2 + offset, kHalfBytes);
}

// Lowers the flash one step per frame towards the picture's colours; a component never
// rises, so colour 0 stays black. Goes on until the song reaches the position.
void FadeUntilPosition(uint16_t position) {
    do {
        FadeFlashTowardPalette();
        PollMusic();
        WaitRetrace();
        SetPalette(FlashPalette);
    } while (MusicInfo.position != position);
}

} // namespace

void ZoomScene() {
    ReportSceneStart(SceneName::kZoom);
    BrightPalette.fill(0);
    LoadPicture("texture5.dat", WorkPage2);
    SetPalette(Palette);
    BuildBrightPalette();
    FlashPalette = BrightPalette;

    ZoomHalf(0, 50);
    CopyHalf(0);
    FadeUntilPosition(1);

    FlashPalette = BrightPalette;
    ZoomHalf(100, 150);
    CopyHalf(kHalfBytes);
    FadeUntilPosition(2);
    ReportSceneEnd(SceneName::kZoom);
}
