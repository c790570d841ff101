// The camera flight around the textured vector object: a white flash, the first frame
// fading in from white while the song reaches position 4, then seven scripted camera
// moves, four of them with a whole roll. During position 6 the picture dims row by row;
// position 7 ends the flight wherever the camera stands.
#include <cstdint>

#include "intro/music.h"
#include "intro/report.h"
#include "maths/wrap.h"
#include "picture/gif_decoder.h"
#include "platform/video.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "vector/polygon_filler.h"
#include "vector/vector_object_reader.h"
#include "vector/vector_pipeline.h"

namespace {

constexpr uint8_t kWhite = 63;
constexpr uint16_t kFlashRow = 48;
constexpr uint16_t kFadeInEndPosition = 4;
constexpr uint16_t kDimPosition = 6;

// Steps per frame of each camera variable.
constexpr int32_t kStepAngleX = 30;
constexpr int32_t kStepAngleY = 30;
constexpr int32_t kStepAngleZ = 45;
constexpr int32_t kStepPosX = 750;
constexpr int32_t kStepPosY = 180;
constexpr int32_t kStepPosZ = 750;

// The targets of one move; kStay keeps the variable's value at the start of the move.
constexpr int64_t kStay = INT64_MIN;
struct Move {
    int64_t angleX, angleY, angleZ, posX, posY, posZ;
};
constexpr Move kMoves[7] = {
    {kStay, 2050, kStay, 5000, kStay, kStay}, {kStay, kStay, 4096, kStay, kStay, 11370},
    {2050, kStay, 0, kStay, kStay, 11370},    {1675, 2150, 0, 7000, -6075, 17370},
    {1675, 2150, 4096, 7000, -6075, 78370},   {75, 2150, 4096, kStay, kStay, kStay},
    {75, 1925, 4096, kStay, kStay, -2630},
};

// One step toward the target without passing it.
int32_t StepToward(int32_t value, int32_t target, int32_t step) {
    if (value < target) {
        value += step;
        if (value > target) {
            value = target;
        }
    } else if (value > target) {
        value -= step;
        if (value < target) {
            value = target;
        }
    }
    return value;
}

int32_t Target(int64_t wanted, int32_t current) {
    return wanted == kStay ? current : static_cast<int32_t>(wanted);
}

// The song's position 6 dims the picture from full brightness at row 0 to 1/64 at row 63.
void DimByRow() {
    const int32_t level = 64 - int32_t{MusicInfo.row};
    for (size_t i = 0; i < FlashPalette.size(); ++i) {
        FlashPalette[i] = static_cast<uint8_t>(WrapU16(level * Palette[i]) >> 6);
    }
    SetPalette(FlashPalette);
}

// Moves the camera one step per frame until it reaches all six targets (the angles are
// then reduced to one turn) or the song is past position 6. The move is reported when
// it takes its first step and when it reaches its targets.
void MoveCamera(int moveNumber, const Move& move) {
    const int32_t targetAngleX = Target(move.angleX, CameraAngleX);
    const int32_t targetAngleY = Target(move.angleY, CameraAngleY);
    const int32_t targetAngleZ = Target(move.angleZ, CameraAngleZ);
    const int32_t targetPosX = Target(move.posX, CameraPosX);
    const int32_t targetPosY = Target(move.posY, CameraPosY);
    const int32_t targetPosZ = Target(move.posZ, CameraPosZ);
    bool started = false;
    for (;;) {
        PollMusic();
        if (MusicInfo.position == kDimPosition) {
            DimByRow();
        }
        if (MusicInfo.position > kDimPosition) {
            return;
        }
        if (!started) {
            ReportMove(moveNumber, false);
            started = true;
        }
        CameraAngleX = static_cast<int16_t>(StepToward(CameraAngleX, targetAngleX, kStepAngleX));
        CameraAngleY = static_cast<int16_t>(StepToward(CameraAngleY, targetAngleY, kStepAngleY));
        CameraAngleZ = static_cast<int16_t>(StepToward(CameraAngleZ, targetAngleZ, kStepAngleZ));
        CameraPosX = StepToward(CameraPosX, targetPosX, kStepPosX);
        CameraPosY = StepToward(CameraPosY, targetPosY, kStepPosY);
        CameraPosZ = StepToward(CameraPosZ, targetPosZ, kStepPosZ);
        WaitRetrace();
        DrawVectorFrame();
        if (CameraAngleX == targetAngleX && CameraAngleY == targetAngleY &&
            CameraAngleZ == targetAngleZ && CameraPosX == targetPosX && CameraPosY == targetPosY &&
            CameraPosZ == targetPosZ) {
            CameraAngleX = static_cast<int16_t>(CameraAngleX & 4095);
            CameraAngleY = static_cast<int16_t>(CameraAngleY & 4095);
            CameraAngleZ = static_cast<int16_t>(CameraAngleZ & 4095);
            ReportMove(moveNumber, true);
            return;
        }
    }
}

void VectorFlight() {
    CameraPosX = 32000;
    CameraPosY = -3575;
    CameraPosZ = 78370;
    CameraAngleX = 25;
    CameraAngleY = 975;
    CameraAngleZ = 4096;
    // The first frame is shown while the palette is still white.
    DrawVectorFrame();
    do {
        FadeFlashTowardPalette();
        PollMusic();
        WaitRetrace();
        SetPalette(FlashPalette);
    } while (MusicInfo.position != kFadeInEndPosition);
    for (int m = 0; m < 7; ++m) {
        MoveCamera(m + 1, kMoves[m]);
    }
}

} // namespace

void FlightScene() {
    ReportSceneStart(SceneName::kFlight);
    FlashPalette.fill(kWhite);
    WaitForRow(kFlashRow);
    SetPalette(FlashPalette);
    TextureRowWidth = 320;
    LoadVectorObject();
    LoadPicture("texture4.dat", WorkPage1);
    // Both texture numbers show the picture (set once the page surely exists).
    TextureTable[0] = TexturePicture{WorkPage1, 0};
    TextureTable[1] = TexturePicture{WorkPage1, 0};
    AllocRenderPage();
    VectorFlight();
    FreeRenderPage();
    ReportSceneEnd(SceneName::kFlight);
}
