// The commands of introtool, one file each. Each takes the arguments after its name
// and returns the exit code.
#pragma once

#include <span>
#include <string_view>

using Arguments = std::span<const std::string_view>;

int SongCommand(Arguments args);    // song FILE: per-tick timeline of the song
int PictureCommand(Arguments args); // picture IN OUT.png: decode with the intro's decoder
int MeshCommand(Arguments args);    // mesh FILE: counts, extents, limits
int ObjectCommand(Arguments args);  // object FILE: counts and limits of a text object
int CheckCommand(Arguments args);   // check DIR: all nine data files against their rules
