// The colour-range selection's builder: the per-pixel criteria, the edge weighting, the limit to the current
// selection and the checkerboard preview.
#include "Src/Dialogs/Filters/ColorRangeSelect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Algorithm/Adjust/HSBCurve.h"

namespace
{
// Builds an 8-bit selection of canvas size from a 16-bit layer placed at an offset. BuildChannel
// clips the layer to the canvas, gives each covered pixel its value through PixelValue and, if
// asked, multiplies the result by an edge map made from a grey plane. BlendingWithCurMask then
// narrows a finished mask by the current selection, and PreaprePreviewBitmap shows a mask over a
// checkerboard. Everything outside the layer's bound stays 0. Work runs in row bands, each writing
// only its own rows, so a step that reads neighbouring rows reads them from another, finished
// plane.
constexpr int WEIGHT_MAX = 255;
constexpr int HUE_ENTRIES = 65536;
// The saturation weight: full at 256; none where the lightness leaves less than this room to black or white.
constexpr int SAT_FULL = 256;
constexpr int SAT_MIN_ROOM = 32;
constexpr int MID_LIGHTNESS = 32768;
// The lightness weight: full at 256; the darkest pixels weigh their lightness, the brightest fall to 0 at white.
constexpr int LIGHT_FULL = 256;
constexpr int LIGHT_BRIGHT_FROM = 60000;
constexpr int LIGHT_BRIGHT_DIVISOR = 22;
// One past the largest 16-bit value, so a tone band ending here never falls off.
constexpr int LINEAR_END = 65536;

// Row bands: planes below this many pixels run in one band; larger ones in bands of about this many pixels.
constexpr uint64_t BAND_MIN_PIXELS = 1u << 16;
constexpr uint64_t BAND_PIXELS = 1u << 18;

// fnRows(y0, y1) over the rows [nFirst, nLast) in bands on the strip runner, every band run.
template <typename Fn> void ForRowBands(int nFirst, int nLast, int nWidth, Fn fnRows)
{
    const int nRows = nLast - nFirst;
    // An empty layer bound ends here, so callers need not test for it first.
    if (nRows <= 0 || nWidth <= 0)
        return;
    const int nBand = RowBandRows(nRows, uint64_t(nRows) * uint64_t(nWidth), 1, BAND_MIN_PIXELS, BAND_PIXELS);
    RunEveryRowBand(nRows, nBand, [&](int y0, int y1) {
        // The runner counts from 0; adding nFirst gives plane rows. With nFirst 100, a band 0 to
        // 64 becomes rows 100 to 164.
        fnRows(nFirst + y0, nFirst + y1);
        return true;
    });
}

// The colour weight D (0..255) of a pixel: its hue's weight in the map, times the saturation weight and the
// lightness weight.
int ColorWeight(const CPixel16& px, const uint8_t* pHueMap)
{
    uint16_t nLight = 0;
    const uint16_t nHue = GetHue(px, nLight);
    const int L = nLight;
    // The channels' summed distance from the lightness measures how colourful the pixel is; t is
    // the room left to black or white, 32769 at middle lightness and 1 at black. Dividing by it
    // lets a dark or bright pixel reach full weight with less spread.
    const int s = std::abs(px.r - L) + std::abs(px.g - L) + std::abs(px.b - L);
    const int t = MID_LIGHTNESS + 1 - std::abs(L - MID_LIGHTNESS);
    const int u = t < SAT_MIN_ROOM ? 0 : static_cast<int>(std::min<int64_t>(int64_t(s) * SAT_FULL / t, SAT_FULL));
    // Lightness 256 to 60000 counts in full. Below, the weight is the lightness itself; above,
    // 63000 gives 2536 / 22 = 115 and 65535 gives 0.
    int v = LIGHT_FULL;
    if (L < LIGHT_FULL)
        v = L;
    else if (L > LIGHT_BRIGHT_FROM)
        v = (LINEAR_END - L) / LIGHT_BRIGHT_DIVISOR;
    // At lightness 32768 with s 16384, u is 16384 * 256 / 32769 = 127; hue weight 255 and v 256
    // then give 255 * 127 * 256 / 65536 = 126.
    return static_cast<int>(int64_t(pHueMap[nHue]) * u * v / (SAT_FULL * LIGHT_FULL));
}

// One layer pixel's selection value from the criteria, in their fixed order.
uint8_t PixelValue(const CPixel16& px, const COLOR_RANGE_CRITERIA& c, const uint8_t* pHueMap)
{
    // Tone bands add to each other, while the colour range multiplies what they gave, so with both
    // a pixel must meet a tone and the colour. With no criterion at all the value stays 0.
    int m = 0;
    bool bApplied = false;
    const bool bTones = c.bHighlights || c.bMidtones || c.bShadows;
    const int g = bTones ? px.GetGray2() : 0;
    const auto addTone = [&](bool bOn, int a, int b, int cc, int d) {
        if (!bOn)
            return;
        const int w = GetBrightAlpha(a, b, cc, d, g);
        // The first active band sets the value; later ones join through AddAlpha, which cannot
        // pass 255.
        m = bApplied ? AddAlpha(static_cast<uint8_t>(m), static_cast<uint8_t>(w)) : w;
        bApplied = true;
    };
    // Neighbouring bands share their ramps: midtones fall from TONE_T160 to TONE_T192 while
    // highlights rise. Halfway, weights 128 and 127 join to 191.
    addTone(c.bHighlights, TONE_T160, TONE_T192, LINEAR_END, LINEAR_END);
    addTone(c.bMidtones, TONE_T64, TONE_T100, TONE_T160, TONE_T192);
    // Equal first limits skip the rising ramp, so black has full weight.
    addTone(c.bShadows, 0, 0, TONE_T64, TONE_T100);
    if (c.bColorRange)
    {
        const int D = ColorWeight(px, pHueMap);
        m = bApplied ? m * D / WEIGHT_MAX : D;
        bApplied = true;
    }
    // Edges alone start from 255 everywhere, so the later product with the edge map yields the map
    // itself.
    if (c.bEdges && !bApplied)
        m = WEIGHT_MAX;
    return static_cast<uint8_t>(m);
}

bool IsEmpty(const LAYER_BOUND& bound)
{
    return bound.Width() <= 0 || bound.Height() <= 0;
}
} // namespace

