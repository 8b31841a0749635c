// Fuzz target: hostile bytes as a print preparation's raw dump (u32 width, u32 height, rows of B, G, R triples),
// read back as printing reads it. The reader must give false, or a picture of the size the header names that
// writes back to the same leading bytes and reads again to the same pixels; never a crash or a hang. Headers that
// name more pixels than the limit below are skipped, so a forged size cannot exhaust the fuzzer's memory.
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Fuzz/Driver/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr uint64_t FUZZ_MAX_PIXELS = uint64_t(1) << 22;
constexpr size_t HEADER_BYTES = 8;

std::vector<uint8_t> ReadWhole(const char* pszPath)
{
    std::vector<uint8_t> rg;
    FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return rg;
    uint8_t rgBuf[4096];
    size_t n = 0;
    while ((n = std::fread(rgBuf, 1, sizeof(rgBuf), pFile)) > 0)
        rg.insert(rg.end(), rgBuf, rgBuf + n);
    std::fclose(pFile);
    return rg;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder folder("rawdump", "copy.dat");
    if (!folder.IsReady())
        return 0;
    if (nSize >= HEADER_BYTES &&
        uint64_t(StreamIo::GetU32(pData)) * StreamIo::GetU32(pData + 4) > FUZZ_MAX_PIXELS)
        return 0;
    if (!WriteFileReplacing(folder.File().c_str(), pData, nSize))
        return 0;
    CHalvicImage8 img;
    if (!img.LoadFromData(folder.WideFile()))
        return 0;
    // Accepted: the header's size, every row present, and the same bytes when written again.
    const uint32_t nWidth = StreamIo::GetU32(pData), nHeight = StreamIo::GetU32(pData + 4);
    const size_t nExpected = HEADER_BYTES + size_t(nWidth) * nHeight * 3;
    if (img.m_nWidth != nWidth || img.m_nHeight != nHeight || nSize < nExpected)
        std::abort();
    if (!img.SaveAsData(folder.WideFile()))
        std::abort();
    const std::vector<uint8_t> rgBack = ReadWhole(folder.File().c_str());
    if (rgBack.size() != nExpected || std::memcmp(rgBack.data(), pData, nExpected) != 0)
        std::abort();
    CHalvicImage8 again;
    if (!again.LoadFromData(folder.WideFile()) || again.m_nTotalPixel != img.m_nTotalPixel ||
        std::memcmp(again.m_pBits, img.m_pBits, size_t(img.m_nTotalPixel) * sizeof(CPixel8)) != 0)
        std::abort();
    return 0;
}
