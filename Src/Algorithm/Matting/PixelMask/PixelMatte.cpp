// Pixel matting: alpha from colour distances to reference colours (the linear compositing model I = aF + (1 - a)B
// measured in the matting's colour space), unmixing of the object colour, and the re-matte of a painted area.
#include "Src/Algorithm/Matting/PixelMask/PixelMatte.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Below this distance two colours count as one (guards the divisions of the estimates).
constexpr double SAME_COLOR = 1e-9;
// References closer than this give no alpha.
constexpr double MIN_REFERENCE_DISTANCE = 0.01;
// Stretch of the single-pair estimate around its middle.
constexpr double PAIR_STRETCH = 1.4;
// Ramp of the one-colour and colour-line estimates: 0 below RAMP_LOW, 1 from RAMP_HIGH.
constexpr double RAMP_LOW = 3.0;
constexpr double RAMP_HIGH = 12.0;
// A colour of a pick list is near a pixel below this distance.
constexpr double NEAR_LIMIT = 12.0;
constexpr double FAR_START = 10000.0;
// Below and above these alphas a pixel is not unmixed.
constexpr double UNMIX_LOW = 0.05;
constexpr double UNMIX_HIGH = 0.95;
// Work-image states kept in the alpha byte.
constexpr uint8_t STATE_UNPAINTED = 0;
constexpr uint8_t STATE_WANTED = 128;
constexpr uint8_t STATE_FOUND_NOW = 254;
constexpr uint8_t STATE_KNOWN = 255;
// ExtendColor: window reach and the fewest known pixels a mean is taken from.
constexpr int EXTEND_REACH = 3;
constexpr int EXTEND_MIN_KNOWN = 4;
constexpr uint32_t FULL16 = 65535;

double Ramp(double d)
{
    if (d < RAMP_LOW)
        return 0;
    if (d >= RAMP_HIGH)
        return 1;
    return (d - RAMP_LOW) / (RAMP_HIGH - RAMP_LOW);
}

uint16_t ClampComponent(double v)
{
    return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
}

CPixel8 ListColorTo8(const CPixel16& px)
{
    return CPixel8(g_sRGBTab[px.r], g_sRGBTab[px.g], g_sRGBTab[px.b], STATE_KNOWN);
}
} // namespace

void CPixelMatte::DesideType(CPixel16 pxFore, CPixel16 pxBack)
{
    m_pxFore = pxFore;
    m_pxBack = pxBack;
    m_dDistance = PixelDistance(pxFore, pxBack);
}

double CPixelMatte::EstimateAlpha(CPixel16 px, double& dLinearError) const
{
    const double D = m_dDistance;
    if (D < MIN_REFERENCE_DISTANCE)
        return 0;
    const double a = PixelDistance(px, m_pxBack);
    const double f = PixelDistance(px, m_pxFore);
    dLinearError = D / (a + f); // a + f >= D by the triangle inequality
    if (a < SAME_COLOR)
        return 0; // the background itself; the angle below would divide by 0
    const double c = (D * D + a * a - f * f) / (2 * D * a);
    const double v = c * (a * c) / D + (1 - c) * a / D;
    return std::clamp(0.5 + (v - 0.5) * PAIR_STRETCH, 0.0, 1.0);
}

double CPixelMatte::EstimateAlpha(CPixel16 px, CPixel16 pxColor, bool bBackground) const
{
    const double dRamp = Ramp(PixelDistance(px, pxColor));
    return bBackground ? dRamp : 1 - dRamp;
}

double CPixelMatte::EstimateAlpha_2Clr(CPixel16 px, CPixel16 px1, CPixel16 px2) const
{
    const double s = PixelDistance(px1, px2);
    const double b = PixelDistance(px, px1);
    const double c = PixelDistance(px, px2);
    if (b < 1 || c < 1)
        return 0;
    if (s < SAME_COLOR)
        return 1;
    // Rounding can push the cosine just past +-1, which would make the root below NaN.
    const double dCos = std::clamp((b * b + s * s - c * c) / (2 * b * s), -1.0, 1.0);
    return Ramp(b * std::sqrt(1 - dCos * dCos));
}

double CPixelMatte::GetLinearError(CPixel16 px, CPixel16 px1, CPixel16 px2) const
{
    const double dSum = PixelDistance(px, px1) + PixelDistance(px, px2);
    if (dSum < SAME_COLOR)
        return 1;
    return PixelDistance(px1, px2) / dSum;
}

int CPixelMatte::GetCloseColor(CPixel16 px, const CPixel16* pList, int nCount) const
{
    int nBest = -1;
    double dBest = FAR_START;
    for (int i = 0; pList != nullptr && i < nCount; i++)
    {
        const double d = PixelDistance(px, pList[i]);
        if (d < dBest && d < NEAR_LIMIT)
        {
            dBest = d;
            nBest = i;
        }
    }
    return nBest;
}

