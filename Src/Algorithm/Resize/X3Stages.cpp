// Finishing stages of the three-times enlargement on the whole enlarged image: peak blocks softened toward a 3 x 3
// blur, thin lines shrunk by the source's centre map, and the iterative deblurring. The peak and thin-line passes read
// a copy and write disjoint block rows, so they run as row strips on the pool (one strip inside a helper's strip).
#include "Src/Algorithm/Resize/X3Enlarge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/Detail/IterAntiBlur.h"

namespace
{
constexpr int SCALE = 3;
constexpr int COLOUR_COMPONENTS = 3; // B, G, R
constexpr int COMPONENTS = 4;

// Peak blocks: strengths run 0..15, and the blur is the 3 x 3 pattern 1 2 1 / 2 4 2 / 1 2 1 over 16.
constexpr int MAX_STRENGTH = 15;
constexpr int BLUR_DIVISOR = 16;

// Thin lines: the weight table T[i] = 200 (i / 256)^1.5 for the distance i = 2 |v - 128| of a centre-map value from
// the balance, and the weight of the pixel itself, 256 - i.
constexpr int LINE_TABLE_SIZE = 257;
constexpr double LINE_WEIGHT_MAX = 200.0;
constexpr double LINE_WEIGHT_POWER = 1.5;
constexpr int BALANCE = 128;
constexpr int PIXEL_WEIGHT = 256;

// Centre map: a 9 x 9 window (reach 4), blurred with a radius of one pixel.
constexpr int CENTRE_REACH = 4;
constexpr int CENTRE_WINDOW = (2 * CENTRE_REACH + 1) * (2 * CENTRE_REACH + 1);
constexpr int CENTRE_FULL = 255;
constexpr double CENTRE_BLUR_RADIUS = 1.0;

// Deblurring: the blur an enlarged block carries, as a 5 x 5 kernel summing to 65, undone by a third of an
// iteration per 10 of strength, each pixel held in its local range as computed (limit mode 2).
constexpr int DEBLUR_SIDE = 5;
constexpr int DEBLUR_ANCHOR = 2;
constexpr int DEBLUR_DIVISOR = 65;
constexpr int32_t DEBLUR_KERNEL[DEBLUR_SIDE * DEBLUR_SIDE] = {0, 1, 2, 1, 0, 1, 4, 6, 4, 1, 2, 6, 9, 6, 2,
                                                              1, 4, 6, 4, 1, 0, 1, 2, 1, 0};
constexpr int DEBLUR_STRENGTH_PER_ITERATION = 30;
constexpr int DEBLUR_LIMIT_MODE = 2;

// One colour component of the pixel at (x, y) of an image, as a plane sample.
inline uint16_t& Sample(CHalvicImage16* pImage, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(pImage->GetBuffer(x, y))[c];
}

// The nine pixels of the peak block of source pixel (x, y): blended toward the 3 x 3 blur of the copy by c / 15.
void SoftenPeakBlock(const CHalvicImage16& copy, CHalvicImage16* pDst, int x, int y, int c)
{
    const int cx = SCALE * x + 1, cy = SCALE * y + 1;
    const int s = static_cast<int>(copy.m_nWidth) * COMPONENTS;
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++)
        {
            if (i == 0 && j == 0)
                continue; // the blur of the centre is the centre itself
            const uint16_t* a = reinterpret_cast<const uint16_t*>(copy.GetBuffer(cx + i, cy + j));
            uint16_t* out = reinterpret_cast<uint16_t*>(pDst->GetBuffer(cx + i, cy + j));
            for (int k = 0; k < COLOUR_COMPONENTS; k++)
            {
                const uint16_t* p = a + k;
                const int nBlur = (p[-s - COMPONENTS] + p[-s + COMPONENTS] + p[s - COMPONENTS] + p[s + COMPONENTS] +
                                   2 * (p[-s] + p[-COMPONENTS] + p[COMPONENTS] + p[s]) + 4 * p[0]) /
                                  BLUR_DIVISOR;
                out[k] = static_cast<uint16_t>((p[0] * (MAX_STRENGTH - c) + nBlur * c) / MAX_STRENGTH);
            }
        }
}

