// Allocation of the engine's float buffers.
#include "Lib/NN/NNAlloc.h"

#include <cstddef>
#include <new>

namespace
{
// The largest count whose byte size still fits a signed pointer difference.
constexpr int64_t MAX_FLOATS = static_cast<int64_t>(PTRDIFF_MAX / sizeof(float));
} // namespace

float* NNAllocFloats(int64_t nFloats)
{
    if (nFloats < 0 || nFloats > MAX_FLOATS)
        return nullptr;
    return new (std::nothrow) float[static_cast<size_t>(nFloats)];
}

bool NNTensorSize(int nWidth, int nHeight, int nDepth, int nMaxDepth, NN_TENSOR_SIZE& size)
{
    if (nWidth < 1 || nHeight < 1 || nDepth < 0 || nDepth > nMaxDepth)
        return false;
    int32_t nLine = 0;
    if (__builtin_mul_overflow(nWidth, nDepth, &nLine))
        return false;
    // Both factors are below 2^31, so neither product passes 64 bits.
    size.nLine = nLine;
    size.nPixels = static_cast<int64_t>(nWidth) * nHeight;
    size.nElements = static_cast<int64_t>(nLine) * nHeight;
    return true;
}
