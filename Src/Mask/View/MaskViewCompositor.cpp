// Composition of the mask view's picture and outline map, whole or for a changed rectangle of the document.
#include "Src/Mask/View/MaskViewCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Pixel/PixelMean.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"

namespace
{
// Ratios closer to 1 than this count as 100 %: the picture is then the shown rectangle's own size.
constexpr double UNIT_RATIO_TOLERANCE = 1e-10;
// Checker cells are this many picture pixels square, anchored at the picture's top-left.
constexpr int CHECKER_CELL = 8;
constexpr int CHECKER_NORMAL_EVEN = 240;
constexpr int CHECKER_NORMAL_ODD = 160;
constexpr int CHECKER_BW_EVEN = 255;
constexpr int CHECKER_BW_ODD = 0;
// Mode 3 shows the alpha as grey only while the original is weighted below this.
constexpr int MASK_MODE_COLOUR_OPACITY = 128;
// Mask samples at or above this count as set for the outline; above it count as inside for the trimap.
constexpr int MASK_SET = 128;
constexpr int TRIMAP_OUTSIDE_BELOW = 127; // channel 1 below this is outside (255 - q above 128)
// Stroke values of channel 2.
constexpr uint8_t MARK_DROP = 1;
constexpr uint8_t MARK_KEEP = 3;
constexpr uint16_t SEGMENT_BORDER = 65535;
constexpr uint16_t ALPHA_OPAQUE = 65535;
// Columns of the working image that share one transparency flag: small enough that a stroke's box rescans little,
// large enough that the flags of a 24 MP photo stay under 100 KB.
constexpr int TRANSPARENCY_TILE = 256;

bool IsUsable(const CChannel8* pPlane, const CHalvicImage16* pImage)
{
    return pPlane != nullptr && pPlane->m_pBits != nullptr && pPlane->m_nWidth == pImage->m_nWidth &&
           pPlane->m_nHeight == pImage->m_nHeight;
}

bool IsUsable(const CChannel16* pPlane, const CHalvicImage16* pImage)
{
    return pPlane != nullptr && pPlane->m_pBits != nullptr && pPlane->m_nWidth == pImage->m_nWidth &&
           pPlane->m_nHeight == pImage->m_nHeight;
}

bool IsUsable(const CHalvicImage16* pOther, const CHalvicImage16* pImage)
{
    return pOther != nullptr && pOther->m_pBits != nullptr && pOther->m_nWidth == pImage->m_nWidth &&
           pOther->m_nHeight == pImage->m_nHeight;
}

bool SameInput(const MASK_VIEW_INPUT& a, const MASK_VIEW_INPUT& b)
{
    return a.pWorking == b.pWorking && a.pOriginal == b.pOriginal && a.rcShown == b.rcShown && a.dRatio == b.dRatio &&
           a.rcDisplay == b.rcDisplay && a.nShowMode == b.nShowMode && a.nOrgOpacity == b.nOrgOpacity &&
           a.pxBackground == b.pxBackground && a.bInOut == b.bInOut && a.pInside == b.pInside &&
           a.pOuter == b.pOuter && a.pMarks == b.pMarks && a.pSegments == b.pSegments &&
           a.bShowTrimap == b.bShowTrimap && a.bShowMarks == b.bShowMarks &&
           a.bShowSegmentBorders == b.bShowSegmentBorders && a.bShowInsideOutline == b.bShowInsideOutline &&
           a.bShowOuterOutline == b.bShowOuterOutline;
}

// Truncates a source position (already offset by half a pixel) into an index 0 .. nLimit - 1, without overflowing
// int for any ratio.
uint16_t ClampIndex(double d, int nLimit)
{
    if (!(d > 0))
        return 0;
    if (d >= nLimit - 1)
        return static_cast<uint16_t>(nLimit - 1);
    return static_cast<uint16_t>(static_cast<int>(d));
}

// Every channel, alpha included: (original x f + working x (256 - f)) >> 8.
inline CPixel16 BlendOriginal(const CPixel16& w, const CPixel16& o, int f)
{
    const int g = MASK_ORG_OPACITY_FULL - f;
    CPixel16 m;
    m.b = static_cast<uint16_t>((o.b * f + w.b * g) >> 8);
    m.g = static_cast<uint16_t>((o.g * f + w.g * g) >> 8);
    m.r = static_cast<uint16_t>((o.r * f + w.r * g) >> 8);
    m.a = static_cast<uint16_t>((o.a * f + w.a * g) >> 8);
    return m;
}

// Samples one picture row of an image into pOut: the 2 x 2 mean of the two rows and columns when zoomed out,
// else the first pixel of each pair.
void SampleRow(const CHalvicImage16& img, const MASK_SAMPLE_PAIR& row, const MASK_SAMPLE_PAIR* pCols, int nCount,
               bool bZoomedOut, CPixel16* pOut)
{
    const CPixel16* p0 = img.GetBuffer(0, row.n0);
    if (bZoomedOut)
    {
        const CPixel16* p1 = img.GetBuffer(0, row.n1);
        for (int j = 0; j < nCount; ++j)
        {
            const MASK_SAMPLE_PAIR c = pCols[j];
            pOut[j] = Mean4(p0[c.n0], p0[c.n1], p1[c.n0], p1[c.n1]);
        }
    }
    else
    {
        for (int j = 0; j < nCount; ++j)
            pOut[j] = p0[pCols[j].n0];
    }
}

// c x a + g x (255 - a), over 255, truncating.
inline uint8_t Over(int c, int a, int g)
{
    return static_cast<uint8_t>((c * a + g * (255 - a)) / 255);
}

// The show-mode step on nCount pixels of picture row nRow starting at picture column nColumn.
void ApplyShowMode(CPixel8* p, int nCount, int nColumn, int nRow, int nMode, int nStoredOpacity, CPixel8 pxBack)
{
    if (nMode == MV_SM_NORMAL || nMode == MV_SM_BW)
    {
        const int nEven = nMode == MV_SM_NORMAL ? CHECKER_NORMAL_EVEN : CHECKER_BW_EVEN;
        const int nOdd = nMode == MV_SM_NORMAL ? CHECKER_NORMAL_ODD : CHECKER_BW_ODD;
        const int nRowCell = nRow / CHECKER_CELL;
        for (int j = 0; j < nCount; ++j)
        {
            CPixel8& px = p[j];
            if (px.a == 255)
                continue;
            const int g = (((nColumn + j) / CHECKER_CELL + nRowCell) & 1) == 0 ? nEven : nOdd;
            px.b = Over(px.b, px.a, g);
            px.g = Over(px.g, px.a, g);
            px.r = Over(px.r, px.a, g);
            px.a = 255;
        }
    }
    else if (nMode == MV_SM_MASK)
    {
        if (nStoredOpacity >= MASK_MODE_COLOUR_OPACITY)
            return;
        for (int j = 0; j < nCount; ++j)
            p[j] = CPixel8(p[j].a, p[j].a, p[j].a, 255);
    }
    else if (nMode == MV_SM_COLOR)
    {
        for (int j = 0; j < nCount; ++j)
        {
            CPixel8& px = p[j];
            if (px.a == 255)
                continue;
            px.b = Over(px.b, px.a, pxBack.b);
            px.g = Over(px.g, px.a, pxBack.g);
            px.r = Over(px.r, px.a, pxBack.r);
            px.a = 255;
        }
    }
}

// One fifth towards full and the other two colours to five sixths.
inline uint8_t TintUp(int c)
{
    return static_cast<uint8_t>((5 * c + 255) / 6);
}
inline uint8_t TintDown(int c)
{
    return static_cast<uint8_t>(c * 5 / 6);
}
} // namespace

