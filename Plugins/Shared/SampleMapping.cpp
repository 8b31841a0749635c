// Host and hand-over sample mappings.
#include "Plugins/Shared/SampleMapping.h"

namespace
{
constexpr uint32_t HOST16_FULL = 32768;

// The mappings of one depth each, local to this file so that the row loops inline and vectorise them: the plug-ins
// are position-independent, and there the exported functions below could be replaced at load time, so calls to them
// are not inlined.
inline uint16_t ToFile8(uint32_t nValue)
{
    return uint16_t((nValue > 255 ? 255 : nValue) * 257);
}
inline uint16_t ToFile16(uint32_t nValue)
{
    return nValue >= HOST16_FULL ? 65535 : uint16_t(nValue * 2);
}
inline uint32_t ToHost8(uint16_t nSample)
{
    return nSample / 257u;
}
inline uint32_t ToHost16(uint16_t nSample)
{
    return nSample == 65535 ? HOST16_FULL : nSample / 2u;
}
} // namespace

uint16_t HostToFileSample(uint32_t nValue, int nDepth)
{
    return nDepth == 8 ? ToFile8(nValue) : ToFile16(nValue);
}

uint32_t FileToHostSample(uint16_t nSample, int nDepth)
{
    return nDepth == 8 ? ToHost8(nSample) : ToHost16(nSample);
}

void HostRowToFile(const void* pHostRow, int nDepth, int nPlanes, int nCount, uint16_t* pSamples)
{
    const int n = nCount * nPlanes;
    if (nDepth == 8)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pHostRow);
        for (int i = 0; i < n; ++i)
            pSamples[i] = ToFile8(p[i]);
    }
    else
    {
        const uint16_t* p = static_cast<const uint16_t*>(pHostRow);
        for (int i = 0; i < n; ++i)
            pSamples[i] = ToFile16(p[i]);
    }
}

namespace
{
// The row loop for one host sample type and its mapping; no per-sample branch on the depth.
template <typename HOST_SAMPLE, uint32_t (*TO_HOST)(uint16_t)>
void FileRowToHostAs(const uint16_t* pSamples, int nFilePlanes, int nHostPlanes, int nCount, HOST_SAMPLE* pOut)
{
    if (nFilePlanes == nHostPlanes)
    {
        // Same layout: one flat run of samples, which the compiler vectorises.
        const int n = nCount * nHostPlanes;
        for (int i = 0; i < n; ++i)
            pOut[i] = HOST_SAMPLE(TO_HOST(pSamples[i]));
        return;
    }
    const int nPlanes = nHostPlanes < nFilePlanes ? nHostPlanes : nFilePlanes;
    for (int x = 0; x < nCount; ++x, pSamples += nFilePlanes, pOut += nHostPlanes)
        for (int c = 0; c < nPlanes; ++c)
            pOut[c] = HOST_SAMPLE(TO_HOST(pSamples[c]));
}
} // namespace

void FileRowToHost(const uint16_t* pSamples, int nFilePlanes, int nDepth, int nHostPlanes, int nCount,
                   void* pHostRow)
{
    if (nDepth == 8)
        FileRowToHostAs<uint8_t, ToHost8>(pSamples, nFilePlanes, nHostPlanes, nCount,
                                          static_cast<uint8_t*>(pHostRow));
    else
        FileRowToHostAs<uint16_t, ToHost16>(pSamples, nFilePlanes, nHostPlanes, nCount,
                                            static_cast<uint16_t*>(pHostRow));
}
