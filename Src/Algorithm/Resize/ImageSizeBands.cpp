// The enlargement of the advanced resize: the source goes through the three-times enlarger in bands of 100 rows
// (with 3 context rows and columns on each side, repeating the image's edge), and each enlarged band is resampled to
// its share of the destination rows, then optionally edge-enhanced. Work memory depends on the source width only.
#include "Src/Algorithm/Resize/ImageSize.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Resize/X3Enlarge.h"

namespace
{
constexpr int BAND_ROWS = 100;
// Context around a band, on each side: rows and columns repeating the image's edge.
constexpr int BAND_MARGIN = 3;
constexpr int SCALE = 3;
// Enhancement strength f x 0.66 + 0.33 for an enlargement factor f.
constexpr double ENHANCE_PER_FACTOR = 0.66;
constexpr double ENHANCE_BASE = 0.33;

// Rows u - 3 .. u + 102 of pSrc into columns 3 .. W + 2 of the work image; rows and columns outside the image
// repeat its edge. (White margin columns would bleed into the first and last enlarged columns: the interpolation
// reaches a source pixel to each side, so a flat photo would come back with light left and right edges.)
void FillBand(const CHalvicImage16* pSrc, int u, CHalvicImage16* pWork)
{
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    for (int k = 0; k < static_cast<int>(pWork->m_nHeight); k++)
    {
        const CPixel16* in = pSrc->GetBuffer(0, std::clamp(u - BAND_MARGIN + k, 0, H - 1));
        CPixel16* out = pWork->GetBuffer(0, k);
        std::fill_n(out, BAND_MARGIN, in[0]);
        std::memcpy(out + BAND_MARGIN, in, static_cast<size_t>(W) * sizeof(CPixel16));
        std::fill_n(out + BAND_MARGIN + W, BAND_MARGIN, in[W - 1]);
    }
}
} // namespace

bool CImageSize::EnlargeInBands(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nWidth, int nHeight)
{
    const int W = static_cast<int>(pSrc->m_nWidth), H = static_cast<int>(pSrc->m_nHeight);
    if (!X3SizeAccepted(static_cast<uint32_t>(W + 2 * BAND_MARGIN), BAND_ROWS + 2 * BAND_MARGIN))
        return false;
    const double f = std::max(static_cast<double>(nWidth) / W, static_cast<double>(nHeight) / H);
    CHalvicImage16 out, work, big, band, resampled;
    if (!out.Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)) ||
        !work.Create(static_cast<uint32_t>(W + 2 * BAND_MARGIN), BAND_ROWS + 2 * BAND_MARGIN))
        return false;
    const int64_t nStart = m_nSubProgStart, nRange = m_nSubProgEnd - m_nSubProgStart;
    for (int u = 0; u < H; u += BAND_ROWS)
    {
        const int nLo = static_cast<int>(nStart + u * nRange / H);
        const int nHi = static_cast<int>(std::min<int64_t>(m_nSubProgEnd, nStart + (u + BAND_ROWS) * nRange / H));
        SetProgress(nLo);
        // The enlarger's strip runs clear the job's abort on the worker, so ask whether it was ever asked. An
        // aborted resize ends with true and unspecified rows, as BilinearResize does.
        if (CAlgorithmThread::WasJobAbortAskedHere())
            break;
        const int r = std::min(BAND_ROWS, H - u);
        FillBand(pSrc, u, &work);
        CX3Enlarge x3;
        x3.m_Param.m_nFakeTexture = 0;
        x3.m_Param.m_nDeblur = 0;
        x3.m_Param.m_bPeakPixel = 0;
        x3.m_Param.m_bShrinkLine = 0;
        // Without the enhancement the plain enlargement is smoothed instead.
        x3.m_Param.m_bSmooth = m_Param.m_bEnhance == 0 ? 1 : 0;
        if (!x3.FracalX3Enlarge(&work, &big))
            return false;
        SetProgress((nLo + 2 * nHi) / 3);
        // The band's own rows, without the context the enlarger saw.
        if (!band.Create(static_cast<uint32_t>(SCALE * W), static_cast<uint32_t>(SCALE * r)))
            return false;
        for (int y = 0; y < SCALE * r; y++)
            std::memcpy(band.GetBuffer(0, y), big.GetBuffer(SCALE * BAND_MARGIN, SCALE * BAND_MARGIN + y),
                        static_cast<size_t>(band.m_nWidth) * sizeof(CPixel16));
        const int nFirst = static_cast<int>(static_cast<int64_t>(u) * nHeight / H);
        const int nEnd = static_cast<int>(static_cast<int64_t>(u + r) * nHeight / H);
        if (nEnd <= nFirst)
            return false; // the vertical factor below 1/100 while the horizontal one enlarges
        CImageSize resample;
        if (!resample.FastBilinearResize(&band, &resampled, nWidth, nEnd - nFirst))
            return false;
        if (m_Param.m_bEnhance != 0)
        {
            double dStrength = f * ENHANCE_PER_FACTOR + ENHANCE_BASE;
            CResEnhance enhance;
            enhance.m_pSrcImage = &band;
            enhance.m_pDstImage = &resampled;
            enhance.m_pParam = &dStrength;
            if (!band.DuplicateFrom(&resampled) || !enhance.DoAlgorithm())
                return false;
        }
        std::memcpy(out.GetBuffer(0, nFirst), resampled.m_pBits,
                    static_cast<size_t>(nEnd - nFirst) * nWidth * sizeof(CPixel16));
        SetProgress(nHi);
    }
    SwapPlanes(*pDst, out);
    return true;
}
