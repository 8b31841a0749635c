// The edit view's composite, selection outline, histogram and thumbnail.
#include "Src/Trevix/Edit/View/ViewComposite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Pixel/BlendMode.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/Pixel/PixelMean.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Trevix/Edit/View/ViewStripPixels.h"

namespace
{
constexpr int FULL_MIX = 255;        // a sample's coverage that replaces the composite pixel
constexpr int ALPHA_MAX = 65535;
constexpr int HISTOGRAM_SHIFT = 9;   // 16-bit value / 512: one of 128 bins
constexpr int HISTOGRAM_PEAK_SHARE = 4; // the scale is capped at 4 x the mean bin, so one spike does not flatten the rest
constexpr int HISTOGRAM_COLOUR_LIFT = 80;
constexpr int HISTOGRAM_GREY_LIFT = 140;
constexpr int STRIPE_WIDTH_SHIFT = 2; // outline stripes four pixels wide
constexpr uint8_t OUTLINE_SET = 1;
constexpr int THUMB_FADE_SCALE = 512; // alpha 255 down to the middle row, then fading to 0 at the bottom

// Modes BlendPixel treats as normal copy the whole source: the blend result is the sample itself.
bool BlendsAsNormal(int nMode)
{
    switch (nMode)
    {
    case BLEND_DARKEN:
    case BLEND_LIGHTEN:
    case BLEND_MULTIPLY:
    case BLEND_SCREEN:
    case BLEND_OVERLAY:
    case BLEND_HARD_LIGHT:
    case BLEND_SOFT_LIGHT:
    case BLEND_DIFFERENCE:
        return false;
    default:
        return true;
    }
}

// c + (o - c) * a / 255, the division truncating toward zero.
inline uint16_t Mix(int c, int o, int a)
{
    return static_cast<uint16_t>(c + (o - c) * a / FULL_MIX);
}

// What one layer's merge reads, prepared before the strips run.
struct MERGE_JOB
{
    const CHalvicImage16* pLayer = nullptr;
    std::vector<VIEW_SAMPLE_PAIR> rgColumns;
    std::vector<VIEW_SAMPLE_PAIR> rgRows;
    int nOpacity = 255;
    int nMode = BLEND_NORMAL;
    bool bAverage = false; // below ratio 1: the mean of four pixels
};

// The sample of a composite pixel: the layer pixel, or the per-component mean of the four pixels of the pair.
inline CPixel16 Sample(const CPixel16* pRow0, const CPixel16* pRow1, const VIEW_SAMPLE_PAIR& col, bool bAverage)
{
    if (!bAverage)
        return pRow0[col.n0];
    return Mean4(pRow0[col.n0], pRow0[col.n1], pRow1[col.n0], pRow1[col.n1]);
}

// Row kernel: merges the layer's samples into nWidth pixels of one composite row, the first being composite column
// nLeft.
void MergeRow(CPixel16* pDst, int nLeft, int nWidth, const CPixel16* pRow0, const CPixel16* pRow1,
              const MERGE_JOB& job)
{
    const bool bNormal = BlendsAsNormal(job.nMode);
    for (int i = 0; i < nWidth; ++i)
    {
        const VIEW_SAMPLE_PAIR& col = job.rgColumns[static_cast<size_t>(nLeft + i)];
        if (col.n0 < 0)
            continue;
        const CPixel16 s = Sample(pRow0, pRow1, col, job.bAverage);
        const int a = job.bAverage ? s.a * job.nOpacity / ALPHA_MAX : (s.a >> 8) * job.nOpacity / FULL_MIX;
        if (a == 0)
            continue;
        CPixel16& c = pDst[i];
        CPixel16 o = s;
        if (!bNormal)
            BlendPixel(&c, &s, &o, job.nMode);
        c.b = Mix(c.b, o.b, a);
        c.g = Mix(c.g, o.g, a);
        c.r = Mix(c.r, o.r, a);
    }
}

// nWidth pixels of the checkerboard's row nRow from column nLeft on.
void CheckerRow(CPixel16* pRow, int nLeft, int nWidth, int nRow)
{
    const CPixel16 pxEven(VIEW_CHECKER_EVEN, VIEW_CHECKER_EVEN, VIEW_CHECKER_EVEN);
    const CPixel16 pxOdd(VIEW_CHECKER_ODD, VIEW_CHECKER_ODD, VIEW_CHECKER_ODD);
    const int nRowCell = nRow / VIEW_CHECKER_CELL;
    for (int c = 0; c < nWidth; ++c)
        pRow[c] = (((nLeft + c) / VIEW_CHECKER_CELL + nRowCell) & 1) == 0 ? pxEven : pxOdd;
}

// The composite's rows on the helper pool, each row finished in one go while it is in the cache: the checkerboard
// (when asked), every layer's merge bottom first, and the display conversion (when a picture is given). The image
// (and the picture) hold the part of the composite whose top-left is ptPart; every pixel depends only on its own
// composite position, so a part has the same bytes as that part of the whole. Each strip writes only its own rows.
class CViewComposer : public CRowStripAlgorithm
{
public:
    CViewComposer(CHalvicImage16* pImage, const std::vector<MERGE_JOB>& rgJobs, bool bChecker,
                  CHalvicImage8* pPicture, CPointI ptPart = CPointI(0, 0))
        : m_pImage(pImage), m_rgJobs(rgJobs), m_bChecker(bChecker), m_pPicture(pPicture), m_ptPart(ptPart)
    {
    }

