// The edit view's composite, selection outline, histogram and thumbnail.
#include "Src/Trevix/Edit/ViewComposite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/BlendMode.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/FastResample.h"
#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

namespace
{
constexpr int FULL_MIX = 255;        // a sample's coverage that replaces the composite pixel
// 16-bit alpha times an opacity up to 255 is at most 16,711,425, so dividing by this stays within
// int.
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
    // A mode value that isn't listed falls to the default and is drawn as normal, so a new mode
    // needs a case here before BlendPixel is called for it.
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
    // With a in 0..255 the result stays between c and o: 0 keeps c and 255 gives exactly o. For c
    // = 1000, o = 0, a = 128 the step is -128000 / 255 = -501, giving 499.
    return static_cast<uint16_t>(c + (o - c) * a / FULL_MIX);
}

// What one merge's rows read, prepared before the strips run.
struct MERGE_JOB
{
    // Both images are borrowed, so they must stay alive and unresized until the strips are done.
    CHalvicImage16* pImage = nullptr;
    const CHalvicImage16* pLayer = nullptr;
    // One entry per composite column, and rgRows one per composite row. The strips take their loop
    // bounds from these sizes, so the tables must be built for pImage's own size.
    std::vector<VIEW_SAMPLE_PAIR> rgColumns;
    std::vector<VIEW_SAMPLE_PAIR> rgRows;
    int nOpacity = 255;
    int nMode = BLEND_NORMAL;
    bool bAverage = false; // below ratio 1: the mean of four pixels
};

// The sample of a composite pixel: the layer pixel, or the per-component mean of the four pixels of the pair.
inline CPixel16 Sample(const CPixel16* pRow0, const CPixel16* pRow1, const VIEW_SAMPLE_PAIR& col, bool bAverage)
{
    // Without averaging only n0 of the column and the first row are read.
    if (!bAverage)
        return pRow0[col.n0];
    const CPixel16& p1 = pRow0[col.n0];
    const CPixel16& p2 = pRow0[col.n1];
    const CPixel16& p3 = pRow1[col.n0];
    const CPixel16& p4 = pRow1[col.n1];
    CPixel16 s;
    // The uint16_t operands are promoted to int, so four full values (262,140) don't overflow
    // before the shift. On the layer's last column n0 equals n1, and the edge pixel simply counts
    // twice.
    s.b = static_cast<uint16_t>((p1.b + p2.b + p3.b + p4.b) >> 2);
    s.g = static_cast<uint16_t>((p1.g + p2.g + p3.g + p4.g) >> 2);
    s.r = static_cast<uint16_t>((p1.r + p2.r + p3.r + p4.r) >> 2);
    s.a = static_cast<uint16_t>((p1.a + p2.a + p3.a + p4.a) >> 2);
    return s;
}

// Row kernel: merges the layer's samples into one composite row.
void MergeRow(CPixel16* pDst, const CPixel16* pRow0, const CPixel16* pRow1, const MERGE_JOB& job)
{
    const bool bNormal = BlendsAsNormal(job.nMode);
    const int nWidth = static_cast<int>(job.rgColumns.size());
    for (int i = 0; i < nWidth; ++i)
    {
        const VIEW_SAMPLE_PAIR& col = job.rgColumns[static_cast<size_t>(i)];
        // The layer has no pixel here, so what lies below stays as it is.
        if (col.n0 < 0)
            continue;
        const CPixel16 s = Sample(pRow0, pRow1, col, job.bAverage);
        // Either form yields a coverage of 0..255, but they round differently. With alpha 32768
        // and opacity 255, the averaged form gives 8355840 / 65535 = 127 and the other (32768 >>
        // 8) * 255 / 255 = 128.
        const int a = job.bAverage ? s.a * job.nOpacity / ALPHA_MAX : (s.a >> 8) * job.nOpacity / FULL_MIX;
        if (a == 0)
            continue;
        CPixel16& c = pDst[i];
        // Starting from the sample itself lets the normal modes skip BlendPixel and go straight to
        // the mix.
        CPixel16 o = s;
        if (!bNormal)
            BlendPixel(&c, &s, &o, job.nMode);
        // Only the colours are mixed; coverage is already in a, and the composite's own alpha
        // isn't written here.
        c.b = Mix(c.b, o.b, a);
        c.g = Mix(c.g, o.g, a);
        c.r = Mix(c.r, o.r, a);
    }
}