std::string MaskZoomLabel(double dRatio)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d%%", static_cast<int>(dRatio * 100 + 0.5));
    return sz;
}

CMaskViewCompositor::CMaskViewCompositor() = default;

CMaskViewCompositor::~CMaskViewCompositor() = default;

bool CMaskViewCompositor::UpdateView(const MASK_VIEW_INPUT& in)
{
    return ComposeAll(in);
}

void CMaskViewCompositor::SetContentChanged(const CRectI& rcSource)
{
    m_rcToldChange = BoundingRect(m_rcToldChange, rcSource);
}

bool CMaskViewCompositor::UpdateChanged(const MASK_VIEW_INPUT& inAsked, const CRectI& rcSource,
                                        CRectI* pPictureRect)
{
    if (pPictureRect != nullptr)
        *pPictureRect = CRectI();
    MASK_VIEW_INPUT in = inAsked;
    in.nOrgOpacity = std::clamp(in.nOrgOpacity, 0, MASK_ORG_OPACITY_FULL);
    if (!m_bComposed || !SameInput(in, m_in) || !m_bTransparencyKnown || m_pScanned != in.pWorking ||
        m_nScannedWidth != in.pWorking->m_nWidth || m_nScannedHeight != in.pWorking->m_nHeight)
    {
        if (!ComposeAll(in))
            return false;
        if (pPictureRect != nullptr)
            *pPictureRect = CRectI(0, 0, static_cast<int>(m_imgPicture.m_nWidth),
                                   static_cast<int>(m_imgPicture.m_nHeight));
        return true;
    }

    // A change told before is recomposed with this one.
    CRectI rc = BoundingRect(rcSource, m_rcToldChange);
    m_rcToldChange = CRectI();
    CorrectRect(&rc, 0, 0, static_cast<int>(in.pWorking->m_nWidth), static_cast<int>(in.pWorking->m_nHeight));
    if (rc.width <= 0 || rc.height <= 0)
        return true;
    if (!ScanTransparency(rc.Left(), rc.Top(), rc.Right(), rc.Bottom()))
        return false;
    if (OpacityInEffect() != m_nOpacityInEffect)
    {
        // The original fades in or out over the whole picture.
        if (!ComposeAll(in))
            return false;
        if (pPictureRect != nullptr)
            *pPictureRect = CRectI(0, 0, static_cast<int>(m_imgPicture.m_nWidth),
                                   static_cast<int>(m_imgPicture.m_nHeight));
        return true;
    }

    int nLeft = 0, nRight = 0, nTop = 0, nBottom = 0;
    TableRange(m_rgColumns, rc.Left(), rc.Right(), m_bZoomedOut, &nLeft, &nRight);
    TableRange(m_rgRows, rc.Top(), rc.Bottom(), m_bZoomedOut, &nTop, &nBottom);
    if (nLeft >= nRight || nTop >= nBottom)
        return true;

    PrepareLayers();
    const CRectI rcPicture(nLeft, nTop, nRight - nLeft, nBottom - nTop);
    m_rcJob = rcPicture;
    if (!RunStage(Stage::Compose, rcPicture.height, rcPicture.width))
        return false;
    CRectI rcChanged = rcPicture;
    if (OutlineShown())
    {
        // An outline pixel depends on its four neighbours' samples.
        rcChanged = CRectI(nLeft - 1, nTop - 1, rcPicture.width + 2, rcPicture.height + 2);
        CorrectRect(&rcChanged, 0, 0, static_cast<int>(m_imgPicture.m_nWidth),
                    static_cast<int>(m_imgPicture.m_nHeight));
        m_rcJob = rcChanged;
        if (!RunStage(Stage::Outline, rcChanged.height, rcChanged.width))
            return false;
    }
    if (pPictureRect != nullptr)
        *pPictureRect = rcChanged;
    return true;
}

