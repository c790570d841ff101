// The textured vector object seen from the camera, one frame per call: the view matrix
// from the camera, every point transformed and projected once, a depth per face, the
// faces sorted far to near and painted in that order into RenderPage (no depth buffer,
// no culling by orientation), then the page shown at the next retrace. RenderPage is
// never cleared: pixels no face covers keep the previous frame.
#pragma once

#include <array>
#include <cstdint>

#include "vector/fixed_point.h"

// Points nearer than 5.0 in view depth are not projected; faces using them are left out.
inline constexpr Fixed kNearLimit = 2560;

// The camera, written by the flight: position in object space, angles 4096 per turn.
extern Fixed CameraPosX;
extern Fixed CameraPosY;
extern Fixed CameraPosZ;
extern int16_t CameraAngleX;
extern int16_t CameraAngleY;
extern int16_t CameraAngleZ;
// Rebuilt every frame from the camera.
extern Matrix4 ViewMatrix;

// A texture picture: the 64 KiB page that holds it and the offset of its first pixel.
struct TexturePicture {
    const uint8_t* page = nullptr;
    uint16_t base = 0;
};
// Indexed by a face's texture number. The flight sets entries 0 and 1.
extern std::array<TexturePicture, 3> TextureTable;

// Puts the faces into the drawing order in file order (depths left as they are).
void InitVectorFaceOrder();
// Draws one frame into RenderPage without showing it.
void RenderVectorFrame();
// Draws one frame, waits for the retrace and shows RenderPage.
void DrawVectorFrame();
