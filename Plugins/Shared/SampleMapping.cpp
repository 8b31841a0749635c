// Host and hand-over sample mappings.
#include "Plugins/Shared/SampleMapping.h"

namespace
{
constexpr uint32_t HOST16_FULL = 32768;
} // namespace

uint16_t HostToFileSample(uint32_t nValue, int nDepth)
{
    if (nDepth == 8)
        return uint16_t((nValue > 255 ? 255 : nValue) * 257);
    return nValue >= HOST16_FULL ? 65535 : uint16_t(nValue * 2);
}

uint32_t FileToHostSample(uint16_t nSample, int nDepth)
{
    if (nDepth == 8)
        return nSample / 257u;
    return nSample == 65535 ? HOST16_FULL : nSample / 2u;
}

void HostRowToFile(const void* pHostRow, int nDepth, int nPlanes, int nCount, uint16_t* pSamples)
{
    const int n = nCount * nPlanes;
    if (nDepth == 8)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pHostRow);
        for (int i = 0; i < n; ++i)
            pSamples[i] = HostToFileSample(p[i], 8);
    }
    else
    {
        const uint16_t* p = static_cast<const uint16_t*>(pHostRow);
        for (int i = 0; i < n; ++i)
            pSamples[i] = HostToFileSample(p[i], 16);
    }
}

namespace
{
// The row loop for one host sample type; the compiler keeps it free of per-sample branches on depth.
template <typename HOST_SAMPLE, int DEPTH>
void FileRowToHostAs(const uint16_t* pSamples, int nFilePlanes, int nHostPlanes, int nCount, HOST_SAMPLE* pOut)
{
    if (nFilePlanes == nHostPlanes)
    {
        // Same layout: one flat run of samples, which the compiler vectorises.
        const int n = nCount * nHostPlanes;
        for (int i = 0; i < n; ++i)
            pOut[i] = HOST_SAMPLE(FileToHostSample(pSamples[i], DEPTH));
        return;
    }
    const int nPlanes = nHostPlanes < nFilePlanes ? nHostPlanes : nFilePlanes;
    for (int x = 0; x < nCount; ++x, pSamples += nFilePlanes, pOut += nHostPlanes)
        for (int c = 0; c < nPlanes; ++c)
            pOut[c] = HOST_SAMPLE(FileToHostSample(pSamples[c], DEPTH));
}
} // namespace

void FileRowToHost(const uint16_t* pSamples, int nFilePlanes, int nDepth, int nHostPlanes, int nCount,
                   void* pHostRow)
{
    if (nDepth == 8)
        FileRowToHostAs<uint8_t, 8>(pSamples, nFilePlanes, nHostPlanes, nCount, static_cast<uint8_t*>(pHostRow));
    else
        FileRowToHostAs<uint16_t, 16>(pSamples, nFilePlanes, nHostPlanes, nCount, static_cast<uint16_t*>(pHostRow));
}