bool CMaskViewCompositor::ComposeAll(const MASK_VIEW_INPUT& in)
{
    const CHalvicImage16* pWork = in.pWorking;
    if (pWork == nullptr || pWork->m_pBits == nullptr || in.rcShown.width <= 0 || in.rcShown.height <= 0 ||
        !(in.dRatio > 0) || !std::isfinite(in.dRatio))
        return false;

    double dWidth = in.rcShown.width;
    double dHeight = in.rcShown.height;
    if (std::fabs(in.dRatio - 1.0) > UNIT_RATIO_TOLERANCE)
    {
        dWidth = std::floor(dWidth * in.dRatio + 0.5);
        dHeight = std::floor(dHeight * in.dRatio + 0.5);
    }
    if (dWidth > MASK_VIEW_MAX_SIDE || dHeight > MASK_VIEW_MAX_SIDE)
        return false;
    const int w = std::max(1, static_cast<int>(dWidth));
    const int h = std::max(1, static_cast<int>(dHeight));

    MASK_VIEW_INPUT prev = m_in;
    m_in = in;
    m_in.nOrgOpacity = std::clamp(in.nOrgOpacity, 0, MASK_ORG_OPACITY_FULL);
    // A failure below leaves the previous picture; it no longer matches any input.
    m_bComposed = false;
    m_bZoomedOut = in.dRatio < 1.0;
    if (!EnsureTransparencyKnown() || !BuildTables(w, h) || !m_imgPicture.Create(w, h))
    {
        m_in = prev;
        return false;
    }
    m_rcImage = CRectI(in.rcDisplay.x + (in.rcDisplay.width - w) / 2, in.rcDisplay.y + (in.rcDisplay.height - h) / 2,
                       w, h);
    m_nOpacityInEffect = OpacityInEffect();
    PrepareLayers();

    m_rcJob = CRectI(0, 0, w, h);
    if (!RunStage(Stage::Compose, h, w))
        return false;
    if (OutlineShown())
    {
        if (!m_chOutline.Create(w, h))
            return false;
        if (!RunStage(Stage::Outline, h, w))
            return false;
    }
    else
        m_chOutline.Free();
    m_bComposed = true;
    return true;
}