// The merge's rows on the helper pool; each strip writes only its own composite rows.
class CViewLayerMerge : public CRowStripAlgorithm
{
public:
    // Keeps a reference, not a copy: the job must outlive this object.
    explicit CViewLayerMerge(const MERGE_JOB& job) : m_job(job) {}

    bool Run()
    {
        const int nRows = static_cast<int>(m_job.rgRows.size());
        // Widened before multiplying, so a large composite can't overflow the count.
        uint64_t nPixels = static_cast<uint64_t>(nRows) * m_job.rgColumns.size();
        // While the worker runs an algorithm its helpers are taken: the view composes on this thread.
        if (g_AThread != nullptr && g_AThread->IsBusy())
            nPixels = 0;
        return RunRowStrips(nRows, nPixels);
    }

    // Handles the rows from nFrom up to but not including nTo. The job is only read, so strips can
    // share it without a lock as long as their row ranges don't overlap.
    bool ProcessRows(int nFrom, int nTo) override
    {
        for (int j = nFrom; j < nTo; ++j)
        {
            const VIEW_SAMPLE_PAIR& row = m_job.rgRows[static_cast<size_t>(j)];
            if (row.n0 < 0)
                continue;
            // The table sets n0 and n1 together, so n1 is a valid row whenever n0 is. On the
            // layer's last row both pointers are the same row.
            MergeRow(m_job.pImage->GetBuffer(0, j), m_job.pLayer->GetBuffer(0, row.n0),
                     m_job.pLayer->GetBuffer(0, row.n1), m_job);
        }
        return true;
    }

private:
    const MERGE_JOB& m_job;
};

// b of a sample position: truncated toward zero, one less for a negative position.
inline int SampleIndex(double d)
{
    // 2.7 gives 2 and -0.3 gives -1, so a position just before the layer isn't mistaken for pixel
    // 0. A whole negative position also moves down: -1.0 gives -2.
    const int b = static_cast<int>(d);
    return d >= 0 ? b : b - 1;
}
} // namespace

void FillViewChecker(CHalvicImage16* pImage)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return;
    const CPixel16 pxEven(VIEW_CHECKER_EVEN, VIEW_CHECKER_EVEN, VIEW_CHECKER_EVEN);
    const CPixel16 pxOdd(VIEW_CHECKER_ODD, VIEW_CHECKER_ODD, VIEW_CHECKER_ODD);
    const int nWidth = static_cast<int>(pImage->m_nWidth);
    for (int r = 0; r < static_cast<int>(pImage->m_nHeight); ++r)
    {
        CPixel16* pRow = pImage->GetBuffer(0, r);
        // Rows 0 to 7 are cell 0 and rows 8 to 15 cell 1, so pixel (0, 8) has the sum 0 + 1 and
        // takes the odd tone.
        const int nRowCell = r / VIEW_CHECKER_CELL;
        for (int c = 0; c < nWidth; ++c)
            pRow[c] = ((c / VIEW_CHECKER_CELL + nRowCell) & 1) == 0 ? pxEven : pxOdd;
    }
}

void BuildViewSampleTable(std::vector<VIEW_SAMPLE_PAIR>* pTable, int nCount, int nShownStart, int nShownSize,
                          int nLayerOffset, int nLayerSize, bool bRows)
{
    // Resets every entry to "none", so the loop writes only the positions that hit the layer and
    // nothing survives from an earlier use of the table.
    pTable->assign(static_cast<size_t>(std::max(nCount, 0)), VIEW_SAMPLE_PAIR());
    if (nCount <= 0)
        return;
    for (int i = 0; i < nCount; ++i)
    {
        // The product is 64-bit and the division is done in double, so the fraction survives. With
        // 100 entries over 400 pixels from 50 and a layer at 60, entry 2 is at 50 + 8 - 60 = -2
        // and samples nothing, while entry 3 is at 2 and takes (2, 3).
        const double d = nShownStart + static_cast<double>(static_cast<int64_t>(i) * nShownSize) / nCount -
                         nLayerOffset;
        const int b = SampleIndex(d);
        VIEW_SAMPLE_PAIR& pair = (*pTable)[static_cast<size_t>(i)];
        // The first test needs a right-hand neighbour, so the last pixel falls to the second one.
        // A layer one pixel wide always goes there and gets (0, 0).
        if (b >= 0 && b + 1 < nLayerSize)
            pair = {b, b + 1};
        else if (b >= 0 && b == nLayerSize - 1)
            pair = {b, b};
        else if (bRows && b == -1 && nLayerSize > 0)
            pair = {0, 0}; // less than one pixel above the layer: its first row
    }
}

