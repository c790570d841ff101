// Fuzzes the GIF decoder on whole picture files held in memory. The page is exactly the
// 64,000 bytes of a picture, so that any write past it is caught by AddressSanitizer;
// the decoder's own tables are checked the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "picture/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<uint8_t[]> page = std::make_unique<uint8_t[]>(64000);
    const PictureResult result = DecodePicture(std::span<const uint8_t>(data, size), page.get());
    if (result.pixelsWritten > 64000 || result.pixelsWritten > result.pixelsDecoded ||
        result.endCodeSeen != (result.stop == PictureStop::kEndCode)) {
        std::abort();
    }
    return 0;
}