bool CMaskViewCompositor::BuildTables(int nWidth, int nHeight)
{
    try
    {
        m_rgColumns.assign(static_cast<size_t>(nWidth), MASK_SAMPLE_PAIR());
        m_rgRows.assign(static_cast<size_t>(nHeight), MASK_SAMPLE_PAIR());
    }
    catch (...)
    {
        return false;
    }
    const double s = 0.5 / m_in.dRatio;
    auto fill = [s](std::vector<MASK_SAMPLE_PAIR>& rg, int nShownStart, int nShownSize, int nSourceSize) {
        const int n = static_cast<int>(rg.size());
        for (int i = 0; i < n; ++i)
        {
            const double d = nShownStart + static_cast<double>(i) * nShownSize / n;
            rg[static_cast<size_t>(i)].n0 = ClampIndex(d + 0.5, nSourceSize);
            rg[static_cast<size_t>(i)].n1 = ClampIndex(d + 0.5 + s, nSourceSize);
        }
    };
    fill(m_rgColumns, m_in.rcShown.x, m_in.rcShown.width, static_cast<int>(m_in.pWorking->m_nWidth));
    fill(m_rgRows, m_in.rcShown.y, m_in.rcShown.height, static_cast<int>(m_in.pWorking->m_nHeight));
    return true;
}

