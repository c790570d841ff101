// The hall of tiles and the camera path it is built around.
#include "flight_object.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

// The hall's corners and its tiles: 8 x 5 x 12 cells of about 20 units. The camera
// path stays at least 47 units from every wall and a tile is at most 31 units across.
constexpr double kMinX = -50, kMaxX = 110;
constexpr double kMinY = -62, kMaxY = 48;
constexpr double kMinZ = -58, kMaxZ = 206;
constexpr int kCellsX = 8, kCellsY = 5, kCellsZ = 12;

struct Builder {
    FlightObject object;
    std::map<std::tuple<int, int, int>, uint16_t> known; // grid corner -> point number

    uint16_t Point(int i, int j, int k) {
        const auto key = std::make_tuple(i, j, k);
        const auto found = known.find(key);
        if (found != known.end()) {
            return found->second;
        }
        object.points.push_back({kMinX + (kMaxX - kMinX) * i / kCellsX,
                                 kMinY + (kMaxY - kMinY) * j / kCellsY,
                                 kMinZ + (kMaxZ - kMinZ) * k / kCellsZ});
        const auto number = static_cast<uint16_t>(object.points.size() - 1);
        known.emplace(key, number);
        return number;
    }
};

using Corner = std::array<int, 3>;

// One wall: a grid of tiles from its corner along `right` and `down` (as seen from inside
// the hall), each tile's corners in the order top left, top right, bottom right, bottom
// left, so that every tile shows the picture upright and unmirrored.
void AddWall(Builder& builder, Corner origin, Corner right, Corner down, int across, int along) {
    for (int j = 0; j < along; ++j) {
        for (int i = 0; i < across; ++i) {
            const auto at = [&](int a, int b) {
                return builder.Point(origin[0] + right[0] * a + down[0] * b,
                                     origin[1] + right[1] * a + down[1] * b,
                                     origin[2] + right[2] * a + down[2] * b);
            };
            TileFace face;
            face.points = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            face.texture = static_cast<int16_t>((i + j) % 2);
            builder.object.faces.push_back(face);
        }
    }
}

// A tilted cube floating in the hall, its corners rounded to 1/8 unit.
void AddCube(FlightObject& object, std::array<double, 3> centre, double half, double turn,
             double tilt, int16_t texture) {
    const auto first = static_cast<uint16_t>(object.points.size());
    for (int corner = 0; corner < 8; ++corner) {
        const double x = (corner & 1) != 0 ? half : -half;
        const double y = (corner & 2) != 0 ? half : -half;
        const double z = (corner & 4) != 0 ? half : -half;
        const double x1 = x * std::cos(turn) + z * std::sin(turn);
        const double z1 = -x * std::sin(turn) + z * std::cos(turn);
        const double y2 = y * std::cos(tilt) - z1 * std::sin(tilt);
        const double z2 = y * std::sin(tilt) + z1 * std::cos(tilt);
        const auto snap = [](double v) { return std::round(v * 8) / 8; };
        object.points.push_back({snap(centre[0] + x1), snap(centre[1] + y2), snap(centre[2] + z2)});
    }
    const int sides[6][4] = {{2, 3, 1, 0}, {4, 5, 7, 6}, {6, 2, 0, 4},
                             {1, 3, 7, 5}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    for (const auto& side : sides) {
        TileFace face;
        for (int corner : side) {
            face.points.push_back(static_cast<uint16_t>(first + corner));
        }
        face.texture = texture;
        object.faces.push_back(face);
    }
}

void AppendNumber(std::string& text, double value) {
    char buffer[32];
    // Three decimals, trailing zeros and a bare point dropped ("62.5", "-7", "0").
    int length = std::snprintf(buffer, sizeof buffer, "%.3f", value == 0 ? 0.0 : value);
    while (length > 0 && buffer[length - 1] == '0') {
        --length;
    }
    if (length > 0 && buffer[length - 1] == '.') {
        --length;
    }
    if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
        buffer[0] = '0';
        length = 1;
    }
    text.append(buffer, static_cast<size_t>(length));
    text.append("\r\n");
}