// A trapezoid over v: 0 below a, rising to b, 255 up to c, falling to 0 at d. The limits must be
// in ascending order; equal neighbours make a hard step. With limits 0, 100, 200 and 300, v 25
// gives 63 and v 250 gives 255 - 127 = 128.
int GetBrightAlpha(int a, int b, int c, int d, int v)
{
    // The rising and falling branches are reached only when b > a and d > c: no division by zero.
    if (v < a)
        return 0;
    if (v < b)
        return static_cast<int>(int64_t(v - a) * WEIGHT_MAX / (b - a));
    if (v < c)
        return WEIGHT_MAX;
    if (v < d)
        return WEIGHT_MAX - static_cast<int>(int64_t(v - c) * WEIGHT_MAX / (d - c));
    return 0;
}

uint8_t AddAlpha(uint8_t a, uint8_t b)
{
    // Works out as a + b - a * b / 255: either input at 0 leaves the other, either at 255 gives
    // 255, and 100 with 100 gives 160.
    return static_cast<uint8_t>((b * WEIGHT_MAX + a * (WEIGHT_MAX - b)) / WEIGHT_MAX);
}

LAYER_BOUND LayerBoundOnCanvas(const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas)
{
    LAYER_BOUND bound;
    if (!layer.m_pBits)
        return bound;
    // The far ends are exclusive and are summed in 64 bits, so a large offset cannot overflow. A
    // 50 x 100 layer at (-10, 20) on a 100 x 80 canvas covers columns 0 to 39 and rows 20 to 79.
    bound.x0 = std::max(ptOffset.x, 0);
    bound.y0 = std::max(ptOffset.y, 0);
    bound.x1 = static_cast<int>(std::min<int64_t>(int64_t(ptOffset.x) + layer.m_nWidth, sizeCanvas.width));
    bound.y1 = static_cast<int>(std::min<int64_t>(int64_t(ptOffset.y) + layer.m_nHeight, sizeCanvas.height));
    if (IsEmpty(bound))
        bound = LAYER_BOUND();
    return bound;
}

bool BuildChannel(CChannel8* pChannel, const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas,
                  const COLOR_RANGE_CRITERIA& criteria)
{
    if (!pChannel || sizeCanvas.width <= 0 || sizeCanvas.height <= 0 ||
        !pChannel->Create(static_cast<uint32_t>(sizeCanvas.width), static_cast<uint32_t>(sizeCanvas.height)))
        return false;
    // Only the layer's bound is written below, so the rest must already read as unselected.
    std::memset(pChannel->m_pBits, 0, pChannel->m_nbyteSize);
    const LAYER_BOUND bound = LayerBoundOnCanvas(layer, ptOffset, sizeCanvas);
    // A layer wholly off the canvas is no failure: the channel is valid and selects nothing.
    if (IsEmpty(bound))
        return true;
    std::vector<uint8_t> rgHueMap;
    if (criteria.bColorRange)
    {
        // One entry for each 16-bit hue, so ColorWeight can index without a check. Without the
        // colour range the map stays empty and PixelValue does not read it.
        rgHueMap.resize(HUE_ENTRIES);
        RangeToMap(criteria.rgMarks, criteria.nOffset, rgHueMap.data());
    }
    const uint8_t* pHueMap = rgHueMap.data();
    ForRowBands(bound.y0, bound.y1, bound.Width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
        {
            // Subtracting the offset turns canvas coordinates into layer ones: at offset -10,
            // canvas column 0 reads layer column 10.
            const CPixel16* pSrc = layer.GetBuffer(bound.x0 - ptOffset.x, y - ptOffset.y);
            uint8_t* pDst = pChannel->GetBuffer(bound.x0, y);
            for (int i = 0; i < bound.Width(); ++i)
                pDst[i] = PixelValue(pSrc[i], criteria, pHueMap);
        }
    });
    // Comes after all bands have run, because it multiplies the values they wrote.
    if (criteria.bEdges)
        BlendWithEdge(pChannel, layer, ptOffset);
    return true;
}

