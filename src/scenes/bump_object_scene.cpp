// The bump-mapped object: the mesh of "obj1.dat" turns in front of "texture3.dat", its
// faces showing that picture as a reflection shifted sideways by the pixels of
// "texture1.dat". The picture fades in, the object rises from below into the centre,
// flies out through the top during song position 10, and the scene ends at position 11.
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
constexpr uint16_t kFadeInAfterRow = 46;
constexpr int kFadeLevels = 64;
constexpr int16_t kEnvironmentRadius = 80;
// The 119 farthest faces are never drawn: they would only be painted over.
constexpr int32_t kFirstDrawnPosition = 120;
constexpr int16_t kRestingY = 100;
constexpr int16_t kRiseStep = 3;
constexpr uint16_t kFlyOutPosition = 10;
constexpr uint16_t kEndPosition = 11;
} // namespace

void BumpObjectScene() {
    ReportSceneStart(SceneName::kBumpObject);
    LoadMesh("obj1.dat");
    LoadPicture("texture1.dat", WorkPage3); // its colours are replaced by the next picture's
    LoadPicture("texture3.dat", WorkPage2);
    BuildBumpCoords();
    AngleX = 768;
    AngleY = 0;
    AngleZ = 0;
    CentreX = 160;
    CentreY = 300;
    ViewDistance = 900;
    int16_t previousRow = 0;

    WaitForRow(kFadeInAfterRow);
    FlashPalette.fill(0);
    WaitRetrace();
    SetPalette(FlashPalette);
    ShowPage(WorkPage2);
    // The music is not polled while the picture fades in: Esc waits for the frame loop.
    for (int level = 0; level <= kFadeLevels; ++level) {
        for (size_t i = 0; i < FlashPalette.size(); ++i) {
            FlashPalette[i] = static_cast<uint8_t>(Palette[i] * level / kFadeLevels);
        }
        WaitRetrace();
        WaitRetrace();
        SetPalette(FlashPalette);
    }
    ReportMilestone("fade-in done");

    bool risen = false;
    bool flyingOut = false;
    // The area where WorkPage1 and the screen may differ from the background: all of it
    // at first (WorkPage1 holds what earlier scenes left), then the rectangle the object was
    // drawn in. Only that is put back and shown; the rest holds the background already, as
    // nothing but the object's faces writes WorkPage1 or the screen in this loop and the
    // background in WorkPage2 stays as loaded.
    PageArea objectArea = kWholePicture;
    for (;;) {
        CopyPageArea(WorkPage2, WorkPage1, objectArea);
        TransformMesh(kEnvironmentRadius);
        DrawBumpedMesh(kFirstDrawnPosition, WorkPage3, WorkPage2, WorkPage1);
        const PageArea drawnArea = MeshArea();
        PollMusic();
        WaitRetrace();
        ShowPageArea(WorkPage1, AreaSpanning(objectArea, drawnArea));
        objectArea = drawnArea;

        AngleY = TurnAngle(AngleY, 10);
        AngleX = TurnAngle(AngleX, 4);
        const uint16_t position = MusicInfo.position;
        const auto row = static_cast<int16_t>(MusicInfo.row);
        if (CentreY > kRestingY && position < kFlyOutPosition) {
            CentreY = Sub16(CentreY, kRiseStep);
            if (CentreY <= kRestingY && !risen) {
                risen = true;
                ReportMilestone("rise done");
            }
        }
        if (position == kFlyOutPosition) {
            if (!flyingOut) {
                flyingOut = true;
                ReportMilestone("fly-out started");
            }
            CentreY = Sub16(CentreY, 1);
            // At every new row the object jumps up to its place for that row, if higher.
            const int16_t rowPlace = Sub16(kRestingY, Mul16(4, row));
            if (row != previousRow && rowPlace < CentreY) {
                CentreY = rowPlace;
            }
        }
        if (row != previousRow) {
            previousRow = row;
        }
        if (position == kEndPosition) {
            break;
        }
    }
    ReportSceneEnd(SceneName::kBumpObject);
}
