// Fuzz target: hostile bytes through the image codec's readers of outside input. In memory: raw bitmap thumbnail
// data (both forms), DC-only JPEG thumbnails, JPEG decoding and decoding by content sniffing. As a .jpg file in a
// private temp folder: the file thumbnails (the embedded EXIF thumbnail sniffed and decoded, the DC-only path),
// the preview, and the lossless rotation with its EXIF patcher (orientation, pixel sizes, the embedded thumbnail
// turned in place). Each must give false or a whole result, never a crash, hang or unbounded allocation; the
// pixel limit is lowered so a forged size cannot exhaust the fuzzer's memory.
#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/Kit/KitImage.h"
#include "Tests/Fuzz/Driver/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
constexpr uint64_t FUZZ_MAX_PIXELS = uint64_t(1) << 24;
constexpr size_t FUZZ_MAX_BYTES = size_t(16) << 20;
constexpr unsigned THUMB_SIZE = 32;
constexpr unsigned TURNS = 3; // JPEG_TURN_CW90 .. JPEG_TURN_CCW90

void FuzzMemoryReaders(const uint8_t* pData, unsigned nSize)
{
    CKitImage kit;
    CHalvicImage8 img;
    CImageCodec::LoadPPMData(pData, nSize, &kit);
    CImageCodec::LoadPPMData(pData, nSize, &img);
    CImageCodec::JpgLoadThumbMem(pData, nSize, THUMB_SIZE, &img);
    CImageCodec::DecodeJpegMem(pData, nSize, &img);
    CImageCodec::GdiJpgLoad(nullptr, pData, nSize, &img);
}

void FuzzFileReaders(const CFuzzFolder& folder, const uint8_t* pData, size_t nSize)
{
    if (!WriteFileReplacing(folder.File().c_str(), pData, nSize))
        return;
    CHalvicImage8 img;
    bool bFromExif = false;
    uint16_t nHeight = 0, nWidth = 0;
    CImageCodec::LoadThumb(folder.WideFile(), THUMB_SIZE, &img, false, &bFromExif, &nHeight, &nWidth);
    CImageCodec::LoadThumb(folder.WideFile(), THUMB_SIZE, &img, true, nullptr, nullptr, nullptr);
    CImageCodec::LoadImagePreview(folder.WideFile(), &img);
    // The turn comes from the length, so every input keeps its meaning and the three turns all get inputs.
    const unsigned nTurn = unsigned(nSize % TURNS) + 1;
    if (CImageCodec::LosslessJPGTransform(folder.WideFile(), nTurn))
        // The patched file is input to the readers again.
        CImageCodec::LoadThumb(folder.WideFile(), THUMB_SIZE, &img, false, &bFromExif, &nHeight, &nWidth);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const CFuzzFolder folder("codecfuzz", "input.jpg");
    if (nSize > FUZZ_MAX_BYTES)
        return 0;
    CKitImage::SetMaxPixels(FUZZ_MAX_PIXELS);
    FuzzMemoryReaders(pData, unsigned(nSize));
    if (folder.IsReady())
        FuzzFileReaders(folder, pData, nSize);
    return 0;
}