    bool Run()
    {
        const int nRows = static_cast<int>(m_pImage->m_nHeight);
        const uint64_t nPixels =
            static_cast<uint64_t>(nRows) * m_pImage->m_nWidth * std::max<size_t>(1, m_rgJobs.size());
        return RunRowStrips(nRows, ViewStripPixels(nPixels));
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        const int nWidth = static_cast<int>(m_pImage->m_nWidth);
        for (int j = nFrom; j < nTo; ++j)
        {
            CPixel16* pRow = m_pImage->GetBuffer(0, j);
            const int nRow = m_ptPart.y + j;
            if (m_bChecker)
                CheckerRow(pRow, m_ptPart.x, nWidth, nRow);
            for (const MERGE_JOB& job : m_rgJobs)
            {
                const VIEW_SAMPLE_PAIR& row = job.rgRows[static_cast<size_t>(nRow)];
                if (row.n0 >= 0)
                    MergeRow(pRow, m_ptPart.x, nWidth, job.pLayer->GetBuffer(0, row.n0),
                             job.pLayer->GetBuffer(0, row.n1), job);
            }
            if (m_pPicture != nullptr)
                CColorSpace::PixelToSRGB8(pRow, m_pPicture->GetBuffer(0, j), nWidth);
        }
        return true;
    }

private:
    CHalvicImage16* m_pImage;
    const std::vector<MERGE_JOB>& m_rgJobs;
    bool m_bChecker;
    CHalvicImage8* m_pPicture;
    CPointI m_ptPart;
};

// b of a sample position: truncated toward zero, one less for a negative position.
inline int SampleIndex(double d)
{
    const int b = static_cast<int>(d);
    return d >= 0 ? b : b - 1;
}
} // namespace

namespace
{
// The histogram's counts: every step-th pixel with an alpha above 0, into bins of red, green, blue and grey. The
// samples are cut into chunks with bins of their own, spread over the helper pool (on a large photo each sample is a
// cache miss), then summed: the same counts as one pass.
class CHistogramCount : public CRowStripAlgorithm
{
public:
    static constexpr int CHUNKS = 64;

    explicit CHistogramCount(const CHalvicImage16& image)
        : m_image(image), m_nStep(std::max<uint32_t>(1, image.m_nTotalPixel / VIEW_HISTOGRAM_SAMPLES)),
          m_nSamples((image.m_nTotalPixel + m_nStep - 1) / m_nStep)
    {
    }

