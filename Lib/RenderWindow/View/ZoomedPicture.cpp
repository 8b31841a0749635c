// Scaling and blending of the shown part in one pass: each output pixel is sampled straight from the source and
// written into the canvas, so no scaled copy is made (a 16-bit picture goes through one row of samples converted
// for display). When the ratio enlarges, output rows that sample the same source row are copies of the row above
// as long as that row was all opaque.
#include "Lib/RenderWindow/View/ZoomedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/BlendTables.h"

namespace
{
constexpr double RATIO_ONE_EPSILON = 1e-5;

// Source positions of the output samples along one axis: k = 0 .. nOut * nSamples - 1 maps to
// nStart + k * nSpan / (nOut * nSamples), so every sample of an output pixel lies inside its footprint.
std::vector<int> SampleTable(int nOut, int nSamples, int nStart, int nSpan)
{
    const int64_t nCount = int64_t(nOut) * nSamples;
    std::vector<int> rg(static_cast<size_t>(nCount));
    for (int64_t k = 0; k < nCount; ++k)
        rg[static_cast<size_t>(k)] = nStart + static_cast<int>(k * nSpan / nCount);
    return rg;
}

// Writes one sampled pixel over the canvas pixel with the sprite engine's blend tables, alpha included (as
// BlendImage does with alpha blending): opaque pixels replace it, clear ones leave it. True when the pixel was
// opaque.
inline bool PutSample(CPixel8* pDst, CPixel8 px)
{
    if (px.a == 255)
    {
        *pDst = px;
        return true;
    }
    if (px.a != 0)
    {
        const uint8_t* pFwd = g_pFwdBlendTab.get() + px.a * 256;
        const uint8_t* pBk = g_pBkBlendTab.get() + px.a * 256;
        pDst->b = static_cast<uint8_t>(pFwd[px.b] + pBk[pDst->b]);
        pDst->g = static_cast<uint8_t>(pFwd[px.g] + pBk[pDst->g]);
        pDst->r = static_cast<uint8_t>(pFwd[px.r] + pBk[pDst->r]);
        pDst->a = static_cast<uint8_t>(pFwd[255] + pBk[pDst->a]);
    }
    return false;
}

// One output row by nearest samples: columns rgX[x0 .. x0 + n). True when every written pixel was opaque.
bool NearestRow(const CPixel8* pSrcRow, const int* pX, int n, CPixel8* pDst)
{
    bool bOpaque = true;
    for (int x = 0; x < n; ++x)
        bOpaque &= PutSample(pDst + x, pSrcRow[pX[x]]);
    return bOpaque;
}

// One output row at ratio 1: the source run itself. Blocks of four opaque pixels are copied whole (with SSE2,
// written past the cache when the canvas row is aligned: the render pass reads the canvas much later, so the row
// need not be read in first), which runs at the speed of a copy; a block with any other alpha goes pixel by pixel.
// True when every pixel was opaque.
bool CopyRow(const CPixel8* pSrc, int n, CPixel8* pDst)
{
    constexpr int BLOCK = 4;
    bool bOpaque = true;
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)); // B, G, R, A in memory: A is the top byte
    const bool bAligned = (reinterpret_cast<uintptr_t>(pDst) & 15) == 0;
    for (; x + BLOCK <= n; x += BLOCK)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF)
        {
            if (bAligned)
                _mm_stream_si128(reinterpret_cast<__m128i*>(pDst + x), v);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x), v);
            continue;
        }
        for (int i = x; i < x + BLOCK; ++i)
            bOpaque &= PutSample(pDst + i, pSrc[i]);
    }
    _mm_sfence();
#else
    for (; x + BLOCK <= n; x += BLOCK)
    {
        if ((pSrc[x].a & pSrc[x + 1].a & pSrc[x + 2].a & pSrc[x + 3].a) == 255)
        {
            std::memcpy(static_cast<void*>(pDst + x), pSrc + x, BLOCK * sizeof(CPixel8));
            continue;
        }
        for (int i = x; i < x + BLOCK; ++i)
            bOpaque &= PutSample(pDst + i, pSrc[i]);
    }
#endif
    for (; x < n; ++x)
        bOpaque &= PutSample(pDst + x, pSrc[x]);
    return bOpaque;
}

// One output row of 2 x 2 sample means (each byte truncated): pX holds two columns an output pixel.
void ShrinkRow(const CPixel8* pRow0, const CPixel8* pRow1, const int* pX, int n, CPixel8* pDst)
{
    for (int x = 0; x < n; ++x)
    {
        const int c0 = pX[2 * x], c1 = pX[2 * x + 1];
        const CPixel8 a = pRow0[c0], b = pRow0[c1], c = pRow1[c0], d = pRow1[c1];
        const CPixel8 px(static_cast<uint8_t>((a.r + b.r + c.r + d.r) >> 2),
                         static_cast<uint8_t>((a.g + b.g + c.g + d.g) >> 2),
                         static_cast<uint8_t>((a.b + b.b + c.b + d.b) >> 2),
                         static_cast<uint8_t>((a.a + b.a + c.a + d.a) >> 2));
        PutSample(pDst + x, px);
    }
}
} // namespace

