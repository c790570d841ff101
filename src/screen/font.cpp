// The bitmap font (being built).
#include "screen/font.h"

#include <memory>

uint8_t* FontImage = nullptr;

namespace {
std::unique_ptr<uint8_t[]> fontBlock;
}

void AllocateFontImage() {
    fontBlock = std::make_unique<uint8_t[]>(16000);
    FontImage = fontBlock.get();
}