// Builds both sample tables, then mixes the layer into pImage in place. It takes no lock and
// doesn't look at visibility: ComposeView does both before calling. Having nothing to merge counts
// as success, so that the remaining layers are still composed.
bool MergeLayerToBmpView(CHalvicImage16* pImage, const COVLayer& layer, const CRectI& rcSrc, double dRatio)
{
    const CHalvicImage16& bmp = layer.m_Bmp;
    if (pImage == nullptr || pImage->m_pBits == nullptr || bmp.m_pBits == nullptr || rcSrc.width < 1 ||
        rcSrc.height < 1)
        return true;
    MERGE_JOB job;
    job.pImage = pImage;
    job.pLayer = &bmp;
    job.nOpacity = layer.m_nOpacity;
    job.nMode = layer.m_nBlendMode;
    // When shrinking, a composite pixel stands for more than one layer pixel, so neighbours are
    // averaged; at 1 or above the single pixel is taken.
    job.bAverage = dRatio < 1.0;
    // Allocating the tables can throw; that becomes the false that ComposeView passes on.
    try
    {
        BuildViewSampleTable(&job.rgColumns, static_cast<int>(pImage->m_nWidth), rcSrc.x, rcSrc.width,
                             layer.m_ptOffset.x, static_cast<int>(bmp.m_nWidth), /*bRows=*/false);
        BuildViewSampleTable(&job.rgRows, static_cast<int>(pImage->m_nHeight), rcSrc.y, rcSrc.height,
                             layer.m_ptOffset.y, static_cast<int>(bmp.m_nHeight), /*bRows=*/true);
    }
    catch (...)
    {
        return false;
    }
    CViewLayerMerge merge(job);
    return merge.Run();
}

