// The texture stage of the three-times enlargement: luma noise that hides the plastic look of interpolated flat
// areas. The noise comes from a generator owned by the call and seeded from m_uTextureSeed, never from the C
// library's process-wide one, so strips running at once share nothing and a fixed seed repeats the noise exactly.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cstdint>

#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Random.h"

namespace
{
constexpr int NOISE_ZERO = 32768;
// Magnitudes 1..31: magnitude p + 1 fills (31 - p) x 32 + 1 entries of the table, so small ones dominate; only the
// first 15872 entries are drawn (the last magnitude, 31, twice).
constexpr int MAGNITUDES = 31;
constexpr int MAGNITUDE_RUN = 32;
constexpr int MAGNITUDE_TABLE_SIZE = 15903;
constexpr int MAGNITUDE_DRAWN = 15872;
// The amount scales the magnitudes by amount x 10 / 30.
constexpr int64_t AMOUNT_SCALE = 10;
constexpr int64_t AMOUNT_DIVISOR = 30;

struct MAGNITUDE_TABLE
{
    uint8_t rg[MAGNITUDE_TABLE_SIZE];
    MAGNITUDE_TABLE()
    {
        int n = 0;
        for (int p = 0; p < MAGNITUDES; p++)
            for (int k = 0; k < (MAGNITUDES - p) * MAGNITUDE_RUN + 1; k++)
                rg[n++] = static_cast<uint8_t>(p + 1);
    }
};

const MAGNITUDE_TABLE& Magnitudes()
{
    static const MAGNITUDE_TABLE table;
    return table;
}
} // namespace

bool CX3Enlarge::BuildTextureMap(const CHalvicImage16* /*pSrc*/, CChannel8* /*pMap*/)
{
    return true;
}

bool CX3Enlarge::CreateNoisePlane(const CChannel8* /*pMap*/, CChannel16* pNoise)
{
    if (pNoise == nullptr || pNoise->m_pBits == nullptr)
        return false;
    const uint8_t* rgMagnitude = Magnitudes().rg;
    const int64_t nAmount = static_cast<int64_t>(m_Param.m_nFakeTexture) * AMOUNT_SCALE;
    CRandom random(m_uTextureSeed);
    const uint32_t n = pNoise->m_nWidth * pNoise->m_nHeight;
    for (uint32_t i = 0; i < n; i++)
    {
        const int m = rgMagnitude[random.Next() % MAGNITUDE_DRAWN];
        const bool bUp = random.Next() % 2 != 0;
        // Kept inside the plane's range whatever the amount.
        const int v = static_cast<int>(std::clamp<int64_t>(m * nAmount / AMOUNT_DIVISOR, 0, NOISE_ZERO - 1));
        pNoise->m_pBits[i] = static_cast<uint16_t>(bUp ? NOISE_ZERO + v : NOISE_ZERO - v);
    }
    return true;
}

bool CX3Enlarge::AddFakeTexture(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    if (pSrc == nullptr || pDst == nullptr || pDst->m_pBits == nullptr)
        return false;
    CChannel8 map;
    CChannel16 noise;
    if (!BuildTextureMap(pSrc, &map) || !noise.Create(pDst->m_nWidth, pDst->m_nHeight) ||
        !CreateNoisePlane(&map, &noise))
        return false;
    const int W = static_cast<int>(pDst->m_nWidth);
    // Each strip converts its own rows to YUV, adds the noise to the luma (in R) and converts back.
    return RunPointRows(W, static_cast<int>(pDst->m_nHeight), [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            CPixel16* row = pDst->GetBuffer(0, y);
            const uint16_t* pNoise = noise.GetBuffer(0, y);
            CHalvicImage16::PixelsToYUV(row, static_cast<uint32_t>(W));
            for (int x = 0; x < W; x++)
                row[x].r = static_cast<uint16_t>(std::clamp(row[x].r + pNoise[x] - NOISE_ZERO, 0, 65535));
            CHalvicImage16::PixelsToRGB(row, static_cast<uint32_t>(W));
        }
        return true;
    });
}