bool MakeGreyPlane(CChannel8* pGrey, const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas)
{
    if (!pGrey || sizeCanvas.width <= 0 || sizeCanvas.height <= 0 ||
        !pGrey->Create(static_cast<uint32_t>(sizeCanvas.width), static_cast<uint32_t>(sizeCanvas.height)))
        return false;
    // The plane has the canvas's size, not the layer's, so MakeEdgeMap and BlendWithEdge can use
    // one set of coordinates for grey, edges and channel.
    std::memset(pGrey->m_pBits, 0, pGrey->m_nbyteSize);
    const LAYER_BOUND bound = LayerBoundOnCanvas(layer, ptOffset, sizeCanvas);
    ForRowBands(bound.y0, bound.y1, bound.Width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
        {
            const CPixel16* pSrc = layer.GetBuffer(bound.x0 - ptOffset.x, y - ptOffset.y);
            uint8_t* pDst = pGrey->GetBuffer(bound.x0, y);
            for (int i = 0; i < bound.Width(); ++i)
                pDst[i] = g_sRGBTab[pSrc[i].GetGray2()];
        }
    });
    return true;
}

bool MakeEdgeMap(CChannel8* pEdge, const CChannel8& grey, const LAYER_BOUND& bound)
{
    if (!pEdge || !grey.m_pBits || !pEdge->Create(grey.m_nWidth, grey.m_nHeight))
        return false;
    std::memset(pEdge->m_pBits, 0, pEdge->m_nbyteSize);
    // No pixel has neighbours on all sides in so small an area, so the map stays 0.
    if (bound.Width() < 3 || bound.Height() < 3)
        return true;
    const int nSpan = bound.Width();
    // The outer rows are left out because their neighbours lie outside the layer, where the plane
    // is 0; reading them would turn the layer's border into an edge.
    ForRowBands(bound.y0 + 1, bound.y1 - 1, nSpan, [&](int y0, int y1) {
        // Per column of the bound: upper minus lower sample, and the column's three-sample sum; the vertical
        // strength is then the sum of three neighbouring differences and the horizontal one the difference of the
        // sums two columns apart. Plain loops the compiler vectorises.
        std::vector<int16_t> rgDiff(static_cast<size_t>(nSpan)), rgSum(static_cast<size_t>(nSpan));
        for (int y = y0; y < y1; ++y)
        {
            const uint8_t* pUp = grey.GetBuffer(bound.x0, y - 1);
            const uint8_t* pMid = grey.GetBuffer(bound.x0, y);
            const uint8_t* pDown = grey.GetBuffer(bound.x0, y + 1);
            for (int i = 0; i < nSpan; ++i)
            {
                rgDiff[size_t(i)] = int16_t(pUp[i] - pDown[i]);
                rgSum[size_t(i)] = int16_t(pUp[i] + pMid[i] + pDown[i]);
            }
            const int16_t* d = rgDiff.data();
            const int16_t* c = rgSum.data();
            uint8_t* pDst = pEdge->GetBuffer(bound.x0, y);
            for (int i = 1; i < nSpan - 1; ++i)
            {
                const int ev = std::abs(d[i - 1] + d[i] + d[i + 1]);
                const int eh = std::abs(c[i - 1] - c[i + 1]);
                // The stronger direction counts. Where grey steps from 0 to 60 between columns,
                // the sums 0 and 180 give 180; strengths can reach 765, hence the cap at 255.
                pDst[i] = static_cast<uint8_t>(std::min(std::max(ev, eh), WEIGHT_MAX));
            }
        }
    });
    return true;
}

