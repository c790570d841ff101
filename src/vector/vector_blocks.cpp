// The vector object's blocks (being built).
#include "vector/vector_blocks.h"

void AllocateVectorBlocks() {}
