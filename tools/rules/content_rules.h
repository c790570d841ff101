// The rules every shipped data file must keep: picture layout and colours, font cells,
// mesh limits and winding, the text object's limits and its cover of the flight's view,
// and the song's channels and sync notes. Each check returns one verdict per file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vector/fixed_point.h"

struct Verdict {
    std::string file;
    std::string facts;                 // what was measured, for the one-line report
    std::vector<std::string> problems; // every rule broken; none means the file passes
    bool Passed() const { return problems.empty(); }
};

Verdict CheckPicture(std::string_view name, std::span<const uint8_t> bytes);
Verdict CheckMesh(std::string_view name, std::span<const uint8_t> bytes);
Verdict CheckObject(std::span<const uint8_t> bytes);
Verdict CheckSong(const std::string& path);

// The nine files of a data folder, in a fixed order; a missing file fails its verdict.
std::vector<Verdict> CheckDataFolder(const std::string& folder);

// The text object as the intro reads it.
struct ObjectFace {
    int16_t count = 0;
    int16_t texture = 0;
    std::vector<int16_t> points;
};
struct ObjectText {
    std::vector<Vector3> points; // object units times 512, rounded half away from zero
    std::vector<ObjectFace> faces;
    std::string error; // empty when the file reads as the intro reads it
};
ObjectText ReadObjectText(std::string_view text);

// How well the object covers the view along the whole flight: the page is never cleared,
// so every pixel must be painted by some face in every frame.
struct FlightCover {
    int frames = 0;
    int framesWithGaps = 0;
    int64_t uncoveredPixels = 0;
    int32_t largestScreenOffset = 0; // largest |x - 160| or |y - 100| of a drawn corner
    int longEdges = 0;       // drawn edges so long on both axes that the 16-bit x stepping wraps
    int facesDrawnLeast = 0; // fewest faces drawn in one frame
};
FlightCover MeasureFlightCover(const ObjectText& object);

// The shape of a triangle mesh.
struct MeshShape {
    bool closed = false;         // every edge belongs to exactly two faces, wound oppositely
    int64_t volume6 = 0;         // six times the signed volume: positive when wound outward
    int degenerateFaces = 0;     // faces of zero area
    int screenWindingErrors = 0; // sampled views where a facing face is not anticlockwise
    int normalWraps = 0;         // sampled views where a face normal overflows 16 bits
    int32_t extent[3] = {0, 0, 0};
};
MeshShape AnalyseMesh(std::span<const uint8_t> bytes, int16_t viewDistance);
