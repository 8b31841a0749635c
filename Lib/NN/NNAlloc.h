// The one allocator of the engine's float buffers: null instead of an exception when memory runs out or the
// count is out of range, so every container can report the failure as false. Also the one shape check and element
// count of the engine's tensors.
#pragma once

#include <cstdint>

// nFloats uncleared floats, released with delete[]; null for a negative count or when memory runs out.
float* NNAllocFloats(int64_t nFloats);

// Element counts of a width × height × depth tensor, rows top-down, each pixel's channels together.
struct NN_TENSOR_SIZE
{
    int32_t nLine = 0;     // nWidth · nDepth
    int64_t nPixels = 0;   // nWidth · nHeight
    int64_t nElements = 0; // nWidth · nHeight · nDepth
};
// The counts of that shape. False for a width or height below 1, a depth outside 0 … nMaxDepth or a line of more
// than 32 bits of elements.
bool NNTensorSize(int nWidth, int nHeight, int nDepth, int nMaxDepth, NN_TENSOR_SIZE& size);
