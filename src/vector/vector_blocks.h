// The five blocks of the textured vector object, allocated at start-up and kept until
// the process ends.
#pragma once

// Allocates VectorPoints, VectorViewPoints, VectorScreenPoints, VectorFaces and
// VectorFaceOrder, in this order.
void AllocateVectorBlocks();