void CMaskViewCompositor::TableRange(const std::vector<MASK_SAMPLE_PAIR>& rgTable, int nFrom, int nTo,
                                     bool bBothSamples, int* pFrom, int* pTo)
{
    // Both entries of a pair rise with the index and the second is never below the first, so the entries touching
    // [nFrom, nTo) - a sample in use inside - form one run: from the first whose last sample in use reaches nFrom
    // to the last whose first sample lies below nTo.
    const auto itFirst = std::partition_point(rgTable.begin(), rgTable.end(), [=](const MASK_SAMPLE_PAIR& p) {
        return (bBothSamples ? p.n1 : p.n0) < nFrom;
    });
    const auto itEnd = std::partition_point(rgTable.begin(), rgTable.end(),
                                            [nTo](const MASK_SAMPLE_PAIR& p) { return p.n0 < nTo; });
    *pFrom = static_cast<int>(itFirst - rgTable.begin());
    *pTo = std::max(*pFrom, static_cast<int>(itEnd - rgTable.begin()));
}

bool CMaskViewCompositor::EnsureTransparencyKnown()
{
    const CHalvicImage16* pWork = m_in.pWorking;
    if (m_bTransparencyKnown && m_pScanned == pWork && m_nScannedWidth == pWork->m_nWidth &&
        m_nScannedHeight == pWork->m_nHeight)
        return ScanToldChange();
    // The whole scan below covers any told change.
    m_rcToldChange = CRectI();
    const size_t nTilesPerRow = (pWork->m_nWidth + TRANSPARENCY_TILE - 1) / TRANSPARENCY_TILE;
    try
    {
        m_rgTransparentTiles.assign(nTilesPerRow * pWork->m_nHeight, uint8_t(0));
    }
    catch (...)
    {
        return false;
    }
    m_nTransparentTiles = 0;
    m_pScanned = pWork;
    m_nScannedWidth = pWork->m_nWidth;
    m_nScannedHeight = pWork->m_nHeight;
    m_bTransparencyKnown = ScanTransparency(0, 0, static_cast<int>(pWork->m_nWidth),
                                            static_cast<int>(pWork->m_nHeight));
    return m_bTransparencyKnown;
}

bool CMaskViewCompositor::ScanToldChange()
{
    CRectI rc = m_rcToldChange;
    m_rcToldChange = CRectI();
    CorrectRect(&rc, 0, 0, static_cast<int>(m_nScannedWidth), static_cast<int>(m_nScannedHeight));
    if (rc.width <= 0 || rc.height <= 0)
        return true;
    return ScanTransparency(rc.Left(), rc.Top(), rc.Right(), rc.Bottom());
}

bool CMaskViewCompositor::ScanTransparency(int nLeft, int nTop, int nRight, int nBottom)
{
    // Whole tiles are rescanned, so a tile's flag always describes all of it.
    const int nFirstTile = nLeft / TRANSPARENCY_TILE;
    const int nEndTile = (nRight + TRANSPARENCY_TILE - 1) / TRANSPARENCY_TILE;
    const size_t nTilesPerRow = (m_nScannedWidth + TRANSPARENCY_TILE - 1) / TRANSPARENCY_TILE;
    uint64_t nBefore = 0;
    for (int y = nTop; y < nBottom; ++y)
        for (int t = nFirstTile; t < nEndTile; ++t)
            nBefore += m_rgTransparentTiles[static_cast<size_t>(y) * nTilesPerRow + static_cast<size_t>(t)];
    m_rcJob = CRectI(nFirstTile, nTop, nEndTile - nFirstTile, nBottom - nTop);
    const int nPixelsWide = std::min(nEndTile * TRANSPARENCY_TILE, static_cast<int>(m_nScannedWidth)) -
                            nFirstTile * TRANSPARENCY_TILE;
    if (!RunStage(Stage::Scan, nBottom - nTop, nPixelsWide))
    {
        m_bTransparencyKnown = false;
        return false;
    }
    uint64_t nAfter = 0;
    for (int y = nTop; y < nBottom; ++y)
        for (int t = nFirstTile; t < nEndTile; ++t)
            nAfter += m_rgTransparentTiles[static_cast<size_t>(y) * nTilesPerRow + static_cast<size_t>(t)];
    m_nTransparentTiles = m_nTransparentTiles - nBefore + nAfter;
    return true;
}

