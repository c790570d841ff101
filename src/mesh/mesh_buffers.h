// The four mesh buffers shared by the mesh reader, the vertex transform and the face
// order, allocated at start-up and released by the shut-down.
#pragma once

// Allocates MeshVertices, MeshFaces, ViewVertices (16,800 bytes each) and FaceOrder
// (8,400 bytes), in this order.
void AllocateMeshBuffers();
// Releases FaceOrder, ViewVertices, MeshFaces, MeshVertices, in this order.
void ReleaseMeshBuffers();
