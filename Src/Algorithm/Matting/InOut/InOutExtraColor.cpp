// In/out matting, further ways to fill the colour estimates that the pipeline does not call: blurring the gaps shut
// (ExpandColor8), copying the best matching estimate found nearby (ExpandColorByNear) and a global colour cube
// (GlobalExpanding); with the colour-word helpers they use. Caller's thread, no progress, no abort.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Colour words: 5 bits a component, red highest.
constexpr int WORD_BITS = 5;
constexpr uint16_t WORD_MASK = 31;
constexpr uint16_t WORD_TOP = 31;
constexpr int WORD_TOP_LEVEL = 255; // the top 5-bit value decodes from 255, not 248

// ExpandColor8: a pixel whose blurred coverage is at most this stays empty.
constexpr int BLUR_MIN_COVERAGE = 16;

// ExpandColorByNear.
constexpr int NEAR_BEST_START = 536870911; // 2^29 - 1: the first pass never ends on the miss count
constexpr int NEAR_FIRST_REACH = 20;       // window half side of the first pass, in grid steps
constexpr int NEAR_REACH = 10;             // of the later passes
constexpr int NEAR_MAX_PASSES = 15;
constexpr size_t NEAR_MIN_SET = 100;       // a pass setting fewer pixels ends the operation
constexpr int NEAR_MIN_ESTIMATES = 5;      // a pixel needs more present estimates than this in its window
constexpr double NEAR_START_DISTANCE = 10000;
constexpr double NEAR_BASE_THRESHOLD = 2;
constexpr double NEAR_GREY_DIVISOR = 20000; // the threshold grows by one per 20000 of 16-bit grey

// GlobalExpanding: one cell per 5-bit colour, flags of the colours found there.
constexpr int CUBE_SIDE = 32;
constexpr int CUBE_CELLS = CUBE_SIDE * CUBE_SIDE * CUBE_SIDE;
constexpr uint8_t CUBE_FORE = 1;
constexpr uint8_t CUBE_BACK = 2;

constexpr uint8_t ESTIMATE_PRESENT = 255;

int CubeCell(const CPixel8& px)
{
    return ColorIndex(px.r) * CUBE_SIDE * CUBE_SIDE + ColorIndex(px.g) * CUBE_SIDE + ColorIndex(px.b);
}

// A working pixel's 8-bit levels, each component through g_sRGBTab on its own: the form PixelDistance measures in.
CPixel8 LevelsOf(const CPixel16& px)
{
    return CPixel8(g_sRGBTab[px.r], g_sRGBTab[px.g], g_sRGBTab[px.b], 0);
}
} // namespace

CPixel16 CWordColor::WordToPixel(uint16_t nWord)
{
    const auto level = [](uint16_t c) { return c == WORD_TOP ? WORD_TOP_LEVEL : c * 8; };
    const uint16_t r5 = (nWord >> (2 * WORD_BITS)) & WORD_MASK;
    const uint16_t g5 = (nWord >> WORD_BITS) & WORD_MASK;
    const uint16_t b5 = nWord & WORD_MASK;
    return CPixel16(g_sRGB[level(r5)], g_sRGB[level(g5)], g_sRGB[level(b5)], 65535);
}

uint16_t CWordColor::Distance(uint16_t nWordA, uint16_t nWordB)
{
    if (nWordA == nWordB)
        return 0;
    int nSum = 0;
    for (int nShift = 0; nShift <= 2 * WORD_BITS; nShift += WORD_BITS)
        nSum += std::abs(((nWordA >> nShift) & WORD_MASK) - ((nWordB >> nShift) & WORD_MASK));
    return static_cast<uint16_t>(nSum);
}

uint16_t ColorIndex(uint8_t nValue)
{
    return static_cast<uint16_t>(nValue >> 3);
}

int ExpandColor8(CHalvicImage8* pColours, double dSigma)
{
    if (pColours == nullptr || pColours->m_pBits == nullptr)
        return -1;
    CHalvicImage8 blurred;
    CGaussBlur blur;
    blur.SetProgressInfo(nullptr, 0, 0);
    if (!blur.GaussBlur8(pColours, &blurred, dSigma))
        return -1;

    // Empty pixels are all zero, so the blurred colour is weighted by coverage; dividing by the blurred alpha
    // gives the mean colour of the estimates around the pixel.
    int nEmpty = 0;
    CPixel8* p = pColours->m_pBits;
    const CPixel8* q = blurred.m_pBits;
    for (uint32_t i = 0; i < pColours->m_nTotalPixel; i++)
    {
        if (p[i].a == ESTIMATE_PRESENT)
            continue;
        const int a = q[i].a;
        if (a <= BLUR_MIN_COVERAGE)
        {
            p[i] = CPixel8();
            nEmpty++;
            continue;
        }
        const double dScale = 255.0 / a;
        const auto spread = [dScale](uint8_t c) { return static_cast<uint8_t>(std::min(255.0, c * dScale)); };
        p[i] = CPixel8(spread(q[i].r), spread(q[i].g), spread(q[i].b), ESTIMATE_PRESENT);
    }
    return nEmpty;
}

