// make_meshes OUTDIR: writes obj1.dat (torus knot), obj2.dat (gem) and obj3.dat (the
// hall of the camera flight) into OUTDIR.
#include <cstdio>
#include <string>
#include <vector>

#include "flight_object.h"
#include "meshes.h"

namespace {

// True only when every byte was written and fclose succeeded; the file is closed even after a
// short write.
bool Write(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, a failed write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_meshes OUTDIR\n");
        return 2;
    }
    const std::string outDir = argv[1];
    const std::vector<uint8_t> knot = EncodeMesh(MakeKnotMesh());
    const std::vector<uint8_t> gem = EncodeMesh(MakeGemMesh());
    const std::string hall = EncodeFlightObject(MakeFlightObject());
    // The writes stop at the first failure, leaving any files already written in place.
    if (!Write(outDir + "/obj1.dat", knot.data(), knot.size()) ||
        !Write(outDir + "/obj2.dat", gem.data(), gem.size()) ||
        !Write(outDir + "/obj3.dat", hall.data(), hall.size())) {
        std::fprintf(stderr, "make_meshes: cannot write into %s\n", outDir.c_str());
        return 1;
    }
    return 0;
}
