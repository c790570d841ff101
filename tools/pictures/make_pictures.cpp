// make_pictures OUTDIR [--preview DIR]: writes texture1.dat .. texture5.dat into OUTDIR,
// and with --preview a PNG of each (three times enlarged) for looking at them.
#include <cstdio>
#include <string>

#include "pictures.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: make_pictures OUTDIR [--preview DIR]\n");
        return 2;
    }
    const std::string outDir = argv[1];
    for (const PictureFile& file : kPictureFiles) {
        const IndexedPicture picture = file.make();
        if (!WriteBytes(outDir + "/" + file.name, EncodeGif(picture))) {
            std::fprintf(stderr, "make_pictures: cannot write %s/%s\n", outDir.c_str(), file.name);
            return 1;
        }
        if (argc == 4) {
            const std::string png = std::string(argv[3]) + "/" + file.name + ".png";
            if (!WritePreviewPng(png, picture, 3)) {
                std::fprintf(stderr, "make_pictures: cannot write %s\n", png.c_str());
                return 1;
            }
        }
    }
    return 0;
}
