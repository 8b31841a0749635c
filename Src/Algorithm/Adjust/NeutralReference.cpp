// One pass gathers, per deviation value, the count and the colour sums of the pixels with that value, so the mean
// of the pixels within any deviation limit comes from the bins alone: no per-pixel plane and no second pass. The
// sums are integers, so the result does not depend on how the strips were cut.
#include "Src/Algorithm/Adjust/NeutralReference.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/StripRunner.h"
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

struct DEVIATION_BIN
{
    uint64_t nPixels = 0;
    uint64_t nCandidates = 0;    // mid-tone pixels: the histogram the limit is found in
    uint64_t rgSum[3] = {0, 0, 0}; // r, g, b
};

using BINS = std::array<DEVIATION_BIN, DEVIATIONS>;

void CountRows(const CPixel16* p, size_t nCount, BINS& bins)
{
    for (size_t i = 0; i < nCount; i++)
    {
        const int v = NeutralDeviation(p[i]);
        DEVIATION_BIN& bin = bins[v];
        bin.nPixels++;
        bin.rgSum[0] += p[i].r;
        bin.rgSum[1] += p[i].g;
        bin.rgSum[2] += p[i].b;
        const int s = p[i].r + p[i].g + p[i].b;
        if (s > MIDTONE_SUM_LOW && s < MIDTONE_SUM_HIGH)
            bin.nCandidates++;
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
} // namespace

int NeutralDeviation(const CPixel16& px)
{
    const int r = px.r, g = px.g, b = px.b;
    const int s = r + g + b;
    if (s <= MIDTONE_SUM_LOW || s >= MIDTONE_SUM_HIGH)
        return DEVIATION_MAX;
    const int cr = r * CHROMA_SCALE / s, cg = g * CHROMA_SCALE / s, cb = b * CHROMA_SCALE / s;
    return std::min((std::abs(cr - cg) + std::abs(cg - cb) + std::abs(cb - cr)) / 2, DEVIATION_MAX);
}

bool FindNeutralReference(const CHalvicImage16& img, CPixel16& rRef)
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
        CountRows(img.GetBuffer(0, nFrom), static_cast<size_t>(nTo - nFrom) * img.m_nWidth, rgStrip[k]);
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
