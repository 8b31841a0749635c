// In/out matting, object colours: after the coarse alpha, each unknown pixel's colour becomes a mix of the photo's
// colour, the colour unmixed from its background estimate and its object estimate, weighted by the alpha eroded by
// one pixel; object pixels take the photo's pixel.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

#include <algorithm>
#include <vector>

namespace
{
// Below this alpha the observed colour is taken as it is (background side) ...
constexpr double REVERSE_LOW = 0.05;
// ... and above this one as well (object side).
constexpr double REVERSE_HIGH = 0.95;
// The unmixing divides by the alpha held at least at this value, so thin coverage does not blow up the noise.
constexpr double REVERSE_MIN_ALPHA = 0.3;

// Eroded alpha above this value mixes in the unmixed colour; it is also the weight of the photo's own colour.
constexpr int EDGE_SPLIT = 64;

uint16_t Clamp16(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}
} // namespace

CPixel16 CInOutMatting::ReverseCountColor(CPixel16 B, CPixel16 I, double a)
{
    if (a > REVERSE_HIGH)
        return I;
    const uint16_t nAlpha = Clamp16(a * 65535.0);
    if (a < REVERSE_LOW)
        return CPixel16(I.r, I.g, I.b, nAlpha);
    const double t = std::max(a, REVERSE_MIN_ALPHA);
    // The compositing equation I = t F' + (1 - t) B solved for F'.
    const double fr = B.r + (I.r - double(B.r)) / t;
    const double fg = B.g + (I.g - double(B.g)) / t;
    const double fb = B.b + (I.b - double(B.b)) / t;
    const double dr = fr - I.r;
    const double dg = fg - I.g;
    const double db = fb - I.b;
    const double N = 2 * (dr * dr + dg * dg + db * db - dr * dg - dr * db - dg * db);
    const double D = (I.g * dr + I.r * dg + I.g * db + I.b * dg + I.r * db + I.b * dr) -
                     2 * (I.r * dr + I.g * dg + I.b * db);
    // N = D = 0: the unmixed colour equals the observed one, or the correction is grey; the observed colour is the
    // answer either way.
    if (N == 0 && D == 0)
        return CPixel16(I.r, I.g, I.b, nAlpha);
    double lambda;
    if (D == 0)
        lambda = 2; // N > 0: beyond the unmixed colour
    else
        lambda = N / D;
    if (lambda < 0)
        return CPixel16(I.r, I.g, I.b, nAlpha);
    if (lambda > 1)
        return CPixel16(Clamp16(fr), Clamp16(fg), Clamp16(fb), nAlpha);
    return CPixel16(Clamp16(lambda * fr + (1 - lambda) * I.r), Clamp16(lambda * fg + (1 - lambda) * I.g),
                    Clamp16(lambda * fb + (1 - lambda) * I.b), nAlpha);
}

CPixel16 CInOutMatting::ReverseCountColor(CPixel8 B8, CPixel16 I, double a)
{
    return ReverseCountColor(CPixel16(g_sRGB[B8.r], g_sRGB[B8.g], g_sRGB[B8.b], 0), I, a);
}

bool CInOutMatting::CaculateForeColor()
{
    const uint32_t w = m_pDstImage->m_nWidth;
    const uint32_t h = m_pDstImage->m_nHeight;
    CChannel8 chPlane;
    if (!chPlane.Create(w, h))
        return false;
    const CPixel16* pDst0 = m_pDstImage->m_pBits;
    for (uint32_t i = 0; i < m_pDstImage->m_nTotalPixel; i++)
        chPlane.m_pBits[i] = static_cast<uint8_t>(pDst0[i].a >> 8);
    CChannel8 chEroded;
    CChannelOP op;
    if (!op.Shrink(&chPlane, &chEroded, /*r=*/1, /*bFreeIfEmpty=*/true))
        return false;
    if (chEroded.m_pBits == nullptr)
        return true; // nothing survives the erosion: the colours stay as they are

    const bool bReduced = m_param.bNoRefine != 0;
    std::vector<CPixel16> rgFore(w);
    for (uint32_t y = 0; y < h; y++)
    {
        const size_t nRow = static_cast<size_t>(y) * w;
        const uint8_t* pStatus = m_chStatus.m_pBits + nRow;
        const uint8_t* pE = chEroded.m_pBits + nRow;
        const CPixel8* pBack = m_imgBack.m_pBits + nRow;
        const CPixel16* pSrc = m_pSrcImage->GetBuffer(0, y);
        CPixel16* pDst = m_pDstImage->GetBuffer(0, y);
        CColorSpace::PixelFromSRGB8(rgFore.data(), m_imgFore.m_pBits + nRow, static_cast<int>(w));
        for (uint32_t x = 0; x < w; x++)
        {
            if (pStatus[x] == INOUT_STATUS_FORE)
            {
                pDst[x] = pSrc[x];
                continue;
            }
            if (pStatus[x] != INOUT_STATUS_UNKNOWN)
                continue;
            const int e = pE[x];
            const CPixel16 F = rgFore[x];
            const CPixel16 S = pSrc[x];
            CPixel16& d = pDst[x];
            if (e > EDGE_SPLIT)
            {
                const CPixel16 C = ReverseCountColor(pBack[x], S, e / 255.0);
                if (bReduced)
                {
                    d.r = static_cast<uint16_t>((int64_t(C.r) * e + int64_t(F.r) * (255 - e)) / 255);
                    d.g = static_cast<uint16_t>((int64_t(C.g) * e + int64_t(F.g) * (255 - e)) / 255);
                    d.b = static_cast<uint16_t>((int64_t(C.b) * e + int64_t(F.b) * (255 - e)) / 255);
                }
                else
                {
                    constexpr int SUM = EDGE_SPLIT + 255;
                    d.r = static_cast<uint16_t>((int64_t(S.r) * EDGE_SPLIT + int64_t(C.r) * e + int64_t(F.r) * (255 - e)) / SUM);
                    d.g = static_cast<uint16_t>((int64_t(S.g) * EDGE_SPLIT + int64_t(C.g) * e + int64_t(F.g) * (255 - e)) / SUM);
                    d.b = static_cast<uint16_t>((int64_t(S.b) * EDGE_SPLIT + int64_t(C.b) * e + int64_t(F.b) * (255 - e)) / SUM);
                }
            }
            else if (bReduced)
            {
                d.r = F.r;
                d.g = F.g;
                d.b = F.b;
            }
            else
            {
                d.r = static_cast<uint16_t>((int64_t(S.r) * e + int64_t(F.r) * (255 - e)) / 255);
                d.g = static_cast<uint16_t>((int64_t(S.g) * e + int64_t(F.g) * (255 - e)) / 255);
                d.b = static_cast<uint16_t>((int64_t(S.b) * e + int64_t(F.b) * (255 - e)) / 255);
            }
        }
    }
    return true;
}
