// Histograms are counted in as many strips as the helper pool has threads, each into its own bins, and then summed;
// the stretch is one curve pass over the image.
#include "Src/Algorithm/Adjust/AutoLevel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

namespace
{
// Finds a black and a white point in an image's histogram and maps the image through the level
// curve between them. CountHistograms fills the bins, FindLevels turns them and a cut count into
// the two points, and the curve factory builds the table that MapCurveImage applies. RunAutoLevel
// does this with three histograms and three tables, RunAutoContrast with one of each. The public
// methods only choose between these two and the curve type. In both, the destination is prepared
// after the counting has succeeded, so a failed count leaves it alone.
constexpr int BINS = 65536;
constexpr double PER_MILLE = 1000.0;

// Sums per-strip histograms of nPlanes x 65536 bins filled by fnCount(pixels, count, bins) over the image.
template <class FN>
bool CountHistograms(const CHalvicImage16& img, int nPlanes, std::vector<uint32_t>& rgHistogram, FN fnCount)
{
    const size_t nBins = static_cast<size_t>(nPlanes) * BINS;
    const int nRows = static_cast<int>(img.m_nHeight);
    // Small images are counted in one strip. The upper bound of one strip per row keeps every
    // strip from being empty.
    const int nStrips = img.m_nTotalPixel >= STRIP_MIN_PIXELS ? std::clamp(StripThreads(), 1, nRows) : 1;
    std::vector<std::unique_ptr<uint32_t[]>> rgStrip(nStrips);
    for (auto& p : rgStrip)
    {
        // The trailing parentheses zero the bins, which the counters rely on as they only
        // increment.
        p.reset(new (std::nothrow) uint32_t[nBins]());
        if (!p)
            return false;
    }
    const bool bOk = RunAllStrips(nStrips, [&](int k) {
        // Each strip ends where the next begins, so no row is missed or counted twice: 10 rows in
        // 3 strips are cut at 0, 3, 6 and 10. The product is formed in 64 bits so that it cannot
        // overflow.
        const int nFrom = static_cast<int>(static_cast<int64_t>(nRows) * k / nStrips);
        const int nTo = static_cast<int>(static_cast<int64_t>(nRows) * (k + 1) / nStrips);
        // Hands over the strip as one run of pixels, which relies on the rows lying back to back
        // in memory.
        fnCount(img.GetBuffer(0, nFrom), static_cast<size_t>(nTo - nFrom) * img.m_nWidth, rgStrip[k].get());
        return true;
    });
    if (!bOk)
        return false;
    rgHistogram.assign(nBins, 0);
    for (const auto& p : rgStrip)
        for (size_t i = 0; i < nBins; i++)
            rgHistogram[i] += p[i];
    return true;
}

// Turns per mille into whole pixels, rounding down: a cut of 2 is 2000 of 1,000,000 pixels, but 0
// of 400.
uint64_t CutCount(double dCut, uint32_t nPixels)
{
    const double dCount = dCut * nPixels / PER_MILLE;
    if (!(dCount > 0))
        return 0; // also a cut that is not a number
    // The bound as a double is 2^64, so anything at or above it is capped; casting such a value
    // would be undefined.
    return dCount >= double(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(dCount);
}

// The blue, green and red level curves of pSrc into pTables (3 x 65536 entries).
bool MakeLevelCurves(const CHalvicImage16* pSrc, double dCut, int nCurveType, uint16_t* pTables)
{
    std::vector<uint32_t> rgHistogram;
    const bool bCounted = CountHistograms(*pSrc, 3, rgHistogram, [](const CPixel16* p, size_t n, uint32_t* pBins) {
        uint32_t* pB = pBins;
        uint32_t* pG = pBins + BINS;
        uint32_t* pR = pBins + 2 * BINS;
        for (size_t i = 0; i < n; i++)
        {
            pB[p[i].b]++;
            pG[p[i].g]++;
            pR[p[i].r]++;
        }
    });
    if (!bCounted)
        return false;
    const uint64_t nCut = CutCount(dCut, pSrc->m_nTotalPixel);
    CCurveFactory factory;
    for (int c = 0; c < 3; c++)
    {
        // The channel order blue, green, red is shared by the bins, the tables and the pointers
        // RunAutoLevel passes on, so all three must change together.
        int nBlack = 0, nWhite = BINS - 1;
        CAutoLevel::FindLevels(rgHistogram.data() + static_cast<size_t>(c) * BINS, nCut, nBlack, nWhite);
        factory.MakeCurve(pTables + static_cast<size_t>(c) * BINS, nCurveType, nBlack, nWhite);
    }
    return true;
}

bool RunAutoLevel(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dCut, int nCurveType)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr)
        return false;
    std::unique_ptr<uint16_t[]> pTables(new (std::nothrow) uint16_t[3 * BINS]);
    // The order matters: the curves come from the source before the destination is prepared, and a
    // failure up to there returns without changing it.
    if (!pTables || !MakeLevelCurves(pSrc, dCut, nCurveType, pTables.get()) || !PrepareDestination(pSrc, pDst))
        return false;
    const uint16_t* p = pTables.get();
    return MapCurveImage(*pSrc, *pDst, {p, p + BINS, p + 2 * BINS});
}