// The flight's moves: targets of angle x, y, z and position x, y, z; kKeep keeps the
// value the variable has when the move begins.
constexpr int32_t kKeep = INT32_MIN;
constexpr int32_t kMoves[7][6] = {
    {kKeep, 2050, kKeep, 5000, kKeep, kKeep}, {kKeep, kKeep, 4096, kKeep, kKeep, 11370},
    {2050, kKeep, 0, kKeep, kKeep, 11370},    {1675, 2150, 0, 7000, -6075, 17370},
    {1675, 2150, 4096, 7000, -6075, 78370},   {75, 2150, 4096, kKeep, kKeep, kKeep},
    {75, 1925, 4096, kKeep, kKeep, -2630},
};
constexpr int32_t kSteps[6] = {30, 30, 45, 750, 180, 750};

} // namespace

FlightObject MakeFlightObject() {
    Builder builder;
    const int nx = kCellsX, ny = kCellsY, nz = kCellsZ;
    // Grid y grows with object y, which is up on the screen; "down" is toward lower j.
    AddWall(builder, {0, ny, nz}, {1, 0, 0}, {0, -1, 0}, nx, ny);   // far wall, z max
    AddWall(builder, {nx, ny, 0}, {-1, 0, 0}, {0, -1, 0}, nx, ny);  // near wall, z min
    AddWall(builder, {0, ny, 0}, {0, 0, 1}, {0, -1, 0}, nz, ny);    // left wall, x min
    AddWall(builder, {nx, ny, nz}, {0, 0, -1}, {0, -1, 0}, nz, ny); // right wall, x max
    AddWall(builder, {0, ny, 0}, {1, 0, 0}, {0, 0, 1}, nx, nz);     // ceiling, y max
    AddWall(builder, {0, 0, nz}, {1, 0, 0}, {0, 0, -1}, nx, nz);    // floor, y min
    // Cubes floating beside the path: at least 25 units from it, 16 from every wall.
    const struct {
        std::array<double, 3> centre;
        double turn, tilt;
    } cubes[] = {
        {{60, -30, 40}, 0.6, 0.3},   {{60, 20, 95}, 0.2, 0.7},   {{-22, 18, 60}, 0.9, 0.4},
        {{-22, -35, 115}, 0.4, 0.9}, {{80, -35, 130}, 0.7, 0.2}, {{42, 16, 182}, 0.3, 0.5},
        {{-20, -38, 8}, 0.8, 0.6},   {{45, 22, 0}, 0.5, 0.8},
    };
    for (const auto& cube : cubes) {
        AddCube(builder.object, cube.centre, 8, cube.turn, cube.tilt, 1);
    }
    return builder.object;
}

std::string EncodeFlightObject(const FlightObject& object) {
    std::string text;
    for (const auto& point : object.points) {
        text += "[POINT]\r\n";
        for (double value : point) {
            AppendNumber(text, value);
        }
    }
    for (const TileFace& face : object.faces) {
        text += "[FACE]\r\n";
        AppendNumber(text, static_cast<double>(face.points.size()));
        for (uint16_t point : face.points) {
            AppendNumber(text, point);
        }
        text += "[TEXTURE]\r\n";
        AppendNumber(text, face.texture);
    }
    return text;
}

std::vector<CameraSetting> FlightCameraSettings() {
    int32_t values[6] = {25, 975, 4096, 32000, -3575, 78370};
    std::vector<CameraSetting> settings;
    const auto record = [&] {
        settings.push_back({values[3], values[4], values[5], values[0], values[1], values[2]});
    };
    record();
    for (const auto& move : kMoves) {
        int32_t target[6];
        for (int k = 0; k < 6; ++k) {
            target[k] = move[k] == kKeep ? values[k] : move[k];
        }
        for (;;) {
            for (int k = 0; k < 6; ++k) {
                if (values[k] < target[k]) {
                    values[k] = std::min(values[k] + kSteps[k], target[k]);
                } else if (values[k] > target[k]) {
                    values[k] = std::max(values[k] - kSteps[k], target[k]);
                }
            }
            record();
            bool done = true;
            for (int k = 0; k < 6; ++k) {
                done = done && values[k] == target[k];
            }
            if (done) {
                for (int k = 0; k < 3; ++k) {
                    values[k] &= 4095;
                }
                break;
            }
        }
    }
    return settings;
}