wxSize ZoomedPartSize(int nWidth, int nHeight, double dRatio)
{
    if (std::fabs(dRatio - 1.0) <= RATIO_ONE_EPSILON)
        return wxSize(std::max(nWidth, 1), std::max(nHeight, 1));
    const int w = static_cast<int>(std::floor(nWidth * dRatio + 0.5));
    const int h = static_cast<int>(std::floor(nHeight * dRatio + 0.5));
    return wxSize(std::max(w, 1), std::max(h, 1));
}

namespace
{
// What both depths need before drawing: the display rectangle, the part of it inside the canvas and the sample
// positions of the columns and rows drawn.
struct ZOOM_PLAN
{
    wxRect rcDisplay;      // where the scaled part lands, in canvas coordinates
    wxRect rcDraw;         // the part of rcDisplay inside the canvas; empty when nothing is visible
    int nSamples = 1;      // samples a side of one output pixel
    std::vector<int> rgX;  // source columns of the display rectangle's samples
    std::vector<int> rgY;  // source rows
    const int* pX = nullptr; // the samples of rcDraw's first column
    bool bOneToOne = false;  // one sample a pixel and the columns are one run of the source row
};

// False for a request nothing can be drawn for (see DrawZoomedPart); true with an empty rcDraw when the part lies
// outside the canvas. *pDisplay (when given) receives the display rectangle.
bool PlanZoomedPart(const void* pSrcBits, uint32_t nSrcWidth, uint32_t nSrcHeight, const wxRect& rcSrc, double dRatio,
                    const wxRect& rcArea, const CHalvicImage8* pCanvas, wxRect* pDisplay, ZOOM_PLAN* pPlan)
{
    if (!pSrcBits || !pCanvas || !pCanvas->m_pBits || !HaveBlendTables() || !(dRatio > 0) || !std::isfinite(dRatio))
        return false;
    if (rcSrc.width < 1 || rcSrc.height < 1 || rcSrc.x < 0 || rcSrc.y < 0 ||
        int64_t(rcSrc.x) + rcSrc.width > nSrcWidth || int64_t(rcSrc.y) + rcSrc.height > nSrcHeight)
        return false;
    const wxSize size = ZoomedPartSize(rcSrc.width, rcSrc.height, dRatio);
    pPlan->rcDisplay = wxRect(rcArea.x + (rcArea.width - size.x) / 2, rcArea.y + (rcArea.height - size.y) / 2,
                              size.x, size.y);
    if (pDisplay)
        *pDisplay = pPlan->rcDisplay;
    // Only the part of the display rectangle inside the canvas is sampled.
    pPlan->rcDraw = pPlan->rcDisplay;
    pPlan->rcDraw.Intersect(
        wxRect(0, 0, static_cast<int>(pCanvas->m_nWidth), static_cast<int>(pCanvas->m_nHeight)));
    if (pPlan->rcDraw.width <= 0 || pPlan->rcDraw.height <= 0)
    {
        pPlan->rcDraw = wxRect();
        return true;
    }
    pPlan->nSamples = dRatio < 1.0 ? ZOOM_SHRINK_SAMPLES : 1;
    try
    {
        pPlan->rgX = SampleTable(size.x, pPlan->nSamples, rcSrc.x, rcSrc.width);
        pPlan->rgY = SampleTable(size.y, pPlan->nSamples, rcSrc.y, rcSrc.height);
    }
    catch (...)
    {
        return false;
    }
    pPlan->pX = pPlan->rgX.data() + size_t(pPlan->rcDraw.x - pPlan->rcDisplay.x) * pPlan->nSamples;
    // At ratio 1 the columns are one run of the source row.
    pPlan->bOneToOne = pPlan->nSamples == 1 && size.x == rcSrc.width;
    return true;
}

// One output row of 2 x 2 sample means of a 16-bit picture (each component truncated), in linear light.
void ShrinkRow16(const CPixel16* pRow0, const CPixel16* pRow1, const int* pX, int n, CPixel16* pDst)
{
    for (int x = 0; x < n; ++x)
    {
        const int c0 = pX[2 * x], c1 = pX[2 * x + 1];
        const CPixel16 a = pRow0[c0], b = pRow0[c1], c = pRow1[c0], d = pRow1[c1];
        pDst[x].r = static_cast<uint16_t>((uint32_t(a.r) + b.r + c.r + d.r) >> 2);
        pDst[x].g = static_cast<uint16_t>((uint32_t(a.g) + b.g + c.g + d.g) >> 2);
        pDst[x].b = static_cast<uint16_t>((uint32_t(a.b) + b.b + c.b + d.b) >> 2);
        pDst[x].a = static_cast<uint16_t>((uint32_t(a.a) + b.a + c.a + d.a) >> 2);
    }
}
} // namespace

