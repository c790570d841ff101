// The text object: read as the intro reads it, checked against its limits, and flown
// through along the camera path to see that every frame is painted edge to edge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content_rules.h"
#include "flight_object.h"
#include "screen/pages.h"
#include "vector/polygon_filler.h"

namespace {

// Formats into a 256-byte buffer, and snprintf cuts anything longer, so every message is at most
// 255 characters.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// The object file as a stream of lines ended by CR (one LF after it is dropped); a
// character 26 ends the file.
class ObjectStream {
  public:
    // Keeps the text up to the first character 26. If there is none, find returns npos and substr
    // keeps the whole text.
    explicit ObjectStream(std::string_view text) : text_(text.substr(0, text.find('\x1a'))) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    // Collects characters up to CR, then consumes the CR and one LF after it. Only the first 255
    // characters are returned; the rest of a longer line is consumed and lost.
    std::string ReadLine() {
        std::string line;
        while (!AtEnd() && text_[at_] != '\r') {
            line += text_[at_++];
        }
        SkipLineEnd();
        return line.substr(0, 255);
    }

    // The next number word: control characters, spaces and empty lines before it are
    // skipped, the rest of its line is dropped. Empty at the end of the file.
    std::string ReadWord() {
        // Skips every byte from 0 to 32, including CR and LF, so blank lines before a number
        // vanish.
        while (!AtEnd() && static_cast<unsigned char>(text_[at_]) <= 32) {
            ++at_;
        }
        std::string word;
        // A word ends only at a space, a tab or a CR.
        while (!AtEnd() && text_[at_] != ' ' && text_[at_] != '\t' && text_[at_] != '\r') {
            word += text_[at_++];
        }
        // Anything after the word on its line, such as a remark, is skipped so the next read
        // starts on a fresh line.
        while (!AtEnd() && text_[at_] != '\r') {
            ++at_;
        }
        SkipLineEnd();
        return word;
    }