    bool Run(uint32_t rgBins[4][VIEW_HISTOGRAM_BINS], uint32_t* pCounted)
    {
        try
        {
            m_rgBins.assign(static_cast<size_t>(CHUNKS) * 4 * VIEW_HISTOGRAM_BINS, 0);
            m_rgCounted.assign(CHUNKS, 0);
        }
        catch (...)
        {
            return false;
        }
        if (!RunRowStrips(CHUNKS, ViewStripPixels(m_image.m_nTotalPixel)))
            return false;
        *pCounted = 0;
        for (int k = 0; k < CHUNKS; ++k)
        {
            *pCounted += m_rgCounted[static_cast<size_t>(k)];
            const uint32_t* pChunk = &m_rgBins[static_cast<size_t>(k) * 4 * VIEW_HISTOGRAM_BINS];
            for (int c = 0; c < 4; ++c)
                for (int x = 0; x < VIEW_HISTOGRAM_BINS; ++x)
                    rgBins[c][x] += pChunk[c * VIEW_HISTOGRAM_BINS + x];
        }
        return true;
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        for (int k = nFrom; k < nTo; ++k)
        {
            uint32_t* pBins = &m_rgBins[static_cast<size_t>(k) * 4 * VIEW_HISTOGRAM_BINS];
            uint32_t nCounted = 0;
            const uint64_t nFirst = static_cast<uint64_t>(m_nSamples) * k / CHUNKS;
            const uint64_t nEnd = static_cast<uint64_t>(m_nSamples) * (k + 1) / CHUNKS;
            for (uint64_t i = nFirst; i < nEnd; ++i)
            {
                const CPixel16& px = m_image.m_pBits[i * m_nStep];
                if (px.a == 0)
                    continue;
                ++nCounted;
                ++pBins[px.r >> HISTOGRAM_SHIFT];
                ++pBins[VIEW_HISTOGRAM_BINS + (px.g >> HISTOGRAM_SHIFT)];
                ++pBins[2 * VIEW_HISTOGRAM_BINS + (px.b >> HISTOGRAM_SHIFT)];
                ++pBins[3 * VIEW_HISTOGRAM_BINS + (px.GetGray2() >> HISTOGRAM_SHIFT)];
            }
            m_rgCounted[static_cast<size_t>(k)] = nCounted;
        }
        return true;
    }

private:
    const CHalvicImage16& m_image;
    const uint32_t m_nStep;
    const uint32_t m_nSamples;
    std::vector<uint32_t> m_rgBins;
    std::vector<uint32_t> m_rgCounted;
};

// The selection's peak: the largest value of every row, the rows spread over the helper pool, then the largest of
// those. After every move of a selection the view asks again, and the selection is as large as the canvas.
class CSelectionPeak : public CRowStripAlgorithm
{
public:
    explicit CSelectionPeak(const CChannel8& selection) : m_selection(selection) {}

    bool Run(uint8_t* pPeak)
    {
        const int nRows = static_cast<int>(m_selection.m_nHeight);
        try
        {
            m_rgRowPeaks.assign(static_cast<size_t>(nRows), 0);
        }
        catch (...)
        {
            return false;
        }
        // A byte a sample: an eighth of the work of a pixel of the composite.
        if (!RunRowStrips(nRows, ViewStripPixels(m_selection.m_nbyteSize / sizeof(CPixel16))))
            return false;
        *pPeak = *std::max_element(m_rgRowPeaks.begin(), m_rgRowPeaks.end());
        return true;
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        const int nWidth = static_cast<int>(m_selection.m_nWidth);
        for (int y = nFrom; y < nTo; ++y)
        {
            const uint8_t* pRow = m_selection.GetBuffer(0, y);
            uint8_t m = 0;
            for (int x = 0; x < nWidth; ++x)
                m = std::max(m, pRow[x]);
            m_rgRowPeaks[static_cast<size_t>(y)] = m;
        }
        return true;
    }

private:
    const CChannel8& m_selection;
    std::vector<uint8_t> m_rgRowPeaks;
};

// The outline's rows on the helper pool. Outline row i needs the selection sampled at rows i - 1, i and i + 1 (the
// nearest selection pixel of each composite pixel, set when at or above the half peak); each strip samples the rows
// it needs once, its own rows and one row on each side.
class COutlineRows : public CRowStripAlgorithm
{
public:
    COutlineRows(const CChannel8& selection, const CRectI& rcSrc, double dRatio, int nHalf, CChannel8* pOutline)
        : m_selection(selection), m_rcSrc(rcSrc), m_dRatio(dRatio), m_nHalf(nHalf), m_pOutline(pOutline)
    {
    }

