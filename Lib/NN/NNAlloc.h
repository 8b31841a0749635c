// The one allocator of the engine's float buffers: null instead of an exception when memory runs out or the
// count is out of range, so every container can report the failure as false.
#pragma once

#include <cstdint>

// nFloats uncleared floats, released with delete[]; null for a negative count or when memory runs out.
float* NNAllocFloats(int64_t nFloats);