CPixel16 CPixelMatte::CountReversePixel(CPixel16 px, double dAlpha) const
{
    const uint16_t nAlpha = ClampComponent(dAlpha * 65535.0);
    if (!(dAlpha >= UNMIX_LOW)) // also NaN
        return CPixel16(px.r, px.g, px.b, nAlpha);
    if (dAlpha > UNMIX_HIGH)
        return px;
    const double P[3] = {static_cast<double>(px.r), static_cast<double>(px.g), static_cast<double>(px.b)};
    const double B[3] = {static_cast<double>(m_pxBack.r), static_cast<double>(m_pxBack.g),
                         static_cast<double>(m_pxBack.b)};
    double F[3], d[3];
    for (int i = 0; i < 3; i++)
    {
        F[i] = B[i] + (P[i] - B[i]) / dAlpha;
        d[i] = F[i] - P[i];
    }
    const double dNum = (d[0] - d[1]) * (d[0] - d[1]) + (d[0] - d[2]) * (d[0] - d[2]) + (d[1] - d[2]) * (d[1] - d[2]);
    const double dDen =
        -((P[0] - P[1]) * (d[0] - d[1]) + (P[0] - P[2]) * (d[0] - d[2]) + (P[1] - P[2]) * (d[1] - d[2]));
    // A shift without saturation component (the same in r, g and b), or one that does not change the saturation
    // along the line, has no least saturated point: take the unmixed colour itself.
    const double h = std::fabs(dDen) < SAME_COLOR ? 1.0 : dNum / dDen;
    if (h < 0)
        return CPixel16(px.r, px.g, px.b, nAlpha);
    const double dMix = std::min(h, 1.0);
    return CPixel16(ClampComponent(F[0] * dMix + P[0] * (1 - dMix)), ClampComponent(F[1] * dMix + P[1] * (1 - dMix)),
                    ClampComponent(F[2] * dMix + P[2] * (1 - dMix)), nAlpha);
}

bool CPixelMatte::ExtendColor(CHalvicImage8* pImage)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return false;
    const int nWidth = static_cast<int>(pImage->m_nWidth);
    const int nHeight = static_cast<int>(pImage->m_nHeight);
    for (;;)
    {
        bool bLeft = false, bFound = false;
        for (int y = 0; y < nHeight; y++)
            for (int x = 0; x < nWidth; x++)
            {
                CPixel8* p = pImage->GetBuffer(x, y);
                if (p->a != STATE_WANTED)
                    continue;
                uint32_t nKnown = 0, nR = 0, nG = 0, nB = 0;
                for (int yy = std::max(0, y - EXTEND_REACH); yy <= std::min(nHeight - 1, y + EXTEND_REACH); yy++)
                    for (int xx = std::max(0, x - EXTEND_REACH); xx <= std::min(nWidth - 1, x + EXTEND_REACH); xx++)
                    {
                        const CPixel8* q = pImage->GetBuffer(xx, yy);
                        if (q->a == STATE_KNOWN)
                        {
                            nKnown++;
                            nR += q->r;
                            nG += q->g;
                            nB += q->b;
                        }
                    }
                if (nKnown >= EXTEND_MIN_KNOWN)
                {
                    *p = CPixel8(static_cast<uint8_t>(nR / nKnown), static_cast<uint8_t>(nG / nKnown),
                                 static_cast<uint8_t>(nB / nKnown), STATE_FOUND_NOW);
                    bFound = true;
                }
                else
                    bLeft = true;
            }
        for (uint32_t i = 0; i < pImage->m_nTotalPixel; i++)
            if (pImage->m_pBits[i].a == STATE_FOUND_NOW)
                pImage->m_pBits[i].a = STATE_KNOWN;
        if (!bLeft)
            return true;
        if (!bFound)
            return false;
    }
}

void CPixelMatte::FillWithColor(CHalvicImage8* pImage, const CPixel16* pList, int nCount)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || pList == nullptr || nCount <= 0)
        return;
    uint64_t nR = 0, nG = 0, nB = 0;
    for (int i = 0; i < nCount; i++)
    {
        nR += pList[i].r;
        nG += pList[i].g;
        nB += pList[i].b;
    }
    const CPixel8 pxMean(g_sRGBTab[nR / nCount], g_sRGBTab[nG / nCount], g_sRGBTab[nB / nCount], STATE_KNOWN);
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; i++)
        if (pImage->m_pBits[i].a == STATE_WANTED)
            pImage->m_pBits[i] = pxMean;
}

