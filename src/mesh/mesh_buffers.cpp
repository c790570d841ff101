// The mesh buffers (being built).
#include "mesh/mesh_buffers.h"

#include "intro/report.h"

void AllocateMeshBuffers() {}

void ReleaseMeshBuffers() {
    ReportRelease("FaceOrder");
    ReportRelease("ViewVertices");
    ReportRelease("MeshFaces");
    ReportRelease("MeshVertices");
}