    bool Run()
    {
        const int nWidth = static_cast<int>(m_pOutline->m_nWidth);
        const int nHeight = static_cast<int>(m_pOutline->m_nHeight);
        const int nSelWidth = static_cast<int>(m_selection.m_nWidth);
        try
        {
            m_rgColumns.resize(static_cast<size_t>(nWidth));
        }
        catch (...)
        {
            return false;
        }
        for (int j = 0; j < nWidth; ++j)
            m_rgColumns[static_cast<size_t>(j)] =
                std::clamp(m_rcSrc.x + static_cast<int>(j / m_dRatio + 0.5), 0, nSelWidth - 1);
        return RunRowStrips(nHeight, ViewStripPixels(static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight)));
    }

    bool ProcessRows(int nFrom, int nTo) override
    {
        const int nWidth = static_cast<int>(m_pOutline->m_nWidth);
        const int nHeight = static_cast<int>(m_pOutline->m_nHeight);
        const int nSelHeight = static_cast<int>(m_selection.m_nHeight);
        const size_t w = static_cast<size_t>(nWidth);
        // Sampled rows nFirst .. nEnd - 1: the strip's rows and their neighbours inside the outline.
        const int nFirst = std::max(0, nFrom - 1);
        const int nEnd = std::min(nHeight, nTo + 1);
        std::vector<uint8_t> rgSet(static_cast<size_t>(nEnd - nFirst) * w);
        for (int i = nFirst; i < nEnd; ++i)
        {
            const uint8_t* pSel = m_selection.GetBuffer(
                0, std::clamp(m_rcSrc.y + static_cast<int>(i / m_dRatio + 0.5), 0, nSelHeight - 1));
            uint8_t* pSet = &rgSet[static_cast<size_t>(i - nFirst) * w];
            for (size_t j = 0; j < w; ++j)
                pSet[j] = pSel[m_rgColumns[j]] >= m_nHalf ? 1 : 0;
        }
        for (int i = nFrom; i < nTo; ++i)
        {
            const uint8_t* pCur = &rgSet[static_cast<size_t>(i - nFirst) * w];
            uint8_t* pOut = m_pOutline->GetBuffer(0, i);
            // Set pixels on the map's border are all outline.
            if (i == 0 || i == nHeight - 1 || nWidth < 3)
            {
                for (size_t j = 0; j < w; ++j)
                    pOut[j] = pCur[j] != 0 ? OUTLINE_SET : 0;
                continue;
            }
            const uint8_t* pAbove = pCur - w;
            const uint8_t* pBelow = pCur + w;
            pOut[0] = pCur[0] != 0 ? OUTLINE_SET : 0;
            // Inside: set with a 4-neighbour that is not.
            for (size_t j = 1; j + 1 < w; ++j)
                pOut[j] = static_cast<uint8_t>(
                    (pCur[j] & (1 ^ (pCur[j - 1] & pCur[j + 1] & pAbove[j] & pBelow[j]))) * OUTLINE_SET);
            pOut[w - 1] = pCur[w - 1] != 0 ? OUTLINE_SET : 0;
        }
        return true;
    }

private:
    const CChannel8& m_selection;
    const CRectI m_rcSrc;
    const double m_dRatio;
    const int m_nHalf;
    CChannel8* m_pOutline;
    std::vector<int> m_rgColumns;
};

