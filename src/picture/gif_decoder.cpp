// The GIF decoder (being built).
#include "picture/gif_decoder.h"

void LoadPicture(const char*, uint8_t*&) {}
