// The mesh file reader. The counts are stored first and the entries go straight into the
// shared buffers, record after record, so a short file leaves everything before its
// break in place. A scan of the same bytes comes first and refuses a mesh that breaks
// the buffers' limits before any buffer is touched.
#include "mesh/mesh_reader.h"

#include <algorithm>

#include "platform/files.h"

namespace {

// Reads the file's signed 16-bit records one at a time.
class RecordReader {
  public:
    explicit RecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // False when fewer than two bytes are left.
    bool Read(int16_t& value) {
        if (bytes_.size() - offset_ < 2) {
            return false;
        }
        const auto low = static_cast<uint16_t>(bytes_[offset_]);
        const auto high = static_cast<uint16_t>(bytes_[offset_ + 1]);
        value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        offset_ += 2;
        return true;
    }
    size_t Offset() const { return offset_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
};

bool ReadTriple(RecordReader& reader, int16_t (&triple)[3]) {
    return reader.Read(triple[0]) && reader.Read(triple[1]) && reader.Read(triple[2]);
}

} // namespace

MeshFileFacts ScanMesh(std::span<const uint8_t> bytes) {
    MeshFileFacts facts;
    RecordReader reader(bytes);
    facts.hasVertexCount = reader.Read(facts.vertexCount);
    if (!facts.hasVertexCount) {
        return facts;
    }
    int16_t triple[3];
    for (int32_t k = 1; k <= facts.vertexCount; ++k) {
        if (!ReadTriple(reader, triple)) {
            return facts;
        }
        const MeshVertex vertex{triple[0], triple[1], triple[2]};
        if (facts.verticesPresent == 0) {
            facts.minimum = facts.maximum = vertex;
        }
        facts.minimum = {std::min(facts.minimum.x, vertex.x), std::min(facts.minimum.y, vertex.y),
                         std::min(facts.minimum.z, vertex.z)};
        facts.maximum = {std::max(facts.maximum.x, vertex.x), std::max(facts.maximum.y, vertex.y),
                         std::max(facts.maximum.z, vertex.z)};
        ++facts.verticesPresent;
    }
    facts.hasFaceCount = reader.Read(facts.faceCount);
    if (!facts.hasFaceCount) {
        return facts;
    }
    for (int32_t k = 1; k <= facts.faceCount; ++k) {
        // A face cut short by the end of the file still counts its vertex numbers, since
        // the reader stores each number as it comes.
        int16_t number = 0;
        for (int corner = 0; corner < 3; ++corner) {
            if (!reader.Read(number)) {
                return facts;
            }
            if (number < 1 || number > facts.vertexCount) {
                if (facts.badVertexNumbers == 0) {
                    facts.firstBadFace = k;
                }
                ++facts.badVertexNumbers;
            }
        }
        ++facts.facesPresent;
    }
    facts.complete = true;
    facts.bytesUsed = reader.Offset();
    return facts;
}

bool MeshBreaksLimits(const MeshFileFacts& facts) {
    if (facts.hasVertexCount && (facts.vertexCount < 1 || facts.vertexCount > kMeshCapacity)) {
        return true;
    }
    if (facts.hasFaceCount && (facts.faceCount < 0 || facts.faceCount > kMeshCapacity)) {
        return true;
    }
    return facts.badVertexNumbers > 0;
}

uint16_t ReadMesh(std::span<const uint8_t> bytes) {
    const MeshFileFacts facts = ScanMesh(bytes);
    if (MeshBreaksLimits(facts)) {
        return RunTime::kRangeCheck;
    }
    RecordReader reader(bytes);
    int16_t value = 0;
    if (!reader.Read(value)) {
        return RunTime::kReadPastEnd;
    }
    VertexCount = value;
    for (int32_t k = 0; k < VertexCount; ++k) {
        MeshVertex& vertex = MeshVertices[k];
        for (int32_t* coordinate : {&vertex.x, &vertex.y, &vertex.z}) {
            if (!reader.Read(value)) {
                return RunTime::kReadPastEnd;
            }
            *coordinate = value;
        }
    }
    if (!reader.Read(value)) {
        return RunTime::kReadPastEnd;
    }
    FaceCount = value;
    for (int32_t k = 0; k < FaceCount; ++k) {
        MeshFace& face = MeshFaces[k];
        for (int32_t* number : {&face.a, &face.b, &face.c}) {
            if (!reader.Read(value)) {
                return RunTime::kReadPastEnd;
            }
            *number = value;
        }
    }
    return 0;
}

void LoadMesh(const char* name) {
    DataFile file;
    if (const uint16_t openError = file.Open(name); openError != 0) {
        RunTimeError(openError);
    }
    // Bytes beyond the largest mesh the buffers hold are never needed: a file whose
    // counts ask for more is refused whatever follows.
    static uint8_t fileBytes[kMeshFileMaxBytes];
    const size_t size = file.Read(fileBytes, sizeof fileBytes);
    file.Close();
    if (const uint16_t error = ReadMesh({fileBytes, size}); error != 0) {
        RunTimeError(error);
    }
}