// The sample tables and values of one layer's merge into the nWidth x nHeight composite of rcSrc at dRatio.
bool PrepareMerge(int nWidth, int nHeight, const COVLayer& layer, const CRectI& rcSrc, double dRatio,
                  MERGE_JOB* pJob)
{
    const CHalvicImage16& bmp = layer.m_Bmp;
    pJob->pLayer = &bmp;
    pJob->nOpacity = layer.m_nOpacity;
    pJob->nMode = layer.m_nBlendMode;
    pJob->bAverage = dRatio < 1.0;
    try
    {
        BuildViewSampleTable(&pJob->rgColumns, nWidth, rcSrc.x, rcSrc.width, layer.m_ptOffset.x,
                             static_cast<int>(bmp.m_nWidth), /*bRows=*/false);
        BuildViewSampleTable(&pJob->rgRows, nHeight, rcSrc.y, rcSrc.height,
                             layer.m_ptOffset.y, static_cast<int>(bmp.m_nHeight), /*bRows=*/true);
    }
    catch (...)
    {
        return false;
    }
    return true;
}
} // namespace

void FillViewChecker(CHalvicImage16* pImage)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return;
    for (int r = 0; r < static_cast<int>(pImage->m_nHeight); ++r)
        CheckerRow(pImage->GetBuffer(0, r), 0, static_cast<int>(pImage->m_nWidth), r);
}

void BuildViewSampleTable(std::vector<VIEW_SAMPLE_PAIR>* pTable, int nCount, int nShownStart, int nShownSize,
                          int nLayerOffset, int nLayerSize, bool bRows)
{
    pTable->assign(static_cast<size_t>(std::max(nCount, 0)), VIEW_SAMPLE_PAIR());
    if (nCount <= 0)
        return;
    for (int i = 0; i < nCount; ++i)
    {
        const double d = nShownStart + static_cast<double>(static_cast<int64_t>(i) * nShownSize) / nCount -
                         nLayerOffset;
        const int b = SampleIndex(d);
        VIEW_SAMPLE_PAIR& pair = (*pTable)[static_cast<size_t>(i)];
        if (b >= 0 && b + 1 < nLayerSize)
            pair = {b, b + 1};
        else if (b >= 0 && b == nLayerSize - 1)
            pair = {b, b};
        else if (bRows && b == -1 && nLayerSize > 0)
            pair = {0, 0}; // less than one pixel above the layer: its first row
    }
}

bool ComposeView(COVDoc& doc, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight, CHalvicImage16* pImage,
                 CHalvicImage8* pPicture)
{
    return ComposeViewPart(doc, rcSrc, dRatio, nWidth, nHeight, CRectI(0, 0, nWidth, nHeight), pImage, pPicture);
}

bool ComposeViewPart(COVDoc& doc, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight, const CRectI& rcPart,
                     CHalvicImage16* pImage, CHalvicImage8* pPicture)
{
    if (nWidth < 1 || nHeight < 1 || rcSrc.width < 1 || rcSrc.height < 1 || rcPart.width < 1 || rcPart.height < 1 ||
        rcPart.x < 0 || rcPart.y < 0 || rcPart.width > nWidth - rcPart.x || rcPart.height > nHeight - rcPart.y ||
        !pImage->Create(static_cast<uint32_t>(rcPart.width), static_cast<uint32_t>(rcPart.height)) ||
        (pPicture != nullptr &&
         !pPicture->Create(static_cast<uint32_t>(rcPart.width), static_cast<uint32_t>(rcPart.height))))
        return false;
    std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
    // Every visible layer stays locked while the strips read it.
    std::vector<std::unique_lock<std::recursive_mutex>> rgLayerLocks;
    std::vector<MERGE_JOB> rgJobs;
    try
    {
        for (int i = 0; i < doc.GetLayerCount(); ++i)
        {
            const std::shared_ptr<COVLayer> pLayer = doc.GetLayer(i);
            if (!pLayer)
                continue;
            rgLayerLocks.emplace_back(pLayer->m_csLock);
            if (!pLayer->m_bVisible || !pLayer->m_Bmp.m_pBits)
                continue;
            rgJobs.emplace_back();
            // The tables cover the whole composite: an entry depends on its composite position alone.
            if (!PrepareMerge(nWidth, nHeight, *pLayer, rcSrc, dRatio, &rgJobs.back()))
                return false;
        }
    }
    catch (...)
    {
        return false;
    }
    CViewComposer composer(pImage, rgJobs, /*bChecker=*/true, pPicture, CPointI(rcPart.x, rcPart.y));
    return composer.Run();
}

