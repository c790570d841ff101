// The mesh file reader: a triangle mesh stored as signed 16-bit little-endian numbers
// (vertex count, x y z per vertex, face count, a b c per face) goes into the mesh
// buffers. A file that would overrun the buffers is refused before anything is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mesh/mesh_buffers.h"

// The most bytes a mesh within the buffers' limits can use: two counts and 1400 entries
// of three numbers each for vertices and for faces.
inline constexpr size_t kMeshFileMaxBytes = 2 * (2 + 3 * 1400 + 3 * 1400);

// What a mesh file holds, read without storing anything and without regard to limits.
struct MeshFileFacts {
    bool hasVertexCount = false;
    int16_t vertexCount = 0;
    int32_t verticesPresent = 0; // complete vertex entries, at most the count
    bool hasFaceCount = false;
    int16_t faceCount = 0;
    int32_t facesPresent = 0;     // complete face entries, at most the count
    int32_t badVertexNumbers = 0; // vertex numbers of the faces outside 1 to the count
    int32_t firstBadFace = 0;     // the face number holding the first of them (0: none)
    bool complete = false;        // the file holds everything its counts promise
    size_t bytesUsed = 0;         // bytes up to the end of the last face entry
    // Extents of the present vertices (0 when there are none).
    MeshVertex minimum{};
    MeshVertex maximum{};
};

MeshFileFacts ScanMesh(std::span<const uint8_t> bytes);

// True when the counts or the vertex numbers would lead a mesh routine outside its
// buffers: a vertex count outside 1 to 1400, a face count outside 0 to 1400, or a face
// naming a vertex outside 1 to the vertex count.
bool MeshBreaksLimits(const MeshFileFacts& facts);

// Reads a mesh from the file's bytes into the mesh buffers. Returns 0; the read-past-end
// error when the file ends early (the counts and the records before the break are
// stored); the range-check error when the mesh breaks the limits (nothing is stored).
uint16_t ReadMesh(std::span<const uint8_t> bytes);

// Loads the named mesh file into the mesh buffers. A failure ends the program with its
// run-time error: the open's error number (2 for a missing file), 100 for a short file,
// 201 for a mesh beyond the buffers' limits.
void LoadMesh(const char* name);