// The thin-line weights, rebuilt on every call (257 values).
void FillLineTable(int rgTable[LINE_TABLE_SIZE])
{
    for (int i = 0; i < LINE_TABLE_SIZE; i++)
        rgTable[i] = static_cast<int>(LINE_WEIGHT_MAX * std::pow(i / 256.0, LINE_WEIGHT_POWER));
}

// The centre-map value of the 9 x 9 window around (x, y) of the grey plane.
uint8_t CentreValue(const CChannel8& grey, int x, int y)
{
    int nSum = 0, nHi = 0, nLo = 255;
    for (int j = -CENTRE_REACH; j <= CENTRE_REACH; j++)
    {
        const uint8_t* row = grey.GetBuffer(x - CENTRE_REACH, y + j);
        for (int i = 0; i < 2 * CENTRE_REACH + 1; i++)
        {
            nSum += row[i];
            nHi = std::max<int>(nHi, row[i]);
            nLo = std::min<int>(nLo, row[i]);
        }
    }
    if (nLo == nHi)
        return BALANCE;
    const int nMean = nSum / CENTRE_WINDOW;
    const int t = ((nHi + nLo) / 2 + nMean) / 2;
    int nBelow = 0, nAbove = 0;
    for (int j = -CENTRE_REACH; j <= CENTRE_REACH; j++)
    {
        const uint8_t* row = grey.GetBuffer(x - CENTRE_REACH, y + j);
        for (int i = 0; i < 2 * CENTRE_REACH + 1; i++)
        {
            nBelow += row[i] < t ? 1 : 0;
            nAbove += row[i] > t ? 1 : 0;
        }
    }
    return static_cast<uint8_t>(((CENTRE_WINDOW - nAbove) * CENTRE_FULL / CENTRE_WINDOW +
                                 nBelow * CENTRE_FULL / CENTRE_WINDOW) /
                                2);
}
} // namespace

uint16_t GetMinAround(const uint16_t* p, int nStride)
{
    uint16_t v = 65535;
    for (const uint16_t q : {p[0], p[-1], p[1], p[-nStride], p[nStride]})
        v = std::min(v, q);
    return v;
}

uint16_t GetMaxAround(const uint16_t* p, int nStride)
{
    uint16_t v = 0;
    for (const uint16_t q : {p[0], p[-1], p[1], p[-nStride], p[nStride]})
        v = std::max(v, q);
    return v;
}

bool BuildCenterMap(CChannel8* pGray, CChannel8* pMap)
{
    const int w = static_cast<int>(pGray->m_nWidth), h = static_cast<int>(pGray->m_nHeight);
    if (!pMap->Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    std::memset(pMap->m_pBits, BALANCE, static_cast<size_t>(w) * h);
    if (w > 2 * CENTRE_REACH && h > 2 * CENTRE_REACH)
        RunPointRows(w * CENTRE_WINDOW, h - 2 * CENTRE_REACH, [&](int nFrom, int nTo) {
            for (int y = nFrom + CENTRE_REACH; y < nTo + CENTRE_REACH; y++)
                for (int x = CENTRE_REACH; x < w - CENTRE_REACH; x++)
                    pMap->Set(x, y, CentreValue(*pGray, x, y));
            return true;
        });
    CGaussBlur blur;
    if (!blur.GaussBlurMask(pMap, pGray, CENTRE_BLUR_RADIUS) || pGray->m_nWidth != pMap->m_nWidth ||
        pGray->m_nHeight != pMap->m_nHeight)
        return false;
    std::memcpy(pMap->m_pBits, pGray->m_pBits, static_cast<size_t>(w) * h);
    return true;
}

bool CX3Enlarge::ProcessPeakPixel(CHalvicImage16* pDst)
{
    const int w = static_cast<int>(m_chDirMap.m_nWidth), h = static_cast<int>(m_chDirMap.m_nHeight);
    if (pDst == nullptr || pDst->m_nWidth != static_cast<uint32_t>(SCALE * w) ||
        pDst->m_nHeight != static_cast<uint32_t>(SCALE * h))
        return false;
    CHalvicImage16 copy;
    if (!copy.DuplicateFrom(pDst))
        return false;
    if (w < 3 || h < 3)
        return true;
    return RunPointRows(SCALE * SCALE * w, h - 2, [&](int nFrom, int nTo) {
        for (int y = nFrom + 1; y < nTo + 1; y++)
            for (int x = 1; x < w - 1; x++)
            {
                const int c = X3Word::Strength(m_chDirMap.Get(x, y));
                if (c != 0)
                    SoftenPeakBlock(copy, pDst, x, y, c);
            }
        return true;
    });
}

bool CX3Enlarge::ShrinkLine(const CHalvicImage16* pSrc, CHalvicImage16* pDst)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr || pDst->m_nWidth != SCALE * pSrc->m_nWidth ||
        pDst->m_nHeight != SCALE * pSrc->m_nHeight)
        return false;
    CChannel8 map;
    {
        CChannel8 grey;
        if (!pSrc->BuildGrayChannel(&grey) || !BuildCenterMap(&grey, &map))
            return false;
    }
    return ShrinkLineWithMap(map, pDst);
}

