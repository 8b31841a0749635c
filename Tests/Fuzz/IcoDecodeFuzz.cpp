// Fuzz target: arbitrary bytes through the kit's ICO decoder must give false or a whole picture, never a crash,
// hang or unbounded allocation. The pixel limit is lowered so a forged size cannot exhaust the fuzzer's memory.
#include "Lib/ImageCore/Kit/KitImage.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr uint64_t FUZZ_MAX_PIXELS = uint64_t(1) << 24;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CKitImage::SetMaxPixels(FUZZ_MAX_PIXELS);
    CKitImage img;
    img.Decode(pData, nSize, KIT_FORMAT_ICO);
    return 0;
}