int CMaskViewCompositor::OpacityInEffect() const
{
    // Nothing to fade where every pixel is opaque; nothing to fade in without an original of the same size.
    if (m_nTransparentTiles == 0 || !IsUsable(m_in.pOriginal, m_in.pWorking))
        return 0;
    return m_in.nOrgOpacity;
}

void CMaskViewCompositor::PrepareLayers()
{
    const MASK_VIEW_INPUT& in = m_in;
    const CHalvicImage16* pWork = in.pWorking;
    m_nBlend = m_nOpacityInEffect;
    m_pBlendOriginal = m_nBlend > 0 ? in.pOriginal : nullptr;
    CPixel16 pxBack = in.pxBackground;
    CColorSpace::PixelToSRGB8(&pxBack, &m_pxBackground8, 1);

    m_pTrimapInside = m_pTrimapOuter = nullptr;
    m_pMarksShown = nullptr;
    m_pBordersShown = nullptr;
    m_pOutlineInside = m_pOutlineOuter = nullptr;
    if (!in.bInOut)
        return;
    if (in.bShowTrimap && IsUsable(in.pInside, pWork) && IsUsable(in.pOuter, pWork))
    {
        m_pTrimapInside = in.pInside;
        m_pTrimapOuter = in.pOuter;
    }
    if (in.bShowMarks && IsUsable(in.pMarks, pWork))
        m_pMarksShown = in.pMarks;
    if (in.bShowSegmentBorders && IsUsable(in.pSegments, pWork))
        m_pBordersShown = in.pSegments;
    if (in.bShowInsideOutline && IsUsable(in.pInside, pWork))
        m_pOutlineInside = in.pInside;
    if (in.bShowOuterOutline && IsUsable(in.pOuter, pWork))
        m_pOutlineOuter = in.pOuter;
}

bool CMaskViewCompositor::RunStage(Stage stage, int nRows, int nWidth)
{
    if (nRows <= 0 || nWidth <= 0)
        return true;
    m_stage = stage;
    uint64_t nPixels = static_cast<uint64_t>(nRows) * static_cast<uint64_t>(nWidth);
    if (IsWorkerBusy())
        nPixels = 0; // one task on this thread
    return RunRowStrips(nRows, nPixels);
}

bool CMaskViewCompositor::ProcessRows(int nFrom, int nTo)
{
    switch (m_stage)
    {
    case Stage::Compose:
        ComposeRows(nFrom, nTo);
        return true;
    case Stage::Outline:
        OutlineRows(nFrom, nTo);
        return true;
    case Stage::Scan:
        ScanRows(nFrom, nTo);
        return true;
    }
    return false;
}

