// The environment-mapped object: the mesh of "obj2.dat" drops in from above the screen
// and tumbles in front of "texture3.dat", its faces covered with the same picture as a
// reflection. During song position 13 the whole screen darkens row by row of the music;
// the scene ends when position 14 begins.
#include "intro/music.h"
#include "intro/report.h"
#include "maths/wrap.h"
#include "mesh/face_order.h"
#include "mesh/mesh_drawing.h"
#include "mesh/mesh_reader.h"
#include "mesh/vertex_transform.h"
#include "picture/gif_decoder.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/pages.h"

namespace {
constexpr int16_t kEnvironmentRadius = 48;
constexpr int16_t kRestingY = 100;
constexpr int16_t kDropStep = 5;
constexpr uint16_t kFadePosition = 13;
constexpr int kRowsPerPattern = 64;
} // namespace

void MirrorObjectScene() {
    ReportSceneStart(SceneName::kMirrorObject);
    LoadPicture("texture3.dat", WorkPage2); // loaded again: Palette is set anew
    LoadMesh("obj2.dat");
    FlashPalette = Palette;
    AngleX = 512;
    AngleY = 512;
    AngleZ = 0;
    CentreX = 160;
    CentreY = -60;
    ViewDistance = 3700;

    bool fading = false;
    // The area where WorkPage1 and the screen may differ from the background: all of it
    // at first (both hold what the scene before left), then the rectangle the object was drawn
    // in. Only that is put back and shown; the rest holds the background already, as nothing
    // but the object's faces writes WorkPage1 or the screen in this loop (the fade changes
    // only the colours) and the background in WorkPage2 stays as loaded.
    PageArea objectArea = kWholePicture;
    for (;;) {
        // The object moves before the frame is drawn, so the first frame shows it at -55.
        if (CentreY < kRestingY) {
            CentreY = Add16(CentreY, kDropStep);
            if (CentreY >= kRestingY) {
                ReportMilestone("drop-in done");
            }
        }
        CopyPageArea(WorkPage2, WorkPage1, objectArea);
        TransformMesh(kEnvironmentRadius);
        DrawMirroredMesh(1, WorkPage2, WorkPage1);
        const PageArea drawnArea = MeshArea();
        PollMusic();
        WaitRetrace();
        SetPalette(FlashPalette);
        ShowPageArea(WorkPage1, AreaSpanning(objectArea, drawnArea));
        objectArea = drawnArea;

        AngleX = TurnAngle(AngleX, 20);
        AngleY = TurnAngle(AngleY, 31);
        const uint16_t position = MusicInfo.position;
        const uint16_t row = MusicInfo.row;
        if (position == kFadePosition) {
            if (!fading) {
                fading = true;
                ReportMilestone("fade started");
            }
            // Shown at the next frame: full at row 0, 1/64 at row 63.
            const int level = kRowsPerPattern - row;
            for (size_t i = 0; i < FlashPalette.size(); ++i) {
                FlashPalette[i] = static_cast<uint8_t>(Palette[i] * level / kRowsPerPattern);
            }
        }
        if (position > kFadePosition) {
            break;
        }
    }
    ReportSceneEnd(SceneName::kMirrorObject);
}
