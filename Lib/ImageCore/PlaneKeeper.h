// Keeping the block of a large image plane for the next plane of its size. Mapping a fresh block of tens of megabytes
// makes the system clear every page on its first write; work that drops a plane and makes one of the same size again
// photo after photo (a batch) pays that for nothing. While a keeper lives, the block of the last 8-bit or 16-bit image
// plane freed that holds at least PLANE_KEEP_MIN_BYTES is kept instead of returned, and the next plane created with
// exactly that block size takes it. A kept block holds whatever its plane held, as any new block may. Any thread.
#pragma once

#include <cstdint>

constexpr uint64_t PLANE_KEEP_MIN_BYTES = uint64_t(32) << 20;

class CPlaneKeeper
{
public:
    CPlaneKeeper();
    // The last keeper to end returns the kept block.
    ~CPlaneKeeper();
    CPlaneKeeper(const CPlaneKeeper&) = delete;
    CPlaneKeeper& operator=(const CPlaneKeeper&) = delete;
};