void CMaskViewCompositor::ComposeRows(int nFrom, int nTo) const
{
    const int nLeft = m_rcJob.x;
    const int nCount = m_rcJob.width;
    const MASK_SAMPLE_PAIR* pCols = m_rgColumns.data() + nLeft;
    std::vector<CPixel16> rgRow(static_cast<size_t>(nCount));
    std::vector<CPixel16> rgOriginal(m_pBlendOriginal != nullptr ? static_cast<size_t>(nCount) : 0);
    for (int r = nFrom; r < nTo; ++r)
    {
        const int i = m_rcJob.y + r;
        const MASK_SAMPLE_PAIR row = m_rgRows[static_cast<size_t>(i)];
        SampleRow(*m_in.pWorking, row, pCols, nCount, m_bZoomedOut, rgRow.data());
        if (m_pBlendOriginal != nullptr)
        {
            SampleRow(*m_pBlendOriginal, row, pCols, nCount, m_bZoomedOut, rgOriginal.data());
            for (int j = 0; j < nCount; ++j)
                rgRow[static_cast<size_t>(j)] = BlendOriginal(rgRow[static_cast<size_t>(j)],
                                                              rgOriginal[static_cast<size_t>(j)], m_nBlend);
        }
        CPixel8* pOut = m_imgPicture.GetBuffer(nLeft, i);
        CColorSpace::PixelToSRGB8(rgRow.data(), pOut, nCount);
        ApplyShowMode(pOut, nCount, nLeft, i, m_in.nShowMode, m_in.nOrgOpacity, m_pxBackground8);

        if (m_pTrimapInside == nullptr && m_pMarksShown == nullptr && m_pBordersShown == nullptr)
            continue;
        // The layers always take the first sample of each pair.
        const size_t nSourceRow = static_cast<size_t>(row.n0) * m_in.pWorking->m_nWidth;
        const uint8_t* pInside = m_pTrimapInside != nullptr ? m_pTrimapInside->m_pBits + nSourceRow : nullptr;
        const uint8_t* pOuter = m_pTrimapOuter != nullptr ? m_pTrimapOuter->m_pBits + nSourceRow : nullptr;
        const uint8_t* pMarks = m_pMarksShown != nullptr ? m_pMarksShown->m_pBits + nSourceRow : nullptr;
        const uint16_t* pBorders = m_pBordersShown != nullptr ? m_pBordersShown->m_pBits + nSourceRow : nullptr;
        for (int j = 0; j < nCount; ++j)
        {
            const int x = pCols[j].n0;
            CPixel8& px = pOut[j];
            if (pBorders != nullptr && pBorders[x] == SEGMENT_BORDER)
            {
                // A border is darkened and never tinted, so it stays readable inside every trimap region.
                px.b = static_cast<uint8_t>(px.b / 2);
                px.g = static_cast<uint8_t>(px.g / 2);
                px.r = static_cast<uint8_t>(px.r / 2);
            }
            else if (pInside != nullptr)
            {
                if (pInside[x] > MASK_SET)
                {
                    px.g = TintUp(px.g);
                    px.r = TintDown(px.r);
                    px.b = TintDown(px.b);
                }
                else if (pOuter[x] < TRIMAP_OUTSIDE_BELOW)
                {
                    px.b = TintUp(px.b);
                    px.r = TintDown(px.r);
                    px.g = TintDown(px.g);
                }
                else
                {
                    px.r = TintUp(px.r);
                    px.g = TintDown(px.g);
                    px.b = TintDown(px.b);
                }
            }
            if (pMarks != nullptr)
            {
                if (pMarks[x] == MARK_DROP)
                {
                    px.r = static_cast<uint8_t>(px.r / 2);
                    px.g = static_cast<uint8_t>(px.g / 2);
                    px.b = static_cast<uint8_t>((px.b + 255) / 2);
                }
                else if (pMarks[x] == MARK_KEEP)
                {
                    px.r = static_cast<uint8_t>(px.r / 2);
                    px.g = static_cast<uint8_t>((px.g + 255) / 2);
                    px.b = static_cast<uint8_t>(px.b / 2);
                }
            }
        }
    }
}

