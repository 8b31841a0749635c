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