void BlendWithEdge(CChannel8* pChannel, const CHalvicImage16& layer, CPointI ptOffset)
{
    if (!pChannel || !pChannel->m_pBits)
        return;
    const CSizeI sizeCanvas(static_cast<int>(pChannel->m_nWidth), static_cast<int>(pChannel->m_nHeight));
    const LAYER_BOUND bound = LayerBoundOnCanvas(layer, ptOffset, sizeCanvas);
    // An area this small keeps its values instead of being multiplied by an edge map of zeros.
    if (bound.Width() < 3 || bound.Height() < 3)
        return;
    CChannel8 grey, edge;
    if (!MakeGreyPlane(&grey, layer, ptOffset, sizeCanvas) || !MakeEdgeMap(&edge, grey, bound))
        return;
    // The edge map is 0 on the bound's outermost rows and columns, so the product clears them.
    ForRowBands(bound.y0, bound.y1, bound.Width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
        {
            uint8_t* pDst = pChannel->GetBuffer(bound.x0, y);
            const uint8_t* pEdge = edge.GetBuffer(bound.x0, y);
            for (int i = 0; i < bound.Width(); ++i)
                pDst[i] = static_cast<uint8_t>(pDst[i] * pEdge[i] / WEIGHT_MAX);
        }
    });
}

void BlendingWithCurMask(CChannel8* pMask, const CChannel8* pCurrent)
{
    // Without a current selection of the same size the mask stays as it is. Equal sizes are also
    // what allows the flat byte loop below.
    if (!pMask || !pMask->m_pBits || !pCurrent || !pCurrent->m_pBits || pMask->m_nWidth != pCurrent->m_nWidth ||
        pMask->m_nHeight != pCurrent->m_nHeight)
        return;
    uint8_t* pDst = pMask->m_pBits;
    const uint8_t* pSel = pCurrent->m_pBits;
    // 255 in the selection keeps the value, 0 clears it, and 200 under 128 becomes 100.
    for (uint32_t i = 0; i < pMask->m_nbyteSize; ++i)
        pDst[i] = static_cast<uint8_t>(pDst[i] * pSel[i] / WEIGHT_MAX);
}

bool PreaprePreviewBitmap(CHalvicImage8* pPreview, const CChannel8& channel, const CHalvicImage16& layer,
                          CPointI ptOffset, CSizeI sizeCanvas, int nPreviewMode)
{
    // The channel must match the canvas exactly, since its rows are read below by canvas
    // coordinates.
    if (!pPreview || !channel.m_pBits || sizeCanvas.width <= 0 || sizeCanvas.height <= 0 ||
        channel.m_nWidth != static_cast<uint32_t>(sizeCanvas.width) ||
        channel.m_nHeight != static_cast<uint32_t>(sizeCanvas.height) ||
        !pPreview->Create(static_cast<uint32_t>(sizeCanvas.width), static_cast<uint32_t>(sizeCanvas.height)))
        return false;
    const LAYER_BOUND bound = LayerBoundOnCanvas(layer, ptOffset, sizeCanvas);
    const int W = sizeCanvas.width;
    ForRowBands(0, sizeCanvas.height, W, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
        {
            CPixel8* pRow = pPreview->GetBuffer(0, y);
            // Pixels beside the layer stay fully transparent and so end up as plain checkerboard.
            std::fill_n(pRow, W, CPixel8(0, 0, 0, 0));
            if (y >= bound.y0 && y < bound.y1)
                CColorSpace::PixelToSRGB8(layer.GetBuffer(bound.x0 - ptOffset.x, y - ptOffset.y), pRow + bound.x0,
                                          bound.Width());
            const uint8_t* pSel = channel.GetBuffer(0, y);
            for (int x = 0; x < W; ++x)
            {
                // The mode acts before the checkerboard: transparency scales the alpha by the
                // selection, the grey mask replaces the colours but keeps the alpha, and another
                // mode shows the layer unchanged.
                CPixel8& px = pRow[x];
                const int m = pSel[x];
                if (nPreviewMode == PREVIEW_TRANSPARENCY)
                    px.a = static_cast<uint8_t>(px.a * m / WEIGHT_MAX);
                else if (nPreviewMode == PREVIEW_GREY_MASK)
                    px.r = px.g = px.b = static_cast<uint8_t>(m);
                if (px.a == WEIGHT_MAX)
                    continue;
                // Cell column plus cell row, odd or even, picks the shade, so neighbouring cells
                // alternate both ways.
                const int nCell = ((x / CHECKER_CELL + y / CHECKER_CELL) & 1) ? CHECKER_DARK : CHECKER_LIGHT;
                const int nClear = WEIGHT_MAX - px.a;
                // Moves the channel towards the cell by its missing opacity: 200 over a cell of
                // 100 at alpha 155 becomes 200 - 39 = 161, and alpha 0 gives the cell itself.
                px.r = static_cast<uint8_t>(px.r + (nCell - px.r) * nClear / WEIGHT_MAX);
                px.g = static_cast<uint8_t>(px.g + (nCell - px.g) * nClear / WEIGHT_MAX);
                px.b = static_cast<uint8_t>(px.b + (nCell - px.b) * nClear / WEIGHT_MAX);
                px.a = WEIGHT_MAX;
            }
        }
    });
    return true;
}