bool CX3Enlarge::ShrinkLineWithMap(const CChannel8& map, CHalvicImage16* pDst)
{
    const int w = static_cast<int>(map.m_nWidth), h = static_cast<int>(map.m_nHeight);
    if (pDst == nullptr || pDst->m_nWidth != static_cast<uint32_t>(SCALE * w) ||
        pDst->m_nHeight != static_cast<uint32_t>(SCALE * h))
        return false;
    int T[LINE_TABLE_SIZE];
    FillLineTable(T);
    if (w < 3 || h < 3)
        return true;
    const int W = SCALE * w;
    for (int k = 0; k < COLOUR_COMPONENTS; k++)
    {
        CChannel16 P;
        if (!P.DuplicateFrom(pDst, k))
            return false;
        RunPointRows(SCALE * W, h - 2, [&](int nFrom, int nTo) {
            for (int y = nFrom + 1; y < nTo + 1; y++)
                for (int x = 1; x < w - 1; x++)
                {
                    const int v = map.Get(x, y);
                    const int d = 2 * std::abs(v - BALANCE);
                    if (d == 0)
                        continue; // all the weight on the pixel itself
                    const int wC = PIXEL_WEIGHT - d;
                    const int wMin = v > BALANCE ? T[d] : 0;
                    const int wMax = v > BALANCE ? 0 : T[d];
                    const int nDivisor = T[d] + PIXEL_WEIGHT - d;
                    for (int Y = SCALE * y; Y < SCALE * y + SCALE; Y++)
                        for (int X = SCALE * x; X < SCALE * x + SCALE; X++)
                        {
                            const uint16_t* p = P.GetBuffer(X, Y);
                            const int lo = GetMinAround(p, W), hi = GetMaxAround(p, W);
                            Sample(pDst, X, Y, k) =
                                static_cast<uint16_t>((lo * wMin + p[0] * wC + hi * wMax) / nDivisor);
                        }
                }
            return true;
        });
    }
    return true;
}

bool CX3Enlarge::IterActDeblur(CHalvicImage16* pDst)
{
    CHalvicImage16 copy;
    if (pDst == nullptr || !copy.DuplicateFrom(pDst))
        return false;
    CIterAntiBlur::_PARAM_ param;
    param.m_pMask = DEBLUR_KERNEL;
    param.m_nMaskWidth = DEBLUR_SIDE;
    param.m_nMaskHeight = DEBLUR_SIDE;
    param.m_nAnchorX = DEBLUR_ANCHOR;
    param.m_nAnchorY = DEBLUR_ANCHOR;
    param.m_nDivisor = DEBLUR_DIVISOR;
    param.m_nIterations = m_Param.m_nDeblur / DEBLUR_STRENGTH_PER_ITERATION;
    // One piece: the enlarger already runs inside a strip of the two-times enlarger.
    param.m_bTiled = 0;
    param.m_nLimitMode = DEBLUR_LIMIT_MODE;
    CIterAntiBlur deblur;
    deblur.m_pSrcImage = &copy;
    deblur.m_pDstImage = pDst;
    deblur.m_pParam = &param;
    return deblur.DoAlgorithm();
}