void CInOutMatting::ExpandColorByNear(CHalvicImage8* pColours, int nStep)
{
    if (pColours == nullptr || nStep < 1 || pColours->m_pBits == nullptr || m_chStatus.m_pBits == nullptr ||
        !SameSize(*pColours, m_chStatus) || m_pSrcImage == nullptr || !SameSize(*m_pSrcImage, m_chStatus))
        return;
    const int w = static_cast<int>(pColours->m_nWidth);
    const int h = static_cast<int>(pColours->m_nHeight);
    // An estimate decoded through g_sRGB and measured through g_sRGBTab: the round trip of each level.
    uint8_t rgRoundTrip[256];
    for (int v = 0; v < 256; v++)
        rgRoundTrip[v] = g_sRGBTab[g_sRGB[v]];
    // A reach beyond the image reads as the whole image; keeps the window arithmetic inside int.
    const int nLongSide = std::max(w, h);
    const auto reach = [nStep, nLongSide](int nSteps)
    { return static_cast<int>(std::min<int64_t>(int64_t(nSteps) * nStep, nLongSide)); };

    std::vector<CPixel8*> rgSet;
    try
    {
        int nBest = NEAR_BEST_START;
        for (int j = 0;;)
        {
            int nMisses = 0;
            rgSet.clear();
            const int R = reach(j == 0 ? NEAR_FIRST_REACH : NEAR_REACH);
            for (int y = 0; y < h; y += nStep)
            {
                for (int x = 0; x < w; x += nStep)
                {
                    CPixel8* pPixel = pColours->GetBuffer(x, y);
                    if (m_chStatus.Get(x, y) != INOUT_STATUS_UNKNOWN || pPixel->a != 0)
                        continue;
                    const CPixel16 S = m_pSrcImage->GetPixel(x, y);
                    const CPixel8 S8 = LevelsOf(S);
                    const double t = NEAR_BASE_THRESHOLD + S.GetGray2() / NEAR_GREY_DIVISOR;
                    double dBest = NEAR_START_DISTANCE;
                    const CPixel8* pCandidate = nullptr;
                    int k = 0;
                    // x - R and y - R are multiples of nStep, so the window walks the grid.
                    const int x1 = std::min(w, x + R + 1);
                    const int y1 = std::min(h, y + R + 1);
                    for (int yy = std::max(0, y - R); yy < y1; yy += nStep)
                    {
                        const CPixel8* pRow = pColours->GetBuffer(0, yy);
                        const CPixel16* pSrcRow = m_pSrcImage->GetBuffer(0, yy);
                        for (int xx = std::max(0, x - R); xx < x1; xx += nStep)
                        {
                            const CPixel8& e = pRow[xx];
                            if (e.a != ESTIMATE_PRESENT)
                                continue;
                            k++;
                            if (!(PixelDistance8(S8, LevelsOf(pSrcRow[xx])) < t))
                                continue;
                            const CPixel8 e8(rgRoundTrip[e.r], rgRoundTrip[e.g], rgRoundTrip[e.b], 0);
                            const double d2 = PixelDistance8(S8, e8);
                            if (d2 < 2 * t && d2 < dBest)
                            {
                                dBest = d2;
                                pCandidate = &e;
                            }
                        }
                    }
                    if (k > NEAR_MIN_ESTIMATES && pCandidate != nullptr)
                    {
                        rgSet.push_back(pPixel);
                        // Alpha 0 until the pass ends, so a pixel set now serves as no source in this pass.
                        *pPixel = CPixel8(pCandidate->r, pCandidate->g, pCandidate->b, 0);
                    }
                    else
                        nMisses++;
                }
            }
            j++;
            for (CPixel8* p : rgSet)
                p->a = ESTIMATE_PRESENT;
            if (rgSet.size() < NEAR_MIN_SET || nMisses >= nBest)
                break;
            nBest = nMisses;
            if (nMisses == 0 || j >= NEAR_MAX_PASSES)
                break;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The pass ends where the list could not grow; what it set so far stays.
        for (CPixel8* p : rgSet)
            p->a = ESTIMATE_PRESENT;
    }
}

void CInOutMatting::GlobalExpanding()
{
    if (!HasEstimateImages())
        return;
    CHalvicImage8 img8;
    if (!m_pSrcImage->To8Bit(&img8, COLOR_SPACE_SRGB))
        return;
    std::vector<uint8_t> rgCube;
    std::vector<uint8_t> rgCopy;
    try
    {
        rgCube.assign(CUBE_CELLS, 0);
        rgCopy.resize(CUBE_CELLS);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    const uint32_t n = img8.m_nTotalPixel;
    const uint8_t* pStatus = m_chStatus.m_pBits;
    for (uint32_t i = 0; i < n; i++)
    {
        if (pStatus[i] == INOUT_STATUS_FORE)
            rgCube[CubeCell(img8.m_pBits[i])] |= CUBE_FORE;
        else if (pStatus[i] == INOUT_STATUS_BACK)
            rgCube[CubeCell(img8.m_pBits[i])] |= CUBE_BACK;
    }

    // One step of 3 x 3 x 3 dilation; the cells on the cube's faces keep their own flags.
    rgCopy = rgCube;
    const auto cell = [](int r, int g, int b) { return (r * CUBE_SIDE + g) * CUBE_SIDE + b; };
    for (int r = 1; r < CUBE_SIDE - 1; r++)
        for (int g = 1; g < CUBE_SIDE - 1; g++)
            for (int b = 1; b < CUBE_SIDE - 1; b++)
            {
                uint8_t nFlags = 0;
                for (int dr = -1; dr <= 1; dr++)
                    for (int dg = -1; dg <= 1; dg++)
                        for (int db = -1; db <= 1; db++)
                            nFlags |= rgCopy[cell(r + dr, g + dg, b + db)];
                rgCube[cell(r, g, b)] = nFlags;
            }

    for (uint32_t i = 0; i < n; i++)
    {
        if (pStatus[i] != INOUT_STATUS_UNKNOWN)
            continue;
        CPixel8 px = img8.m_pBits[i];
        px.a = ESTIMATE_PRESENT;
        const uint8_t nFlags = rgCube[CubeCell(px)];
        if (nFlags == CUBE_FORE)
            m_imgFore.m_pBits[i] = px;
        else if (nFlags == CUBE_BACK)
            m_imgBack.m_pBits[i] = px;
    }
}
