// Fuzz target: hostile bytes as the MPO template and as the JPEG streams the writer embeds. The input is a 16-bit
// little-endian template length, that many template bytes (of which the writer sees at most the first 512), and the
// JPEG the file is built from (as both images). What must hold: a template splits only at its first 0xFF after
// byte 0 with an index part long enough for the MP entries; the frame data starts at a 0xFF 0xDB inside the stream
// behind a JFIF head; a built file has the promised layout with S1, S2 and S1 - 28 in place. Never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Codec/MpoWriter.h"

namespace
{
void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 2 || nSize > (size_t(4) << 20))
        return 0;
    const size_t nTemplate = std::min<size_t>(size_t(pData[0] | pData[1] << 8), nSize - 2);
    const uint8_t* pTemplate = pData + 2;
    const uint8_t* pJpeg = pTemplate + nTemplate;
    const size_t nJpeg = nSize - 2 - nTemplate;

    MPO_TEMPLATE tmpl;
    const size_t nRead = std::min(nTemplate, MPO_TEMPLATE_READ_LIMIT);
    const bool bSplit = SplitMpoTemplate(pTemplate, nRead, &tmpl);
    if (bSplit)
    {
        Check(tmpl.rgIndex.size() >= MPO_INDEX_MIN_SIZE);
        Check(tmpl.rgIndex.size() + tmpl.rgAttributes.size() == nRead);
        Check(!tmpl.rgAttributes.empty() && tmpl.rgAttributes[0] == 0xFF);
        Check(std::memchr(tmpl.rgIndex.data() + 1, 0xFF, tmpl.rgIndex.size() - 1) == nullptr);
    }

    size_t nBody = 0;
    const uint8_t* pBody = GetFrameData(pJpeg, nJpeg, &nBody);
    if (pBody)
    {
        Check(HasJfifHead(pJpeg, nJpeg));
        Check(pBody >= pJpeg + MPO_JPEG_HEAD_SIZE && pBody + nBody == pJpeg + nJpeg && nBody >= 2);
        Check(pBody[0] == 0xFF && pBody[1] == 0xDB);
    }
    else
        Check(nBody == 0);

    std::vector<uint8_t> rgFile;
    const bool bBuilt = BuildMpoFile(tmpl, pJpeg, nJpeg, pJpeg, nJpeg, rgFile);
    Check(bBuilt == (bSplit && pBody != nullptr));
    if (bBuilt)
    {
        const size_t nS1 = MPO_JPEG_HEAD_SIZE + tmpl.rgIndex.size() + nBody;
        const size_t nS2 = MPO_JPEG_HEAD_SIZE + tmpl.rgAttributes.size() + nBody;
        Check(rgFile.size() == nS1 + nS2);
        const uint8_t* pIndex = rgFile.data() + MPO_JPEG_HEAD_SIZE;
        Check(LE32(pIndex + MPO_FIRST_SIZE_AT) == nS1 && LE32(pIndex + MPO_SECOND_SIZE_AT) == nS2 &&
              LE32(pIndex + MPO_SECOND_OFFSET_AT) == nS1 - MPO_OFFSET_BASE);
        Check(rgFile[3] == 0xE1 && rgFile[nS1] == 0xFF && rgFile[nS1 + 1] == 0xD8 && rgFile[nS1 + 3] == 0xE1);
        Check(std::memcmp(rgFile.data() + nS1 - nBody, pBody, nBody) == 0);
    }
    else
        Check(rgFile.empty());
    return 0;
}
