// The commands of introtool, one file each. Each takes its arguments as introtool.cpp
// read them from the command line and returns the exit code.
#pragma once

#include <cstdint>
#include <string>

// song FILE [--ticks N]: the per-tick timeline; a tickLimit below 0 plays to the loop.
int SongCommand(const std::string& path, int64_t tickLimit);
// picture IN OUT.png: decodes with the intro's own decoder.
int PictureCommand(const std::string& in, const std::string& out);
// mesh FILE: counts, extents, limits.
int MeshCommand(const std::string& path);
// object FILE: counts and limits of a text object.
int ObjectCommand(const std::string& path);
// check DIR: all nine data files against their rules.
int CheckCommand(const std::string& folder);
