// The GIF picture decoder: loads a picture file into a page and its colours into Palette.
#pragma once

#include <cstdint>

// Decodes the named picture into the page (a null page gets a new block) and its colour
// table into Palette. A file that cannot be opened ends the program with
// "Fatal error caused by graphics file".
void LoadPicture(const char* name, uint8_t*& page);
