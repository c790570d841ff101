// The text object reader. A number line holds its number after any spaces, control
// characters and empty lines; the number ends at the next space, tab or line end (CR)
// and the rest of its line is ignored, so any other character straight after it (a lone
// LF, a form feed) makes it malformed. A number missing at the end of the file is 0.
#include "vector/vector_object_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/program_end.h"
#include "vector/vector_blocks.h"
#include "vector/vector_pipeline.h"

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEndOfFile = 26;
constexpr size_t kLineLength = 255; // characters of a line that count

// The file as text: a position in its bytes, which end at the first character 26.
class ObjectText {
  public:
    explicit ObjectText(std::span<const uint8_t> bytes) : bytes_(bytes) {
        for (size_t i = 0; i < bytes_.size(); ++i) {
            if (bytes_[i] == kEndOfFile) {
                bytes_ = bytes_.first(i);
                break;
            }
        }
    }

    bool AtEnd() const { return pos_ >= bytes_.size(); }

    // The rest of the current line (up to 255 characters), moving to the next line.
    std::string_view ReadLine() {
        const size_t start = pos_;
        while (!AtEnd() && bytes_[pos_] != kCarriageReturn) {
            ++pos_;
        }
        const size_t length = std::min(pos_ - start, kLineLength);
        NextLine();
        return {reinterpret_cast<const char*>(bytes_.data() + start), length};
    }

    // The next word after spaces, control characters and line ends, up to the next
    // space, tab or CR; empty at the end.
    std::string_view ReadWord() {
        while (!AtEnd() && bytes_[pos_] <= ' ') {
            ++pos_;
        }
        const size_t start = pos_;
        while (!AtEnd() && !EndsWord(bytes_[pos_])) {
            ++pos_;
        }
        return {reinterpret_cast<const char*>(bytes_.data() + start), pos_ - start};
    }

    // Drops the rest of the current line and its end.
    void NextLine() {
        while (!AtEnd() && bytes_[pos_] != kCarriageReturn) {
            ++pos_;
        }
        if (!AtEnd()) {
            ++pos_; // the CR
            if (!AtEnd() && bytes_[pos_] == kLineFeed) {
                ++pos_;
            }
        }
    }

  private:
    static bool EndsWord(uint8_t c) { return c == ' ' || c == kTab || c == kCarriageReturn; }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of digits; false if there is none.
bool SkipDigits(std::string_view word, size_t& i) {
    const size_t start = i;
    while (i < word.size() && IsDigit(word[i])) {
        ++i;
    }
    return i > start;
}

// A whole decimal number with an optional sign, keeping the low 16 bits of its value.
std::optional<int16_t> ParseInteger(std::string_view word) {
    if (word.empty()) {
        return int16_t{0}; // missing at the end of the file
    }
    size_t i = 0;
    const bool negative = word[0] == '-';
    if (word[0] == '-' || word[0] == '+') {
        ++i;
    }
    if (!SkipDigits(word, i) || i != word.size()) {
        return std::nullopt;
    }
    uint16_t value = 0;
    for (size_t k = negative || word[0] == '+' ? 1 : 0; k < word.size(); ++k) {
        value = static_cast<uint16_t>(value * 10U + static_cast<unsigned>(word[k] - '0'));
    }
    if (negative) {
        value = static_cast<uint16_t>(0U - value);
    }
    return static_cast<int16_t>(value);
}

// A decimal number with optional sign, fraction and exponent: [sign] digits [. digits]
// [e [sign] digits].
std::optional<double> ParseReal(std::string_view word) {
    if (word.empty()) {
        return 0.0; // missing at the end of the file
    }
    size_t i = 0;
    if (word[0] == '-' || word[0] == '+') {
        ++i;
    }
    if (!SkipDigits(word, i)) {
        return std::nullopt;
    }
    if (i < word.size() && word[i] == '.') {
        ++i;
        if (!SkipDigits(word, i)) {
            return std::nullopt;
        }
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
            ++i;
        }
        if (!SkipDigits(word, i)) {
            return std::nullopt;
        }
    }
    if (i != word.size()) {
        return std::nullopt;
    }
    const size_t skipPlus = word[0] == '+' ? 1 : 0; // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(word.data() + skipPlus, word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small to matter becomes 0; too large is caught by the range check.
        const std::string copy(word);
        return std::strtod(copy.c_str(), nullptr);
    }
    if (error != std::errc{} || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// The coordinate times 512, rounded to the nearest integer with halves away from zero;
// nothing if that does not fit a Fixed.
std::optional<Fixed> ScaleCoordinate(double units) {
    const double scaled = std::round(units * 512.0);
    if (!std::isfinite(scaled) || scaled < -2147483648.0 || scaled > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<Fixed>(scaled);
}

struct ReadFailure {
    VectorReadStatus status;
    std::string problem;
};

VectorReadResult Fail(const ReadFailure& failure) {
    VectorReadResult result;
    result.status = failure.status;
    result.problem = failure.problem;
    result.points = VectorPointCount;
    result.faces = VectorFaceCount;
    // The blocks never keep an object that broke a rule.
    VectorPointCount = 0;
    VectorFaceCount = 0;
    return result;
}

ReadFailure BadData(std::string problem) {
    return ReadFailure{VectorReadStatus::kBadVectorData, std::move(problem)};
}

// The word as it can be printed on one line: control characters as \xNN.
std::string Printable(std::string_view word) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const char c : word) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < ' ' || byte == 0x7F) {
            text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
        } else {
            text += c;
        }
    }
    return text;
}