namespace
{
// Walks the drawn rows of the canvas. With one sample a pixel, a row that samples the same source row as the row
// above, which covered its canvas row wholly, is a copy of it; every other row is drawn by fnRow(j, pDst) (j the
// row of the display rectangle, pDst its first drawn pixel), which answers whether every pixel it wrote was opaque.
template <class FnRow>
void DrawRows(const ZOOM_PLAN& plan, CHalvicImage8* pCanvas, FnRow fnRow)
{
    const wxRect& rcDraw = plan.rcDraw;
    const size_t nRowBytes = size_t(rcDraw.width) * sizeof(CPixel8);
    int nLastRow = -1;
    bool bLastOpaque = false;
    for (int y = rcDraw.y; y < rcDraw.y + rcDraw.height; ++y)
    {
        const int j = y - plan.rcDisplay.y;
        CPixel8* pDst = pCanvas->GetBuffer(rcDraw.x, y);
        if (plan.nSamples == 1)
        {
            const int nRow = plan.rgY[j];
            if (nRow == nLastRow && bLastOpaque)
            {
                std::memcpy(static_cast<void*>(pDst), pDst - pCanvas->m_nWidth, nRowBytes);
                continue;
            }
            nLastRow = nRow;
        }
        bLastOpaque = fnRow(j, pDst);
    }
}
} // namespace

bool DrawZoomedPart(const CHalvicImage8& src, const wxRect& rcSrc, double dRatio, const wxRect& rcArea,
                    CHalvicImage8* pCanvas, wxRect* pDisplay)
{
    ZOOM_PLAN plan;
    if (!PlanZoomedPart(src.m_pBits, src.m_nWidth, src.m_nHeight, rcSrc, dRatio, rcArea, pCanvas, pDisplay, &plan))
        return false;
    const int n = plan.rcDraw.width;
    if (n > 0)
        DrawRows(plan, pCanvas, [&](int j, CPixel8* pDst) {
            if (plan.nSamples == 1)
            {
                const CPixel8* pSrcRow = src.GetBuffer(0, plan.rgY[j]);
                return plan.bOneToOne ? CopyRow(pSrcRow + plan.pX[0], n, pDst) : NearestRow(pSrcRow, plan.pX, n, pDst);
            }
            ShrinkRow(src.GetBuffer(0, plan.rgY[2 * j]), src.GetBuffer(0, plan.rgY[2 * j + 1]), plan.pX, n, pDst);
            return false;
        });
    return true;
}

bool DrawZoomedPart16(const CHalvicImage16& src, const wxRect& rcSrc, double dRatio, const wxRect& rcArea,
                      CHalvicImage8* pCanvas, wxRect* pDisplay)
{
    ZOOM_PLAN plan;
    if (!PlanZoomedPart(src.m_pBits, src.m_nWidth, src.m_nHeight, rcSrc, dRatio, rcArea, pCanvas, pDisplay, &plan))
        return false;
    const int n = plan.rcDraw.width;
    if (n <= 0)
        return true;
    // One row of samples in linear light and the same row converted for display.
    std::vector<CPixel16> rgRow16;
    std::vector<CPixel8> rgRow8;
    try
    {
        rgRow16.resize(size_t(n));
        rgRow8.resize(size_t(n));
    }
    catch (...)
    {
        return false;
    }
    DrawRows(plan, pCanvas, [&](int j, CPixel8* pDst) {
        if (plan.nSamples == 1)
        {
            const CPixel16* pSrcRow = src.GetBuffer(0, plan.rgY[j]);
            if (plan.bOneToOne)
            {
                CColorSpace::PixelToSRGB8(pSrcRow + plan.pX[0], rgRow8.data(), n);
                return CopyRow(rgRow8.data(), n, pDst);
            }
            for (int x = 0; x < n; ++x)
                rgRow16[size_t(x)] = pSrcRow[plan.pX[x]];
        }
        else
        {
            ShrinkRow16(src.GetBuffer(0, plan.rgY[2 * j]), src.GetBuffer(0, plan.rgY[2 * j + 1]), plan.pX, n,
                        rgRow16.data());
        }
        CColorSpace::PixelToSRGB8(rgRow16.data(), rgRow8.data(), n);
        return CopyRow(rgRow8.data(), n, pDst);
    });
    return true;
}