bool RunAutoContrast(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCut, int nCurveType)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr)
        return false;
    std::vector<uint32_t> rgHistogram;
    const bool bCounted = CountHistograms(*pSrc, 1, rgHistogram, [](const CPixel16* p, size_t n, uint32_t* pBins) {
        for (size_t i = 0; i < n; i++)
            pBins[p[i].GetGray2()]++;
    });
    std::unique_ptr<uint16_t[]> pTable(new (std::nothrow) uint16_t[BINS]);
    if (!bCounted || !pTable || !PrepareDestination(pSrc, pDst))
        return false;
    // The cut is a whole number of per mille; a negative one cuts nothing.
    const uint64_t nCutCount = static_cast<uint64_t>(std::max(nCut, 0)) * pSrc->m_nTotalPixel / 1000;
    int nBlack = 0, nWhite = BINS - 1;
    CAutoLevel::FindLevels(rgHistogram.data(), nCutCount, nBlack, nWhite);
    CCurveFactory().MakeCurve(pTable.get(), nCurveType, nBlack, nWhite);
    // The same table serves all three channels, so pixels with equal channels stay neutral.
    const uint16_t* p = pTable.get();
    return MapCurveImage(*pSrc, *pDst, {p, p, p});
}
} // namespace

CAutoLevel::CAutoLevel() = default;

CAutoLevel::~CAutoLevel() = default;

// Walks inward from each end until the running sum exceeds the cut. With counts 1, 1, 5 in bins 0
// to 2 and a cut of 2, the sums are 1, 2 and 7, so black is 2 and two pixels lie below it. A cut
// of 0 stops at the first occupied bin. The limits keep white at least 10000 above black, even for
// an empty histogram or an image of one level: a flat 35000 gives 30000 and 40000.
void CAutoLevel::FindLevels(const uint32_t* pHistogram, uint64_t nCutCount, int& nBlack, int& nWhite)
{
    uint64_t nSum = 0;
    nBlack = 0;
    while (nSum <= nCutCount && nBlack < AUTO_LEVEL_BLACK_LIMIT)
    {
        nSum += pHistogram[nBlack];
        if (nSum > nCutCount)
            break;
        nBlack++;
    }
    // The sum starts again, so the cut applies in full to each end.
    nSum = 0;
    nWhite = BINS - 1;
    while (nSum <= nCutCount && nWhite > AUTO_LEVEL_WHITE_LIMIT)
    {
        nSum += pHistogram[nWhite];
        if (nSum > nCutCount)
            break;
        nWhite--;
    }
}

bool CAutoLevel::AutoLevelCurves(const CHalvicImage16* pSrc, double dCut, uint16_t* pCurves)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pCurves == nullptr)
        return false;
    // Has to use the same curve type as AutoLevel, or the curves handed out would differ from
    // those it applies.
    return MakeLevelCurves(pSrc, dCut, CURVE_LEVEL8, pCurves);
}

bool CAutoLevel::AutoLevel(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dCut)
{
    return RunAutoLevel(pSrc, pDst, dCut, CURVE_LEVEL8);
}

bool CAutoLevel::AutoLevel16(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dCut)
{
    return RunAutoLevel(pSrc, pDst, dCut, CURVE_LEVEL);
}

bool CAutoLevel::AutoContrast(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCut)
{
    return RunAutoContrast(pSrc, pDst, nCut, CURVE_LEVEL8);
}

bool CAutoLevel::AutoContrast16(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCut)
{
    return RunAutoContrast(pSrc, pDst, nCut, CURVE_LEVEL);
}
