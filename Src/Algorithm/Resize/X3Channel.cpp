// The three-times enlargement of one 16-bit channel: plain 3 x 3 blocks, local peaks pushed out, the coarse pass
// (X3Coarse.cpp), then every output pixel smoothed along its source pixel's direction. Each pass writes disjoint
// rows from data no other row of the same pass writes, so the passes run as row strips.
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"

namespace
{
constexpr int SCALE = 3;
// The direction smoothing reaches two output pixels each way and leaves a border of this width alone.
constexpr int SMOOTH_BORDER = 4;
// The peak push looks at the 5 x 5 neighbourhood.
constexpr int PEAK_REACH = 2;
constexpr int PEAK_NEIGHBOURS = 24;
constexpr int PERCENT = 100;
// 16-bit values a pixel of an image has.
constexpr int COMPONENTS = 4;

// One sample of the direction smoothing: (wp P + wq Q) >> nShift of the copy's values at P = (px, py) and
// Q = (qx, qy) from the output pixel: a plain pixel, a half-way or a quarter-way point between two pixels.
struct TAP
{
    int px, py, wp, qx, qy, wq, nShift;
};
constexpr TAP Plain(int x, int y) { return {x, y, 1, 0, 0, 0, 0}; }
constexpr TAP Half(int x0, int y0, int x1, int y1) { return {x0, y0, 1, x1, y1, 1, 1}; }
// Three parts of the first pixel and one of the second.
constexpr TAP Quarter(int x0, int y0, int x1, int y1) { return {x0, y0, 3, x1, y1, 1, 2}; }

// The two near and two far samples of each direction, along the lines of the direction map's table measured in
// output pixels; for the two diagonals the far samples are the near ones.
struct DIRECTION_TAPS
{
    TAP near1, near2, far1, far2;
};
constexpr DIRECTION_TAPS SMOOTH_TAPS[16] = {
    {Plain(-1, 0), Plain(1, 0), Plain(-2, 0), Plain(2, 0)},
    {Quarter(-1, 0, -1, 1), Quarter(1, 0, 1, -1), Half(-2, 0, -2, 1), Half(2, 0, 2, -1)},
    {Half(-1, 0, -1, 1), Half(1, 0, 1, -1), Plain(-2, 1), Plain(2, -1)},
    {Quarter(-1, 1, -1, 0), Quarter(1, -1, 1, 0), Half(-2, 1, -2, 2), Half(2, -1, 2, -2)},
    {Plain(-1, 1), Plain(1, -1), Plain(-1, 1), Plain(1, -1)},
    {Quarter(-1, 1, 0, 1), Quarter(1, -1, 0, -1), Half(-2, 2, -1, 2), Half(2, -2, 1, -2)},
    {Half(-1, 1, 0, 1), Half(1, -1, 0, -1), Plain(-1, 2), Plain(1, -2)},
    {Quarter(0, 1, -1, 1), Quarter(0, -1, 1, -1), Half(-1, 2, 0, 2), Half(1, -2, 0, -2)},
    {Plain(0, -1), Plain(0, 1), Plain(0, -2), Plain(0, 2)},
    {Quarter(0, -1, -1, -1), Quarter(0, 1, 1, 1), Half(0, -2, -1, -2), Half(0, 2, 1, 2)},
    {Half(0, -1, -1, -1), Half(0, 1, 1, 1), Plain(-1, -2), Plain(1, 2)},
    {Quarter(-1, -1, 0, -1), Quarter(1, 1, 0, 1), Half(-1, -2, -2, -2), Half(1, 2, 2, 2)},
    {Plain(-1, -1), Plain(1, 1), Plain(-1, -1), Plain(1, 1)},
    {Quarter(-1, -1, -1, 0), Quarter(1, 1, 1, 0), Half(-2, -2, -2, -1), Half(2, 2, 2, 1)},
    {Half(-1, 0, -1, -1), Half(1, 0, 1, 1), Plain(-2, -1), Plain(2, 1)},
    {Quarter(-1, 0, -1, -1), Quarter(1, 0, 1, 1), Half(-2, 0, -2, -1), Half(2, 0, 2, 1)},
};

template <int K, int T>
inline int TapValue(const uint16_t* c, ptrdiff_t s)
{
    constexpr TAP t = T == 0 ? SMOOTH_TAPS[K].near1
                             : T == 1 ? SMOOTH_TAPS[K].near2 : T == 2 ? SMOOTH_TAPS[K].far1 : SMOOTH_TAPS[K].far2;
    if constexpr (t.wq == 0)
        return c[t.py * s + t.px];
    else
        return (t.wp * c[t.py * s + t.px] + t.wq * c[t.qy * s + t.qx]) >> t.nShift;
}

// Output pixel X of one row of direction K: c and o point at the copy and the output at X = 0 of the row, nStep is
// the distance between output values (1 in a channel, 4 in an image's component), s the copy's row length; bCentre:
// X lies on its block's centre row or centre column.
template <int K>
inline void SmoothPixel(const uint16_t* c, uint16_t* o, int nStep, ptrdiff_t s, int X, bool bCentre)
{
    const uint16_t* p = c + X;
    const int c1 = TapValue<K, 0>(p, s), c2 = TapValue<K, 1>(p, s);
    const int m = Median(*p, static_cast<uint16_t>(c1), static_cast<uint16_t>(c2));
    if (bCentre)
        o[X * nStep] = static_cast<uint16_t>((2 * m + c1 + c2) / 4);
    else
        o[X * nStep] = static_cast<uint16_t>((2 * m + c1 + c2 + TapValue<K, 2>(p, s) + TapValue<K, 3>(p, s)) / 6);
}

// Output pixels X = xFrom .. xTo - 1 of one row, all of one source pixel with direction K; a whole block (three
// pixels from its left column) takes the unrolled path.
template <int K>
inline void SmoothPixels(const uint16_t* c, uint16_t* o, int nStep, ptrdiff_t s, int xFrom, int xTo, bool bCentreRow)
{
    if (xTo - xFrom == SCALE && xFrom % SCALE == 0)
    {
        SmoothPixel<K>(c, o, nStep, s, xFrom, bCentreRow);
        SmoothPixel<K>(c, o, nStep, s, xFrom + 1, true);
        SmoothPixel<K>(c, o, nStep, s, xFrom + 2, bCentreRow);
        return;
    }
    for (int X = xFrom; X < xTo; X++)
        SmoothPixel<K>(c, o, nStep, s, X, bCentreRow || X % SCALE == 1);
}

// Output pixels xFrom .. xTo - 1 of one row, of a source pixel with direction k.
void SmoothByDirection(int k, const uint16_t* c, uint16_t* o, int nStep, ptrdiff_t s, int xFrom, int xTo,
                       bool bCentreRow)
{
    switch (k)
    {
    case 0: SmoothPixels<0>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 1: SmoothPixels<1>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 2: SmoothPixels<2>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 3: SmoothPixels<3>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 4: SmoothPixels<4>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 5: SmoothPixels<5>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 6: SmoothPixels<6>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 7: SmoothPixels<7>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 8: SmoothPixels<8>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 9: SmoothPixels<9>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 10: SmoothPixels<10>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 11: SmoothPixels<11>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 12: SmoothPixels<12>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 13: SmoothPixels<13>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    case 14: SmoothPixels<14>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    default: SmoothPixels<15>(c, o, nStep, s, xFrom, xTo, bCentreRow); break;
    }
}

// One output row Y of the direction smoothing, from the copy's rows into the output's.
TREVIX_CLONES_AVX2 void SmoothRow(const uint16_t* c, uint16_t* o, int nStep, ptrdiff_t s, const uint16_t* pWord, int W,
                                  int Y)
{
    const bool bCentreRow = Y % SCALE == 1;
    for (int x = SMOOTH_BORDER / SCALE; x * SCALE < W - SMOOTH_BORDER; x++)
    {
        const int xFrom = std::max(SCALE * x, SMOOTH_BORDER);
        const int xTo = std::min(SCALE * x + SCALE, W - SMOOTH_BORDER);
        SmoothByDirection(X3Word::Direction(pWord[x]), c, o, nStep, s, xFrom, xTo, bCentreRow);
    }
}

// Blocks of source row y: interior blocks get the bilinear values at +-1/3 pixel, border blocks the source value.
TREVIX_CLONES_AVX2 void EnlargeRow(const CChannel16* pSrc, CChannel16* pDst, int y)
{
    const int w = static_cast<int>(pSrc->m_nWidth), h = static_cast<int>(pSrc->m_nHeight);
    const ptrdiff_t W = pDst->m_nWidth;
    uint16_t* o = pDst->GetBuffer(0, SCALE * y);
    const uint16_t* s = pSrc->GetBuffer(0, y);
    auto fill = [&](int x) {
        const uint16_t q = s[x];
        for (int j = 0; j < SCALE; j++)
            std::fill(o + j * W + SCALE * x, o + j * W + SCALE * x + SCALE, q);
    };
    if (y == 0 || y == h - 1 || w < 3)
    {
        for (int x = 0; x < w; x++)
            fill(x);
        return;
    }
    fill(0);
    const uint16_t* up = s - w;
    const uint16_t* down = s + w;
    for (int x = 1; x < w - 1; x++)
    {
        const int q = s[x], L = s[x - 1], R = s[x + 1], U = up[x], D = down[x];
        uint16_t* b = o + SCALE * x;
        b[0] = static_cast<uint16_t>((4 * q + 2 * L + 2 * U + up[x - 1]) / 9);
        b[1] = static_cast<uint16_t>((2 * q + U) / 3);
        b[2] = static_cast<uint16_t>((4 * q + 2 * R + 2 * U + up[x + 1]) / 9);
        b[W] = static_cast<uint16_t>((2 * q + L) / 3);
        b[W + 1] = static_cast<uint16_t>(q);
        b[W + 2] = static_cast<uint16_t>((2 * q + R) / 3);
        b[2 * W] = static_cast<uint16_t>((4 * q + 2 * L + 2 * D + down[x - 1]) / 9);
        b[2 * W + 1] = static_cast<uint16_t>((2 * q + D) / 3);
        b[2 * W + 2] = static_cast<uint16_t>((4 * q + 2 * R + 2 * D + down[x + 1]) / 9);
    }
    fill(w - 1);
}
} // namespace