CRectI ViewPartOfDocRect(const CRectI& rcDoc, const CRectI& rcSrc, int nWidth, int nHeight)
{
    if (rcDoc.width < 1 || rcDoc.height < 1 || rcSrc.width < 1 || rcSrc.height < 1 || nWidth < 1 || nHeight < 1)
        return CRectI();
    // Composite pixel i samples at d = start + i * size / count and reads the document pixels from floor(d) - 1 to
    // floor(d) + 1 at most (the pair of a reduction; a row just above a layer takes the layer's first row). It can
    // change only when that span meets [from, to); one more pixel of margin on each side absorbs rounding.
    auto span = [](int nFrom, int nTo, int nStart, int nSize, int nCount, int* pFirst, int* pEnd) {
        const double dScale = static_cast<double>(nCount) / nSize;
        const double dFirst = std::floor((static_cast<double>(nFrom) - 2 - nStart) * dScale) - 1;
        const double dLast = std::ceil((static_cast<double>(nTo) + 1 - nStart) * dScale) + 1;
        *pFirst = static_cast<int>(std::clamp(dFirst, 0.0, static_cast<double>(nCount)));
        *pEnd = static_cast<int>(std::clamp(dLast + 1, 0.0, static_cast<double>(nCount)));
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    span(rcDoc.Left(), rcDoc.Right(), rcSrc.x, rcSrc.width, nWidth, &x0, &x1);
    span(rcDoc.Top(), rcDoc.Bottom(), rcSrc.y, rcSrc.height, nHeight, &y0, &y1);
    if (x1 <= x0 || y1 <= y0)
        return CRectI();
    return CRectI(x0, y0, x1 - x0, y1 - y0);
}

bool BuildSelectionOutline(const CChannel8& selection, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight,
                           CChannel8* pOutline, uint32_t* pPeak)
{
    if (selection.m_pBits == nullptr || nWidth < 1 || nHeight < 1 || !(dRatio > 0))
        return false;
    CSelectionPeak peak(selection);
    uint8_t m = 0;
    if (!peak.Run(&m) || m <= 1)
        return false;
    CChannel8 outline;
    if (!outline.Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    COutlineRows rows(selection, rcSrc, dRatio, m / 2, &outline);
    if (!rows.Run())
        return false;
    SwapPlanes(*pOutline, outline);
    *pPeak = m;
    return true;
}

void DrawSelectionOutline(CHalvicImage8* pCanvas, CPointI ptOrigin, const CChannel8& outline, uint32_t nOpacity,
                          int nPhase)
{
    if (pCanvas == nullptr || pCanvas->m_pBits == nullptr || outline.m_pBits == nullptr || !HaveBlendTables())
        return;
    const size_t m = std::min<uint32_t>(nOpacity, 255) * 256u;
    const uint8_t nWhite = g_pFwdBlendTab[m + 255];
    const uint8_t nBlack = g_pFwdBlendTab[m + 0];
    const uint8_t* pBk = &g_pBkBlendTab[m];
    const int nCanvasWidth = static_cast<int>(pCanvas->m_nWidth);
    const int nCanvasHeight = static_cast<int>(pCanvas->m_nHeight);
    const int jFrom = std::max(0, -ptOrigin.x);
    const int jTo = std::min(static_cast<int>(outline.m_nWidth), nCanvasWidth - ptOrigin.x);
    const int iFrom = std::max(0, -ptOrigin.y);
    const int iTo = std::min(static_cast<int>(outline.m_nHeight), nCanvasHeight - ptOrigin.y);
    for (int i = iFrom; i < iTo; ++i)
    {
        const uint8_t* pLine = outline.GetBuffer(0, i);
        CPixel8* pRow = pCanvas->GetBuffer(ptOrigin.x, ptOrigin.y + i);
        for (int j = jFrom; j < jTo; ++j)
        {
            if (pLine[j] == 0)
                continue;
            // Floor division by the stripe width, also for a phase that has wrapped below zero.
            const int64_t q = (static_cast<int64_t>(i) + j + nPhase) >> STRIPE_WIDTH_SHIFT;
            const uint8_t nTone = (q & 1) == 0 ? nWhite : nBlack;
            CPixel8& px = pRow[j];
            px.b = static_cast<uint8_t>(nTone + pBk[px.b]);
            px.g = static_cast<uint8_t>(nTone + pBk[px.g]);
            px.r = static_cast<uint8_t>(nTone + pBk[px.r]);
        }
    }
}

bool DrawViewHistogram(const CHalvicImage16* pImage, int nHeight, CHalvicImage8* pPicture)
{
    if (nHeight < 1 || !pPicture->Create(VIEW_HISTOGRAM_BINS, static_cast<uint32_t>(nHeight)))
        return false;
    std::fill_n(pPicture->m_pBits, pPicture->m_nTotalPixel, CPixel8());
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return true;
    CHistogramCount count(*pImage);
    uint32_t rgBins[4][VIEW_HISTOGRAM_BINS] = {};
    uint32_t nCounted = 0;
    if (!count.Run(rgBins, &nCounted))
        return false;
    if (nCounted < VIEW_HISTOGRAM_MIN_COUNTED)
        return true;
    const uint32_t nLargest = *std::max_element(&rgBins[0][0], &rgBins[0][0] + 4 * VIEW_HISTOGRAM_BINS);
    const uint64_t s = std::min<uint64_t>(nLargest, HISTOGRAM_PEAK_SHARE * (nCounted / VIEW_HISTOGRAM_BINS));
    if (s == 0)
        return true;
    const int64_t H = nHeight;
    for (int x = 0; x < VIEW_HISTOGRAM_BINS; ++x)
    {
        int64_t rgBar[4];
        for (int c = 0; c < 4; ++c)
            rgBar[c] = static_cast<int64_t>(rgBins[c][x]) * H / static_cast<int64_t>(s);
        for (int y = 0; y < nHeight; ++y)
        {
            const int64_t nAbove = H - y;
            int r = nAbove < rgBar[0] ? HISTOGRAM_COLOUR_LIFT : 0;
            int g = nAbove < rgBar[1] ? HISTOGRAM_COLOUR_LIFT : 0;
            int b = nAbove < rgBar[2] ? HISTOGRAM_COLOUR_LIFT : 0;
            if (nAbove < rgBar[3])
            {
                r += HISTOGRAM_GREY_LIFT;
                g += HISTOGRAM_GREY_LIFT;
                b += HISTOGRAM_GREY_LIFT;
            }
            // Each lift wraps within the byte: 80 + 140 gives 220.
            pPicture->GetBuffer(x, y)[0] =
                CPixel8(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
        }
    }
    return true;
}

bool MakeViewThumb(const CHalvicImage8& picture, CHalvicImage8* pThumb)
{
    if (picture.m_pBits == nullptr)
        return false;
    const double dFactor =
        static_cast<double>(VIEW_THUMB_SIDE) / std::max(picture.m_nWidth, picture.m_nHeight);
    const int tw = static_cast<int>(picture.m_nWidth * dFactor);
    const int th = static_cast<int>(picture.m_nHeight * dFactor);
    if (tw < 1 || th < 1)
        return false;
    // As many point samples a side as source pixels one thumbnail pixel covers: a box filter, no aliasing.
    const int nSamples = std::clamp(static_cast<int>(std::ceil(1.0 / dFactor)), 1, FAST_SUBSAMPLE_MAX_SAMPLES);
    CHalvicImage8 imgThumb;
    if (!FastSubSampleResize(&picture, &imgThumb, tw, th, nSamples, CRectI()))
        return false;
    for (int r = 0; r < th; ++r)
    {
        const uint8_t a = static_cast<uint8_t>(std::min(255, ((th - r) * THUMB_FADE_SCALE) / th));
        CPixel8* pRow = imgThumb.GetBuffer(0, r);
        for (int c = 0; c < tw; ++c)
            pRow[c].a = a;
    }
    return pThumb->DuplicateFrom(&imgThumb);
}