bool CPixelMatte::MatteSelect(const CHalvicImage16* pImage, const CChannel8* pMask, const CPixel16* pForeList,
                              int nForeCount, const CPixel16* pBackList, int nBackCount, CHalvicImage16* pOutput,
                              const CHalvicImage16* pPrevious)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || pMask == nullptr || pMask->m_pBits == nullptr ||
        pOutput == nullptr || pOutput->m_pBits == nullptr || pPrevious == nullptr || pPrevious->m_pBits == nullptr ||
        pForeList == nullptr || nForeCount <= 0 || pBackList == nullptr || nBackCount <= 0)
        return false;
    const uint32_t nWidth = pImage->m_nWidth, nHeight = pImage->m_nHeight;
    for (uint32_t w : {pMask->m_nWidth, pOutput->m_nWidth, pPrevious->m_nWidth})
        if (w != nWidth)
            return false;
    for (uint32_t h : {pMask->m_nHeight, pOutput->m_nHeight, pPrevious->m_nHeight})
        if (h != nHeight)
            return false;

    const CRectI rc = CChannelOP::GetMaskBoundary(pMask);
    if (rc.width <= 0 || rc.height <= 0)
        return false;
    CHalvicImage8 imgFore, imgBack;
    if (!imgFore.Create(rc.width, rc.height) || !imgBack.Create(rc.width, rc.height))
        return false;
    std::memset(static_cast<void*>(imgFore.m_pBits), 0, imgFore.m_nbyteSize);
    std::memset(static_cast<void*>(imgBack.m_pBits), 0, imgBack.m_nbyteSize);

    // First pass: painted pixels near colours of only one list take that colour; the others are to be found.
    int nForeKnown = 0, nBackKnown = 0;
    for (int y = 0; y < rc.height; y++)
        for (int x = 0; x < rc.width; x++)
        {
            if (pMask->Get(rc.x + x, rc.y + y) == 0)
                continue;
            const CPixel16 px = pImage->GetPixel(rc.x + x, rc.y + y);
            const int nFore = GetCloseColor(px, pForeList, nForeCount);
            const int nBack = GetCloseColor(px, pBackList, nBackCount);
            CPixel8* pF = imgFore.GetBuffer(x, y);
            CPixel8* pB = imgBack.GetBuffer(x, y);
            pF->a = STATE_WANTED;
            pB->a = STATE_WANTED;
            if (nFore >= 0 && nBack < 0)
            {
                *pF = ListColorTo8(pForeList[nFore]);
                nForeKnown++;
            }
            else if (nBack >= 0 && nFore < 0)
            {
                *pB = ListColorTo8(pBackList[nBack]);
                nBackKnown++;
            }
        }
    if (nForeKnown > 0)
    {
        if (!ExtendColor(&imgFore))
            return false;
    }
    else
        FillWithColor(&imgFore, pForeList, nForeCount);
    if (nBackKnown > 0)
    {
        if (!ExtendColor(&imgBack))
            return false;
    }
    else
        FillWithColor(&imgBack, pBackList, nBackCount);

    // Second pass: alpha from the pixel's projection on the line from the background to the foreground estimate.
    for (int y = 0; y < rc.height; y++)
        for (int x = 0; x < rc.width; x++)
        {
            const uint32_t m = pMask->Get(rc.x + x, rc.y + y);
            if (m == 0)
                continue;
            const CPixel16 px = pImage->GetPixel(rc.x + x, rc.y + y);
            // Encoded channel by channel like the list colours of the work images (and decoded back through
            // g_sRGB below): with a change of primaries on the photo alone, a saturated pixel equal to a picked
            // colour would sit off the line between the estimates and get a wrong alpha.
            const CPixel8 p8(g_sRGBTab[px.r], g_sRGBTab[px.g], g_sRGBTab[px.b], STATE_KNOWN);
            const CPixel8 f8 = imgFore.GetPixel(x, y);
            const CPixel8 b8 = imgBack.GetPixel(x, y);
            const double D = PixelDistance8(b8, f8);
            const double dF = PixelDistance8(p8, f8);
            const double dB = PixelDistance8(p8, b8);
            uint32_t a = 0;
            if (D > 0)
            {
                const double t = (dB * dB + D * D - dF * dF) / (2 * D * D);
                a = ClampComponent((0.5 + (t - 0.5) * 2) * 65535.0);
            }
            const CPixel16 pxPrev = pPrevious->GetPixel(rc.x + x, rc.y + y);
            CPixel16* pOut = pOutput->GetBuffer(rc.x + x, rc.y + y);
            pOut->a = static_cast<uint16_t>((pxPrev.a * (255 - m) + a * m) / 255);
            const uint32_t q = a / 257;
            const uint32_t rgP[3] = {px.r, px.g, px.b};
            const uint32_t rgF[3] = {g_sRGB[f8.r], g_sRGB[f8.g], g_sRGB[f8.b]};
            uint16_t rgOut[3];
            for (int c = 0; c < 3; c++)
            {
                const uint32_t c1 = (rgP[c] * a + rgF[c] * (FULL16 - a)) / FULL16;
                const uint32_t c2 = (rgP[c] * q + c1 * (255 - q)) / 255;
                rgOut[c] = static_cast<uint16_t>((rgP[c] * (255 - m) + c2 * m) / 255);
            }
            pOut->r = rgOut[0];
            pOut->g = rgOut[1];
            pOut->b = rgOut[2];
        }
    return true;
}