// Layers are merged from index 0 upward, each over the result of those before it, so the order
// can't be changed or run in parallel. A false from a merge leaves pImage created but only partly
// composed.
bool ComposeView(COVDoc& doc, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight, CHalvicImage16* pImage)
{
    // The sizes are checked first because a negative one would become huge in the unsigned cast.
    if (nWidth < 1 || nHeight < 1 ||
        !pImage->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    FillViewChecker(pImage);
    // The document's lock is taken before any layer's; code that needs both must keep this order
    // or risk a deadlock.
    std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
    for (int i = 0; i < doc.GetLayerCount(); ++i)
    {
        // This copy keeps the layer alive during the merge. It is declared before the layer's
        // lock, so the lock is released before the layer can be let go.
        const std::shared_ptr<COVLayer> pLayer = doc.GetLayer(i);
        if (!pLayer)
            continue;
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        // Visibility and pixels are tested under the layer's lock, and a layer failing either test
        // is skipped without ending the composition.
        if (pLayer->m_bVisible && pLayer->m_Bmp.m_pBits && !MergeLayerToBmpView(pImage, *pLayer, rcSrc, dRatio))
            return false;
    }
    return true;
}

bool BuildSelectionOutline(const CChannel8& selection, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight,
                           CChannel8* pOutline, uint32_t* pPeak)
{
    // Written as !(dRatio > 0) so that NaN is refused along with zero and negative ratios, before
    // it is used as a divisor.
    if (selection.m_pBits == nullptr || nWidth < 1 || nHeight < 1 || !(dRatio > 0))
        return false;
    const uint8_t m = *std::max_element(selection.m_pBits, selection.m_pBits + selection.m_nbyteSize);
    // A peak of 1 would make the half 0, and then every pixel would count as selected.
    if (m <= 1)
        return false;
    // Rounds down: for a peak of 255 the half is 127, so 127 is inside and 126 outside.
    const int nHalf = m / 2;
    const int nSelWidth = static_cast<int>(selection.m_nWidth);
    const int nSelHeight = static_cast<int>(selection.m_nHeight);
    // Nearest sampling of the selection at the composite's size, as set (value at or above half the peak) or not.
    std::vector<int> rgColumns(static_cast<size_t>(nWidth));
    // The columns are worked out once for all rows. At ratio 0.5, column 3 reads 3 / 0.5 + 0.5 =
    // 6.5, so pixel 6 past rcSrc.x; the clamp holds positions beyond the selection on its edge
    // pixel.
    for (int j = 0; j < nWidth; ++j)
        rgColumns[static_cast<size_t>(j)] =
            std::clamp(rcSrc.x + static_cast<int>(j / dRatio + 0.5), 0, nSelWidth - 1);
    // The edge test needs the neighbours' set state, including the row below, so the whole map is
    // filled before any outline pixel is written.
    std::vector<uint8_t> rgSet(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
    for (int i = 0; i < nHeight; ++i)
    {
        const uint8_t* pSel = selection.GetBuffer(0, std::clamp(rcSrc.y + static_cast<int>(i / dRatio + 0.5), 0,
                                                               nSelHeight - 1));
        uint8_t* pSet = &rgSet[static_cast<size_t>(i) * static_cast<size_t>(nWidth)];
        for (int j = 0; j < nWidth; ++j)
            pSet[j] = pSel[rgColumns[static_cast<size_t>(j)]] >= nHalf ? 1 : 0;
    }
    if (!pOutline->Create(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight)))
        return false;
    // Does no bounds check; callers must stay inside the map.
    auto isSet = [&](int x, int y) { return rgSet[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + x] != 0; };
    for (int i = 0; i < nHeight; ++i)
    {
        uint8_t* pOut = pOutline->GetBuffer(0, i);
        for (int j = 0; j < nWidth; ++j)
        {
            // Tested before the neighbours below, so the short-circuit keeps isSet from being
            // called outside the map.
            const bool bBorder = i == 0 || j == 0 || i == nHeight - 1 || j == nWidth - 1;
            pOut[j] = isSet(j, i) && (bBorder || !isSet(j - 1, i) || !isSet(j + 1, i) || !isSet(j, i - 1) ||
                                      !isSet(j, i + 1))
                          ? OUTLINE_SET
                          : 0;
        }
    }
    *pPeak = m;
    return true;
}

void DrawSelectionOutline(CHalvicImage8* pCanvas, CPointI ptOrigin, const CChannel8& outline, uint32_t nOpacity,
                          int nPhase)
{
    if (pCanvas == nullptr || pCanvas->m_pBits == nullptr || outline.m_pBits == nullptr || !HaveBlendTables())
        return;
    // Start of the 256 entries for this opacity, 32768 for 128. Capping at 255 keeps the largest
    // index, m + 255, at 65535.
    const size_t m = std::min<uint32_t>(nOpacity, 255) * 256u;
    const uint8_t nWhite = g_pFwdBlendTab[m + 255];
    const uint8_t nBlack = g_pFwdBlendTab[m + 0];
    // Indexed by the canvas value: a mixed pixel is the tone's share plus this background share,
    // two lookups and no multiplication.
    const uint8_t* pBk = &g_pBkBlendTab[m];
    const int nCanvasWidth = static_cast<int>(pCanvas->m_nWidth);
    const int nCanvasHeight = static_cast<int>(pCanvas->m_nHeight);
    // The ranges are in outline coordinates. An origin of -10 starts at column 10; an origin of 90
    // on a canvas 100 wide stops before column 10. Without overlap they are empty and nothing is
    // drawn.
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
            // Sums 0 to 3 give q = 0 and white, 4 to 7 give 1 and black; a sum of -1 gives q = -1,
            // which is odd and black too, so the pattern runs on unbroken through zero.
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
    // Cleared before any early return, so those returns hand back a blank picture and still report
    // success.
    std::fill_n(pPicture->m_pBits, pPicture->m_nTotalPixel, CPixel8());
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return true;
    // Bins of red, green, blue and grey, one after the other.
    uint32_t rgBins[4][VIEW_HISTOGRAM_BINS] = {};
    // At least 1, or the loop wouldn't advance on a small image. The division truncates: 1,000,000
    // pixels give a step of 3 and 333,334 reads, and below 600,000 every pixel is read.
    const uint32_t nStep = std::max<uint32_t>(1, pImage->m_nTotalPixel / VIEW_HISTOGRAM_SAMPLES);
    uint32_t nCounted = 0;
    for (uint32_t n = 0; n < pImage->m_nTotalPixel; n += nStep)
    {
        const CPixel16& px = pImage->m_pBits[n];
        // Fully transparent pixels are left out of the bins and of the count that sets the scale.
        if (px.a == 0)
            continue;
        ++nCounted;
        ++rgBins[0][px.r >> HISTOGRAM_SHIFT];
        ++rgBins[1][px.g >> HISTOGRAM_SHIFT];
        ++rgBins[2][px.b >> HISTOGRAM_SHIFT];
        ++rgBins[3][px.GetGray2() >> HISTOGRAM_SHIFT];
    }
    if (nCounted < VIEW_HISTOGRAM_MIN_COUNTED)
        return true;
    // One maximum over all four channels gives them a common scale, so their bars can be compared.
    const uint32_t nLargest = *std::max_element(&rgBins[0][0], &rgBins[0][0] + 4 * VIEW_HISTOGRAM_BINS);
    // With 256,000 counted pixels the mean bin is 2000 and the cap 8000: a spike of 50,000 is then
    // scaled by 8000 and runs off the top.
    const uint64_t s = std::min<uint64_t>(nLargest, HISTOGRAM_PEAK_SHARE * (nCounted / VIEW_HISTOGRAM_BINS));
    if (s == 0)
        return true;
    const int64_t H = nHeight;
    for (int x = 0; x < VIEW_HISTOGRAM_BINS; ++x)
    {
        // Bar heights in rows: a bin of 4000 at s = 8000 and H = 100 gives 50. They may exceed H,
        // and the comparisons below clip them.
        int64_t rgBar[4];
        for (int c = 0; c < 4; ++c)
            rgBar[c] = static_cast<int64_t>(rgBins[c][x]) * H / static_cast<int64_t>(s);
        for (int y = 0; y < nHeight; ++y)
        {
            // Runs from H on the top row to 1 on the bottom one. The comparison is strict, so a
            // bar of 50 fills 49 rows and a bar of 1 shows nothing.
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
    // Above 1 for a small picture, which is therefore enlarged: 100 x 50 becomes 200 x 100.
    const double dFactor =
        static_cast<double>(VIEW_THUMB_SIDE) / std::max(picture.m_nWidth, picture.m_nHeight);
    const int tw = static_cast<int>(picture.m_nWidth * dFactor);
    const int th = static_cast<int>(picture.m_nHeight * dFactor);
    // A very long picture ends here: 1000 x 3 has the factor 0.2, and its height of 0.6 truncates
    // to 0.
    if (tw < 1 || th < 1)
        return false;
    // As many point samples a side as source pixels one thumbnail pixel covers: a box filter, no aliasing.
    const int nSamples = std::clamp(static_cast<int>(std::ceil(1.0 / dFactor)), 1, FAST_SUBSAMPLE_MAX_SAMPLES);
    // Reduced into a local image, so a failed reduction leaves pThumb as it was.
    CHalvicImage8 imgThumb;
    if (!FastSubSampleResize(&picture, &imgThumb, tw, th, nSamples, CRectI()))
        return false;
    for (int r = 0; r < th; ++r)
    {
        // For th = 200, row 100 gives 256, capped to 255, row 101 gives 253 and the last row 2.
        // The value replaces whatever alpha the reduction produced.
        const uint8_t a = static_cast<uint8_t>(std::min(255, ((th - r) * THUMB_FADE_SCALE) / th));
        CPixel8* pRow = imgThumb.GetBuffer(0, r);
        for (int c = 0; c < tw; ++c)
            pRow[c].a = a;
    }
    return pThumb->DuplicateFrom(&imgThumb);
}
