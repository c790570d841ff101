// The text object of the camera flight and the flight itself. The object is a closed
// hall of picture tiles around the whole camera path: seen from inside, every view
// direction meets a wall, and the tiles are small against the camera's distance from
// the walls, so no tile in view reaches behind the near limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TileFace {
    std::vector<uint16_t> points; // 3 or 4 point numbers, counting from 0
    int16_t texture = 0;
};

struct FlightObject {
    std::vector<std::array<double, 3>> points; // object units
    std::vector<TileFace> faces;
};

FlightObject MakeFlightObject();

// The text of the object file: [POINT] and [FACE] blocks, one number a line, CR LF.
std::string EncodeFlightObject(const FlightObject& object);

// One camera setting as the flight scene holds it: position in 1/512 units, angles in
// 4096ths of a turn.
struct CameraSetting {
    int32_t x, y, z;
    int32_t angleX, angleY, angleZ;
};

// Every camera setting the flight draws, from its start through the seven moves when
// none is cut short.
std::vector<CameraSetting> FlightCameraSettings();
