// The half-size chroma averaging shared by the non-local-means and the block-matching noise reductions.
#include "Src/Algorithm/Filters/Noise/NoiseColorPass.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
// Chroma this close to neutral is compared against neutral; a neighbour counts when its brightness is within a
// twentieth of the pixel's; the window is sampled every second pixel.
constexpr int NEUTRAL_BAND = 2000;
constexpr int NEUTRAL = 32768;
constexpr int BRIGHTNESS_SHARE = 20;
constexpr int COLOR_STEP = 2;
} // namespace

bool CNoiseColorPass::CleanColor(CHalvicImage16* pYuv, CChannel16* pLumaCopy)
{
    const int W = static_cast<int>(pYuv->m_nWidth), H = static_cast<int>(pYuv->m_nHeight);
    // The shift drops an odd last column or row (a width of 5 gives 2), so the enlargement below
    // is given W and H rather than twice the small size.
    const int nSmallW = W >> 1, nSmallH = H >> 1;
    // A picture one pixel wide or high has no half-size copy to average over: its colour stays.
    if (nSmallW < 1 || nSmallH < 1)
        return true;
    CHalvicImage16 small;
    CImageSize sizer;
    sizer.SetProgressInfo(this, PROGRESS_COLOR_START, PROGRESS_COLOR_START);
    if (!sizer.BicubicResize(pYuv, &small, nSmallW, nSmallH, CImageSize::CUBIC_B, CImageSize::CUBIC_C))
        return false;
    if (AssertAbort())
        return true;
    SetProgress(PROGRESS_COLOR_START);
    // The rows overwrite g and b of the half-size copy in place, so neighbours are read from these
    // snapshots; otherwise a mean would mix in values already averaged.
    if (!pLumaCopy->DuplicateFrom(pYuv, 2) || !m_UCopy.DuplicateFrom(&small, 1) || !m_VCopy.DuplicateFrom(&small, 0))
        return false;
    // Must be set before the strips start, since InColorPass tests it. It points at a local, so it
    // is cleared before either return that follows.
    m_pColorSmall = &small;
    TempModifyProgressRange(PROGRESS_COLOR_START, PROGRESS_COLOR_END);
    const bool bOk = RunRowStrips(nSmallH, uint64_t(small.m_nTotalPixel), 1);
    RecoverPreviousProg();
    m_pColorSmall = nullptr;
    m_UCopy.Free();
    m_VCopy.Free();
    if (!bOk)
        return false;
    SetProgress(PROGRESS_COLOR_END);
    sizer.SetProgressInfo(this, PROGRESS_COLOR_END, PROGRESS_COLOR_END);
    if (!sizer.FastBilinearResize(&small, pYuv, W, H))
        return false;
    // The enlargement also overwrote r with the half-size brightness; this restores the full-size
    // detail.
    for (uint32_t i = 0; i < pYuv->m_nTotalPixel; i++)
        pYuv->m_pBits[i].r = pLumaCopy->m_pBits[i];
    return true;
}

// Needs m_pColorSmall set. Although const, it writes g and b of that picture; r is only read, so
// strips can compare brightness across their borders.
void CNoiseColorPass::CleanColorRows(int nFirst, int nEnd) const
{
    CHalvicImage16* pSmall = m_pColorSmall;
    const int w = static_cast<int>(pSmall->m_nWidth), h = static_cast<int>(pSmall->m_nHeight);
    const int R = m_nColorRadius;
    for (int y = nFirst; y < nEnd; y++)
    {
        CPixel16* pRow = pSmall->GetBuffer(0, y);
        const int jFirst = std::max(0, y - R), jEnd = std::min(y + R + 1, h);
        for (int x = 0; x < w; x++)
        {
            const int Y0 = pRow[x].r;
            const int U0 = m_UCopy.Get(x, y), V0 = m_VCopy.Get(x, y);
            // The reference only selects neighbours: a U0 of 33500 is 732 from neutral and is
            // compared as 32768, while the sum below still starts from 33500.
            const int nRefU = std::abs(U0 - NEUTRAL) < NEUTRAL_BAND ? NEUTRAL : U0;
            const int nRefV = std::abs(V0 - NEUTRAL) < NEUTRAL_BAND ? NEUTRAL : V0;
            // With Y0 = 40000 the reach is 2000, so 38001 to 41999 pass. Below 20 it is 0, no
            // neighbour passes and the pixel keeps its chroma.
            const int nReach = Y0 / BRIGHTNESS_SHARE;
            // Starting with the pixel itself keeps n at 1 or more for the division. The window may
            // sample the pixel again, which then counts twice.
            int64_t nSumU = U0, nSumV = V0, n = 1;
            const int iFirst = std::max(0, x - R), iEnd = std::min(x + R + 1, w);
            for (int j = jFirst; j < jEnd; j += COLOR_STEP)
            {
                const CPixel16* pCand = pSmall->GetBuffer(0, j);
                const uint16_t* pU = m_UCopy.GetBuffer(0, j);
                const uint16_t* pV = m_VCopy.GetBuffer(0, j);
                for (int i = iFirst; i < iEnd; i += COLOR_STEP)
                {
                    if (std::abs(static_cast<int>(pCand[i].r) - Y0) >= nReach)
                        continue;
                    if (std::abs(pU[i] - nRefU) + std::abs(pV[i] - nRefV) >= m_nColorTolerance)
                        continue;
                    nSumU += pU[i];
                    nSumV += pV[i];
                    n++;
                }
            }
            pRow[x].g = static_cast<uint16_t>(nSumU / n);
            pRow[x].b = static_cast<uint16_t>(nSumV / n);
        }
        if (AssertAbort())
            return;
    }
}
