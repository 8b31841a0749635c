// One pass gathers, per deviation value, the count and the colour sums of the pixels with that value, so the mean
// of the pixels within any deviation limit comes from the bins alone: no per-pixel plane and no second pass. The
// sums are integers, so the result does not depend on how the strips were cut. Pixels to be mapped through curves
// first are mapped a chunk at a time into a buffer that stays in the first-level cache.
#include "Src/Algorithm/Adjust/NeutralReference.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Framework/Algorithm.h"

namespace
{
// Mid-tones: r + g + b strictly between these sums.
constexpr int MIDTONE_SUM_LOW = 38000;
constexpr int MIDTONE_SUM_HIGH = 153000;
// Chromaticity coordinates are r, g and b as parts of 256 of their sum.
constexpr int CHROMA_SCALE = 256;
constexpr int DEVIATIONS = 256;
constexpr int DEVIATION_MAX = DEVIATIONS - 1;
// With this many candidates or fewer the whole picture's mean is the reference.
constexpr uint64_t FEW_CANDIDATES = 12;
// The most neutral sixth of the candidates make the reference ...
constexpr uint64_t CANDIDATE_SHARE = 6;
// ... half of that when the mean colour's hue (0..65535) lies strictly inside this band.
constexpr int NARROW_HUE_LOW = 64;
constexpr int NARROW_HUE_HIGH = 114;

// The code of a pixel that is no mid-tone: deviation 255, and no candidate.
constexpr int NOT_MIDTONE = DEVIATIONS;
// Pixels whose codes are worked out in one go before they are counted.
constexpr size_t CHUNK = 1024;

struct DEVIATION_BIN
{
    uint64_t nPixels = 0;
    uint64_t nCandidates = 0;    // mid-tone pixels: the histogram the limit is found in
    uint64_t rgSum[3] = {0, 0, 0}; // r, g, b
};

using BINS = std::array<DEVIATION_BIN, DEVIATIONS>;

// The chromaticity coordinate c * 256 / s truncated, for 0 < s: a float quotient, then moved by one where it fell
// on the wrong side of a whole number (its error is far below one), so the truncation is exact. Whole-number
// arithmetic in 32 bits, so the compiler puts eight pixels in a vector.
inline int32_t Chroma(int32_t c, int32_t s, float fInverse)
{
    const int32_t a = c * CHROMA_SCALE;
    int32_t q = static_cast<int32_t>(static_cast<float>(a) * fInverse);
    q += (q + 1) * s <= a ? 1 : 0;
    q -= q * s > a ? 1 : 0;
    return q;
}

// The deviation 0..255 of a mid-tone pixel, NOT_MIDTONE for any other.
inline int DeviationCode(int32_t r, int32_t g, int32_t b)
{
    const int32_t s = r + g + b;
    const int32_t sPositive = s > 0 ? s : 1;
    const float fInverse = 1.0f / static_cast<float>(sPositive);
    const int32_t cr = Chroma(r, sPositive, fInverse);
    const int32_t cg = Chroma(g, sPositive, fInverse);
    const int32_t cb = Chroma(b, sPositive, fInverse);
    const int32_t d = std::min<int32_t>((std::abs(cr - cg) + std::abs(cg - cb) + std::abs(cb - cr)) / 2, DEVIATION_MAX);
    return s > MIDTONE_SUM_LOW && s < MIDTONE_SUM_HIGH ? d : NOT_MIDTONE;
}

TREVIX_CLONES_AVX2 void DeviationCodes(const CPixel16* p, size_t nCount, uint16_t* pCode)
{
    for (size_t i = 0; i < nCount; i++)
        pCode[i] = static_cast<uint16_t>(DeviationCode(p[i].r, p[i].g, p[i].b));
}

// Counts nCount pixels from p into the bins, each first mapped through the curves when pCurves is given.
void CountRows(const CPixel16* p, size_t nCount, const CHANNEL_CURVES* pCurves, BINS& bins)
{
    uint16_t rgCode[CHUNK];
    CPixel16 rgMapped[CHUNK];
    for (size_t nDone = 0; nDone < nCount; nDone += CHUNK)
    {
        const size_t n = std::min(CHUNK, nCount - nDone);
        const CPixel16* q = p + nDone;
        if (pCurves != nullptr)
        {
            MapCurvePixels(q, rgMapped, n, *pCurves);
            q = rgMapped;
        }
        DeviationCodes(q, n, rgCode);
        for (size_t i = 0; i < n; i++)
        {
            DEVIATION_BIN& bin = bins[std::min<int>(rgCode[i], DEVIATION_MAX)];
            bin.nPixels++;
            bin.nCandidates += rgCode[i] != NOT_MIDTONE;
            bin.rgSum[0] += q[i].r;
            bin.rgSum[1] += q[i].g;
            bin.rgSum[2] += q[i].b;
        }
    }
}

// The mean colour of bins [0, nLast], truncated; false when they hold no pixel.
bool MeanOfBins(const BINS& bins, int nLast, CPixel16& rRef)
{
    uint64_t n = 0, r = 0, g = 0, b = 0;
    for (int v = 0; v <= nLast; v++)
    {
        n += bins[v].nPixels;
        r += bins[v].rgSum[0];
        g += bins[v].rgSum[1];
        b += bins[v].rgSum[2];
    }
    if (n == 0)
        return false;
    rRef.r = static_cast<uint16_t>(r / n);
    rRef.g = static_cast<uint16_t>(g / n);
    rRef.b = static_cast<uint16_t>(b / n);
    return true;
}

// The reference of img, or of img mapped through *pCurves when given.
bool FindReference(const CHalvicImage16& img, const CHANNEL_CURVES* pCurves, CPixel16& rRef)
{
    if (img.m_pBits == nullptr)
        return false;
    const int nRows = static_cast<int>(img.m_nHeight);
    const int nStrips = img.m_nTotalPixel >= STRIP_MIN_PIXELS ? std::clamp(StripThreads(), 1, nRows) : 1;
    std::vector<BINS> rgStrip;
    try
    {
        rgStrip.resize(static_cast<size_t>(nStrips));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const bool bOk = RunAllStrips(nStrips, [&](int k) {
        const int nFrom = static_cast<int>(static_cast<int64_t>(nRows) * k / nStrips);
        const int nTo = static_cast<int>(static_cast<int64_t>(nRows) * (k + 1) / nStrips);
        CountRows(img.GetBuffer(0, nFrom), static_cast<size_t>(nTo - nFrom) * img.m_nWidth, pCurves, rgStrip[k]);
        return true;
    });
    if (!bOk)
        return false;
    BINS bins;
    uint64_t nCandidates = 0;
    for (const BINS& strip : rgStrip)
        for (int v = 0; v < DEVIATIONS; v++)
        {
            bins[v].nPixels += strip[v].nPixels;
            bins[v].nCandidates += strip[v].nCandidates;
            for (int c = 0; c < 3; c++)
                bins[v].rgSum[c] += strip[v].rgSum[c];
        }
    for (const DEVIATION_BIN& bin : bins)
        nCandidates += bin.nCandidates;

    CPixel16 ref = rRef;
    MeanOfBins(bins, DEVIATION_MAX, ref);
    if (nCandidates > FEW_CANDIDATES)
    {
        CPixel16 hsl = ref;
        CColorSpace::RGBToHSL(&hsl, 1);
        uint64_t nLimit = nCandidates / CANDIDATE_SHARE;
        if (hsl.r > NARROW_HUE_LOW && hsl.r < NARROW_HUE_HIGH)
            nLimit /= 2;
        // The fewest most-neutral deviation values whose candidates reach the limit; the reference is the mean of
        // every pixel with a deviation up to and including their count.
        uint64_t nTotal = 0;
        int nBinsAdded = 0;
        while (nTotal < nLimit && nBinsAdded < DEVIATIONS)
            nTotal += bins[nBinsAdded++].nCandidates;
        MeanOfBins(bins, std::min(nBinsAdded, DEVIATION_MAX), ref);
    }
    rRef.r = ref.r;
    rRef.g = ref.g;
    rRef.b = ref.b;
    return true;
}
} // namespace

bool FindNeutralReference(const CHalvicImage16& img, CPixel16& rRef)
{
    return FindReference(img, nullptr, rRef);
}

bool FindNeutralReference(const CHalvicImage16& img, const CHANNEL_CURVES& curves, CPixel16& rRef)
{
    if (!curves.pBlue || !curves.pGreen || !curves.pRed)
        return false;
    return FindReference(img, &curves, rRef);
}

int NeutralDeviation(const CPixel16& px)
{
    return std::min(DeviationCode(px.r, px.g, px.b), DEVIATION_MAX);
}