void CMaskViewCompositor::OutlineRows(int nFrom, int nTo)
{
    // Both channels at once: each picture row is sampled (first sample of each pair) into a row of bits, bit 0 set
    // where channel 0 is 128 or more and bit 1 where channel 1 is, one pixel wider on each side and zero beyond
    // the picture. Three rolling rows give the four neighbours; a set bit is an edge unless all four neighbours
    // have it, which makes every set pixel on the picture's border an edge as well.
    const int nPictureWidth = static_cast<int>(m_imgPicture.m_nWidth);
    const int nPictureHeight = static_cast<int>(m_imgPicture.m_nHeight);
    const int nLeft = m_rcJob.x;
    const int nCount = m_rcJob.width;
    const size_t nSpan = static_cast<size_t>(nCount) + 2;
    // The span's own columns: [nFirst, nEnd) of the span lie inside the picture.
    const int nFirst = nLeft == 0 ? 1 : 0;
    const int nEnd = nLeft + nCount == nPictureWidth ? nCount + 1 : nCount + 2;
    std::vector<uint8_t> rgBits(3 * nSpan, uint8_t(0));
    std::vector<uint16_t> rgColumns(nSpan, uint16_t(0));
    for (int t = nFirst; t < nEnd; ++t)
        rgColumns[static_cast<size_t>(t)] = m_rgColumns[static_cast<size_t>(nLeft - 1 + t)].n0;
    const uint8_t* pInsideBase = m_pOutlineInside != nullptr ? m_pOutlineInside->m_pBits : nullptr;
    const uint8_t* pOuterBase = m_pOutlineOuter != nullptr ? m_pOutlineOuter->m_pBits : nullptr;
    const size_t nSourceWidth = m_in.pWorking->m_nWidth;

    auto sample = [&](int i, uint8_t* pDst) {
        if (i < 0 || i >= nPictureHeight)
        {
            std::memset(pDst, 0, nSpan);
            return;
        }
        const size_t nRow = static_cast<size_t>(m_rgRows[static_cast<size_t>(i)].n0) * nSourceWidth;
        const uint8_t* pIn = pInsideBase != nullptr ? pInsideBase + nRow : nullptr;
        const uint8_t* pOut = pOuterBase != nullptr ? pOuterBase + nRow : nullptr;
        for (int t = nFirst; t < nEnd; ++t)
        {
            const uint16_t x = rgColumns[static_cast<size_t>(t)];
            uint8_t v = 0;
            if (pIn != nullptr && pIn[x] >= MASK_SET)
                v = 1;
            if (pOut != nullptr && pOut[x] >= MASK_SET)
                v = static_cast<uint8_t>(v | 2);
            pDst[t] = v;
        }
    };
    // Edge bits to outline values: channel 0's outline wins over channel 1's.
    static constexpr uint8_t rgValue[4] = {MASK_OUTLINE_NONE, MASK_OUTLINE_INSIDE, MASK_OUTLINE_OUTER,
                                           MASK_OUTLINE_INSIDE};
    uint8_t* pAbove = rgBits.data();
    uint8_t* pRow = pAbove + nSpan;
    uint8_t* pBelow = pRow + nSpan;
    const int nTop = m_rcJob.y + nFrom;
    sample(nTop - 1, pAbove);
    sample(nTop, pRow);
    for (int i = nTop; i < m_rcJob.y + nTo; ++i)
    {
        sample(i + 1, pBelow);
        uint8_t* pOut = m_chOutline.GetBuffer(nLeft, i);
        for (int t = 1; t <= nCount; ++t)
        {
            const uint8_t nInner = pRow[t - 1] & pRow[t + 1] & pAbove[t] & pBelow[t];
            pOut[t - 1] = rgValue[pRow[t] & ~nInner & 3];
        }
        std::swap(pAbove, pRow);
        std::swap(pRow, pBelow);
    }
}

void CMaskViewCompositor::ScanRows(int nFrom, int nTo)
{
    const size_t nTilesPerRow = (m_nScannedWidth + TRANSPARENCY_TILE - 1) / TRANSPARENCY_TILE;
    for (int r = nFrom; r < nTo; ++r)
    {
        const int y = m_rcJob.y + r;
        const CPixel16* pRow = m_pScanned->GetBuffer(0, y);
        for (int t = m_rcJob.x; t < m_rcJob.Right(); ++t)
        {
            const int nEnd = std::min((t + 1) * TRANSPARENCY_TILE, static_cast<int>(m_nScannedWidth));
            uint8_t bAny = 0;
            for (int x = t * TRANSPARENCY_TILE; x < nEnd; ++x)
                bAny |= static_cast<uint8_t>(pRow[x].a != ALPHA_OPAQUE);
            m_rgTransparentTiles[static_cast<size_t>(y) * nTilesPerRow + static_cast<size_t>(t)] = bAny;
        }
    }
}