uint16_t Median(uint16_t a, uint16_t b, uint16_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

bool CX3Enlarge::FracalX3Enlarge(CChannel16* pSrc, CChannel16* pDst)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr || pDst == pSrc ||
        !X3SizeAccepted(pSrc->m_nWidth, pSrc->m_nHeight) || m_chDirMap.m_pBits == nullptr ||
        m_chDirMap.m_nWidth != pSrc->m_nWidth || m_chDirMap.m_nHeight != pSrc->m_nHeight)
        return false;
    if (!pDst->Create(SCALE * pSrc->m_nWidth, SCALE * pSrc->m_nHeight))
        return false;
    try
    {
        CChannel16 copy;
        if (!InterpolateChannel(pSrc, pDst) || !copy.DuplicateFrom(pDst))
            return false;
        AntiAliasByDir(pSrc, &copy, pDst);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CX3Enlarge::InterpolateChannel(CChannel16* pSrc, CChannel16* pDst)
{
    SimpleEnlarge3X(pSrc, pDst);
    if (m_Param.m_bPeakPixel != 0)
        PredictLocalPeak(pSrc, pDst);
    return CoarseInterpolate(pSrc, pDst);
}

void CX3Enlarge::SmoothIntoComponent(const CChannel16* pBig, CHalvicImage16* pDst, int nComponent)
{
    const int W = static_cast<int>(pBig->m_nWidth), H = static_cast<int>(pBig->m_nHeight);
    const bool bSmooth = W > 2 * SMOOTH_BORDER && H > 2 * SMOOTH_BORDER;
    RunPointRows(W, H, [&](int nFrom, int nTo) {
        for (int Y = nFrom; Y < nTo; Y++)
        {
            const uint16_t* c = pBig->GetBuffer(0, Y);
            uint16_t* o = reinterpret_cast<uint16_t*>(pDst->GetBuffer(0, Y)) + nComponent;
            const bool bRow = bSmooth && Y >= SMOOTH_BORDER && Y < H - SMOOTH_BORDER;
            // The border the smoothing leaves alone is copied as the interpolation left it.
            for (int X = 0; X < W; X++)
                if (!bRow || X < SMOOTH_BORDER || X >= W - SMOOTH_BORDER)
                    o[COMPONENTS * X] = c[X];
            if (bRow)
                SmoothRow(c, o, COMPONENTS, W, m_chDirMap.GetBuffer(0, Y / SCALE), W, Y);
        }
        return true;
    });
}

void CX3Enlarge::SimpleEnlarge3X(const CChannel16* pSrc, CChannel16* pDst)
{
    RunPointRows(static_cast<int>(pDst->m_nWidth) * SCALE, static_cast<int>(pSrc->m_nHeight), [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
            EnlargeRow(pSrc, pDst, y);
        return true;
    });
}

void CX3Enlarge::PredictLocalPeak(const CChannel16* pSrc, CChannel16* pDst)
{
    const int w = static_cast<int>(pSrc->m_nWidth), h = static_cast<int>(pSrc->m_nHeight);
    for (int y = PEAK_REACH; y < h - PEAK_REACH; y++)
        for (int x = PEAK_REACH; x < w - PEAK_REACH; x++)
        {
            const int c = X3Word::Strength(m_chDirMap.Get(x, y));
            if (c == 0)
                continue;
            const int q = pSrc->Get(x, y);
            int nSum = -q;
            for (int j = -PEAK_REACH; j <= PEAK_REACH; j++)
                for (int i = -PEAK_REACH; i <= PEAK_REACH; i++)
                    nSum += pSrc->Get(x + i, y + j);
            const int m = nSum / PEAK_NEIGHBOURS;
            const int b = q + 2 * (q - m);
            const int v = (b * c + q * (PERCENT - c)) / PERCENT;
            pDst->Set(SCALE * x + 1, SCALE * y + 1, static_cast<uint16_t>(std::clamp(v, 0, 65535)));
        }
}

void CX3Enlarge::AntiAliasByDir(const CChannel16* /*pSrc*/, const CChannel16* pCopy, CChannel16* pDst)
{
    const int W = static_cast<int>(pDst->m_nWidth), H = static_cast<int>(pDst->m_nHeight);
    if (W <= 2 * SMOOTH_BORDER || H <= 2 * SMOOTH_BORDER)
        return;
    const ptrdiff_t s = W;
    RunPointRows(W, H - 2 * SMOOTH_BORDER, [&](int nFrom, int nTo) {
        for (int Y = nFrom + SMOOTH_BORDER; Y < nTo + SMOOTH_BORDER; Y++)
            SmoothRow(pCopy->GetBuffer(0, Y), pDst->GetBuffer(0, Y), 1, s, m_chDirMap.GetBuffer(0, Y / SCALE), W, Y);
        return true;
    });
}