  private:
    void SkipLineEnd() {
        if (!AtEnd() && text_[at_] == '\r') {
            ++at_;
            if (!AtEnd() && text_[at_] == '\n') {
                ++at_;
            }
        }
    }
    std::string_view text_;
    size_t at_ = 0;
};

// An empty word, as at the end of the file, reads as 0 and counts as success. Otherwise strtod
// must consume the whole word. Words holding x, p or n are refused, which rules out the hex,
// infinity and NaN forms that strtod would accept.
bool ReadReal(ObjectStream& stream, double& value) {
    const std::string word = stream.ReadWord();
    if (word.empty()) {
        value = 0;
        return true;
    }
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && word.find_first_of("xXpPnN") == std::string::npos;
}

// Accepts only an optional sign followed by at least one digit. The value wraps modulo 65536 into
// int16_t, so 40000 becomes -25536. An empty word reads as 0 and counts as success.
bool ReadInteger(ObjectStream& stream, int16_t& value) {
    const std::string word = stream.ReadWord();
    if (word.empty()) {
        value = 0;
        return true;
    }
    size_t start = (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (start == word.size() || word.find_first_not_of("0123456789", start) != std::string::npos) {
        return false;
    }
    const long long whole = std::strtoll(word.c_str(), nullptr, 10);
    value = static_cast<int16_t>(static_cast<uint16_t>(whole));
    return true;
}

} // namespace

// Scans line by line for [POINT] and [FACE] headers, and all other lines are passed over. A point
// is three reals; a face is a count, that many indices, a [TEXTURE] line and a texture number.
// Reading stops at the first error, which is kept as text.
ObjectText ReadObjectText(std::string_view text) {
    ObjectText object;
    ObjectStream stream(text);
    while (!stream.AtEnd() && object.error.empty()) {
        const std::string line = stream.ReadLine();
        if (line == "[POINT]") {
            double coordinates[3];
            for (double& coordinate : coordinates) {
                if (!ReadReal(stream, coordinate)) {
                    object.error = "invalid numeric format (106) in a point";
                }
            }
            const auto fixed = [](double units) {
                // Points are stored in 512ths of a unit, rounded to the nearest one, so 1.5
                // becomes 768.
                return static_cast<Fixed>(std::lround(units * 512.0));
            };
            object.points.push_back(
                {fixed(coordinates[0]), fixed(coordinates[1]), fixed(coordinates[2])});
        } else if (line == "[FACE]") {
            ObjectFace face;
            if (!ReadInteger(stream, face.count)) {
                object.error = "invalid numeric format (106) in a face";
                break;
            }
            // The loop ends early on an error. A count of zero or less reads no indices.
            for (int k = 0; k < face.count && object.error.empty(); ++k) {
                int16_t point = 0;
                if (!ReadInteger(stream, point)) {
                    object.error = "invalid numeric format (106) in a face";
                }
                face.points.push_back(point);
            }
            if (!object.error.empty()) {
                break;
            }
            // ReadWord has already consumed the line end of the last index, so the [TEXTURE]
            // header must be the very next line.
            if (stream.ReadLine() != "[TEXTURE]") {
                object.error = "a face without its [TEXTURE] line (bad vector data)";
                break;
            }
            if (!ReadInteger(stream, face.texture)) {
                object.error = "invalid numeric format (106) in a texture number";
                break;
            }
            object.faces.push_back(face);
        }
    }
    return object;
}

// For each camera setting of the flight, transforms every point, clears the page to 0, draws each
// fully visible face with an all-1 texture, then counts the picture pixels still 0. Uses the
// shared RenderPage and TextureRowWidth, and restores the width before returning.
FlightCover MeasureFlightCover(const ObjectText& object) {
    FlightCover cover;
    // Starts at the face count so that std::min can lower it. With no camera settings, it stays at
    // the face count.
    cover.facesDrawnLeast = static_cast<int>(object.faces.size());
    const uint16_t savedRowWidth = TextureRowWidth;
    TextureRowWidth = 320;
    // A texture of all 1s makes every painted pixel nonzero, so the zeros left afterwards are
    // exactly the pixels no face covered.
    std::vector<uint8_t> texture(kPageBytes, 1);
    AllocRenderPage();
    std::vector<Vector3> view(object.points.size());
    std::vector<ScreenPoint> screen(object.points.size());
    std::vector<uint8_t> visible(object.points.size());
    for (const CameraSetting& camera : FlightCameraSettings()) {
        Matrix4 matrix;
        BuildViewMatrix(camera.x, camera.y, camera.z, 512, 432, 512,
                        static_cast<int16_t>(camera.angleX), static_cast<int16_t>(camera.angleY),
                        static_cast<int16_t>(camera.angleZ), matrix);
        for (size_t i = 0; i < object.points.size(); ++i) {
            MatTransform(object.points[i], matrix, view[i]);
            // A point with view z below 2560 is not projected, and any face using it is skipped
            // whole.
            visible[i] = view[i].z >= 2560;
            if (visible[i] != 0) {
                ProjectPoint(view[i], screen[i]);
            }
        }
        std::fill(RenderPage, RenderPage + kPageBytes, uint8_t{0});
        int drawn = 0;
        for (const ObjectFace& face : object.faces) {
            // Faces that are not triangles or quads are not drawn.
            if (face.count < 3 || face.count > 4) {
                continue;
            }
            ScreenPoint corners[4];
            bool shown = true;
            for (int k = 0; k < face.count; ++k) {
                const auto point = static_cast<size_t>(face.points[static_cast<size_t>(k)]);
                if (point >= object.points.size() || visible[point] == 0) {
                    shown = false;
                    break;
                }
                corners[k] = screen[point];
                // z is in 512ths, and a visible point has z of at least 2560, so depth is at least
                // 5 and never zero.
                const int64_t depth = view[point].z / 512;
                // For example, x = 5120 at z = 5120 gives a depth of 10 and an offset of 512.
                cover.largestScreenOffset = static_cast<int32_t>(std::max<int64_t>(
                    {cover.largestScreenOffset, std::abs(int64_t{view[point].x} / depth),
                     std::abs(int64_t{view[point].y} / depth)}));
            }
            if (shown) {
                for (int k = 0; k < face.count; ++k) {
                    const ScreenPoint& from = corners[k];
                    const ScreenPoint& to = corners[(k + 1) % face.count];
                    const int32_t across = std::abs(int32_t{to.x} - from.x);
                    const int32_t down = std::abs(int32_t{to.y} - from.y);
                    // An edge counts as long when its screen length across plus down exceeds
                    // 32767.
                    cover.longEdges += across + down > 32767;
                }
                DrawTexturedPolygon(corners, PictureCorners.data(),
                                    static_cast<uint16_t>(face.count), texture.data(), 0);
                ++drawn;
            }
        }
        // Only the first kPictureBytes of the page are counted as the picture.
        const auto gaps = std::count(RenderPage, RenderPage + kPictureBytes, uint8_t{0});
        cover.uncoveredPixels += gaps;
        cover.framesWithGaps += gaps > 0;
        cover.facesDrawnLeast = std::min(cover.facesDrawnLeast, drawn);
        ++cover.frames;
    }
    FreeRenderPage();
    TextureRowWidth = savedRowWidth;
    return cover;
}

// Checks parsing, then counts, then per-face limits, each returning at the first failure, so only
// an object passing all three is flown.
Verdict CheckObject(std::span<const uint8_t> bytes) {
    Verdict verdict{"obj3.dat", {}, {}};
    const ObjectText object =
        ReadObjectText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!object.error.empty()) {
        verdict.problems.push_back(object.error);
        return verdict;
    }
    const size_t points = object.points.size();
    const size_t faces = object.faces.size();
    // Up to 501 points and 1 to 501 faces pass this check.
    if (points > 501 || faces > 501 || faces == 0) {
        verdict.problems.push_back(
            Format("%zu points and %zu faces (1 to 501 each)", points, faces));
        return verdict;
    }
    int broken = 0;
    for (const ObjectFace& face : object.faces) {
        bool good =
            (face.count == 3 || face.count == 4) && (face.texture == 0 || face.texture == 1);
        for (int16_t point : face.points) {
            // Every index must lie from 0 to points - 1.
            good = good && point >= 0 && static_cast<size_t>(point) < points;
        }
        broken += !good;
    }
    if (broken > 0) {
        verdict.problems.push_back(
            Format("%d faces break the limits (3 or 4 points, textures 0 or 1)", broken));
        return verdict;
    }
    const FlightCover cover = MeasureFlightCover(object);
    verdict.facts = Format("%zu points, %zu faces; flight of %d frames: %d with gaps, "
                           "at least %d faces drawn, corners within %d pixels of the centre",
                           points, faces, cover.frames, cover.framesWithGaps, cover.facesDrawnLeast,
                           cover.largestScreenOffset);
    if (cover.framesWithGaps > 0) {
        verdict.problems.push_back(Format("%lld pixels left unpainted in %d frames",
                                          static_cast<long long>(cover.uncoveredPixels),
                                          cover.framesWithGaps));
    }
    if (cover.longEdges > 0) {
        verdict.problems.push_back(
            Format("%d drawn edges too long for the 16-bit edge stepping", cover.longEdges));
    }
    return verdict;
}