ReadFailure BadNumber(std::string_view word) {
    return ReadFailure{VectorReadStatus::kInvalidNumber,
                       "not a number: \"" + Printable(word.substr(0, 40)) + "\""};
}

std::optional<ReadFailure> ReadPoint(ObjectText& text) {
    if (VectorPointCount >= kVectorCapacity) {
        return BadData("more than 501 points");
    }
    Fixed coordinate[3] = {};
    for (Fixed& c : coordinate) {
        const std::string_view word = text.ReadWord();
        text.NextLine();
        const std::optional<double> units = ParseReal(word);
        if (!units) {
            return BadNumber(word);
        }
        const std::optional<Fixed> scaled = ScaleCoordinate(*units);
        if (!scaled) {
            return BadData("point " + std::to_string(VectorPointCount) +
                           " has a coordinate beyond the fixed-point range");
        }
        c = *scaled;
    }
    VectorPoints[VectorPointCount] = Vector3{coordinate[0], coordinate[1], coordinate[2]};
    ++VectorPointCount;
    return std::nullopt;
}

std::optional<ReadFailure> ReadInteger(ObjectText& text, int16_t& value) {
    const std::string_view word = text.ReadWord();
    text.NextLine();
    const std::optional<int16_t> number = ParseInteger(word);
    if (!number) {
        return BadNumber(word);
    }
    value = *number;
    return std::nullopt;
}

std::optional<ReadFailure> ReadFace(ObjectText& text) {
    const std::string face = "face " + std::to_string(VectorFaceCount);
    if (VectorFaceCount >= kVectorCapacity) {
        return BadData("more than 501 faces");
    }
    int16_t count = 0;
    if (auto failure = ReadInteger(text, count)) {
        return failure;
    }
    if (count < kMinFaceVertices || count > kMaxFaceVertices) {
        return BadData(face + " has " + std::to_string(count) + " points (3 or 4 allowed)");
    }
    VectorFace& record = *VectorFaceRecord(VectorFaceCount);
    record = VectorFace{};
    record.count = count;
    for (int16_t k = 0; k < count; ++k) {
        if (auto failure = ReadInteger(text, record.vertex[static_cast<size_t>(k)])) {
            return failure;
        }
    }
    if (text.ReadLine() != "[TEXTURE]") {
        return BadData(face + ": no \"[TEXTURE]\" line after its points");
    }
    if (auto failure = ReadInteger(text, record.texture)) {
        return failure;
    }
    if (record.texture != 0 && record.texture != 1) {
        return BadData(face + " has texture " + std::to_string(record.texture) +
                       " (0 or 1 allowed)");
    }
    VectorFaces[VectorFaceCount] = &record;
    ++VectorFaceCount;
    return std::nullopt;
}

// A face may name points that come later in the file, so the numbers are checked once
// every point has been read.
std::optional<ReadFailure> CheckVertexNumbers() {
    for (int16_t i = 0; i < VectorFaceCount; ++i) {
        const VectorFace& face = *VectorFaces[i];
        for (int16_t k = 0; k < face.count; ++k) {
            const int16_t vertex = face.vertex[static_cast<size_t>(k)];
            if (vertex < 0 || vertex >= VectorPointCount) {
                return BadData("face " + std::to_string(i) + " names point " +
                               std::to_string(vertex) + " of " + std::to_string(VectorPointCount));
            }
        }
    }
    return std::nullopt;
}

} // namespace

VectorReadResult ReadVectorObject(std::span<const uint8_t> bytes) {
    AllocateVectorBlocks();
    VectorPointCount = 0;
    VectorFaceCount = 0;
    ObjectText text(bytes);
    while (!text.AtEnd()) {
        const std::string_view line = text.ReadLine();
        std::optional<ReadFailure> failure;
        if (line == "[POINT]") {
            failure = ReadPoint(text);
        } else if (line == "[FACE]") {
            failure = ReadFace(text);
        }
        if (failure) {
            return Fail(*failure);
        }
    }
    if (auto failure = CheckVertexNumbers()) {
        return Fail(*failure);
    }
    InitVectorFaceOrder();
    VectorReadResult result;
    result.points = VectorPointCount;
    result.faces = VectorFaceCount;
    return result;
}

void LoadVectorObjectFrom(const char* name) {
    DataFile file;
    if (const uint16_t code = file.Open(name); code != 0) {
        RunTimeError(code);
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const size_t read = file.Read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + read);
        if (read < sizeof chunk) {
            break;
        }
    }
    // A read that failed is no end of the file: what came before it is not read as the
    // whole object.
    if (file.ReadFailed()) {
        RunTimeError(RunTime::kDiskReadError);
    }
    file.Close();
    const VectorReadResult result = ReadVectorObject(bytes);
    switch (result.status) {
    case VectorReadStatus::kLoaded:
        return;
    case VectorReadStatus::kBadVectorData:
        FatalExit(kBadVectorDataMessage, 1);
    case VectorReadStatus::kInvalidNumber:
        RunTimeError(RunTime::kInvalidNumericFormat);
    }
}

void LoadVectorObject() {
    LoadVectorObjectFrom(kVectorObjectFile);
}
