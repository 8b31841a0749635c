// Colour keying, further operations the run does not call: the hue-turned green-screen alpha estimate, the 5 x 5
// similarity map and the alpha smoothing over it, and the 16-bit filling of empty pixels by blurring.
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <algorithm>
#include <new>

namespace
{
// ExpandColor: a pixel whose blurred coverage is at most this stays empty.
constexpr int BLUR_MIN_COVERAGE = 1024;

// RelatedAlphaEstimate: the hue of pure green, and the progress after each stage.
constexpr int GREEN_HUE = 21845;
constexpr int PROGRESS_CURVES = 10;
constexpr int PROGRESS_TURNED = 20;
constexpr int PROGRESS_ALPHA = 30;

// CreateBlurMap / NRAlphaOptimize: the window's reach and the similarity bound.
constexpr int MAP_REACH = 2;
// The side is 5, so a window has 25 pixels and its bits fit one 32-bit map entry. A reach of 3
// would need 49 bits.
constexpr int MAP_SIDE = 2 * MAP_REACH + 1;
constexpr double MAP_SIMILAR = 2.5;
// NRAlphaOptimize: up to this alpha the pixel takes the averaged colour.
constexpr int64_t AVERAGE_COLOUR_MAX_ALPHA = 40000;

// True also guarantees that both pixel buffers exist, so callers need no null test of their own
// before reading them.
bool SameSize(const CHalvicImage16* a, const CHalvicImage16* b)
{
    return a != nullptr && b != nullptr && a->m_pBits != nullptr && b->m_pBits != nullptr &&
           a->m_nWidth == b->m_nWidth && a->m_nHeight == b->m_nHeight;
}
} // namespace

int ExpandColor(CHalvicImage16* pImage, double dSigma)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr)
        return -1;
    CHalvicImage16 blurred;
    CGaussBlur blur;
    blur.SetProgressInfo(nullptr, 0, 0);
    // The blur goes to a separate image and nothing has been written to pImage yet, so a failure
    // leaves it as it was.
    if (!blur.GaussBlur(pImage, &blurred, dSigma))
        return -1;
    int nEmpty = 0;
    CPixel16* p = pImage->m_pBits;
    const CPixel16* q = blurred.m_pBits;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; i++)
    {
        if (p[i].a == 65535)
            continue;
        const int64_t a = q[i].a;
        // This test also keeps the divisor below above zero.
        if (a <= BLUR_MIN_COVERAGE)
        {
            p[i] = CPixel16(0, 0, 0, 0);
            nEmpty++;
            continue;
        }
        // Empty pixels are all zero, so colour / coverage is the mean colour of the pixels around.
        const auto spread = [a](uint16_t c)
        { return static_cast<uint16_t>(std::min<int64_t>(65535, int64_t(c) * 65535 / a)); };
        // A blurred red of 8192 at coverage 16384 becomes 8192 * 65535 / 16384 = 32767. The cap
        // keeps a component larger than the coverage from wrapping in 16 bits.
        p[i] = CPixel16(spread(q[i].r), spread(q[i].g), spread(q[i].b), 65535);
    }
    return nEmpty;
}

bool CChromakey::RelatedAlphaEstimate()
{
    CHalvicImage16* pDst = m_pDstImage;
    if (!m_pToneCurves || pDst == nullptr || pDst->m_pBits == nullptr)
        return false;
    const uint16_t* pCurveR = m_pToneCurves.get();
    const uint16_t* pCurveG = pCurveR + CHROMAKEY_TABLE_SIZE;
    const uint16_t* pCurveB = pCurveG + CHROMAKEY_TABLE_SIZE;
    const auto curved = [&](const CPixel16& px)
    { return CPixel16(pCurveR[px.r], pCurveG[px.g], pCurveB[px.b], px.a); };

    // The turn that brings the key colour's hue to pure green, and the key's response there.
    CPixel16 key = curved(m_keyColor);
    // The conversion works in place, so from here until HSLToRGB the r field holds the hue.
    CColorSpace::RGBToHSL(&key, 1);
    // The turn may be negative: a key hue of 30000 gives 21845 - 30000 = -8155.
    const int nTurn = GREEN_HUE - key.r;
    key.r = GREEN_HUE;
    CColorSpace::HSLToRGB(&key, 1);
    // The reference is taken after the same curves and turn that the pixels get below, so the two
    // responses are comparable.
    const double dReference = CacPixelResponse(key);

    // Allocated before the first write to the destination, so running out of memory leaves its
    // colours and alpha unchanged.
    if (!m_chAlpha.Create(pDst->m_nWidth, pDst->m_nHeight))
        return false;
    CPixel16* p = pDst->m_pBits;
    const int n = static_cast<int>(pDst->m_nTotalPixel);
    for (int i = 0; i < n; i++)
        p[i] = curved(p[i]);
    CColorSpace::RGBToHSL(p, n);
    SetProgress(PROGRESS_CURVES);
    // The mask wraps the hue round the circle. With a turn of -8155, hue 5000 becomes -3155, which
    // wraps to 62381.
    for (int i = 0; i < n; i++)
        p[i].r = static_cast<uint16_t>((p[i].r + nTurn) & 0xFFFF);
    CColorSpace::HSLToRGB(p, n);
    SetProgress(PROGRESS_TURNED);
    for (int i = 0; i < n; i++)
    {
        const double dResponse = CacPixelResponse(p[i]);
        uint16_t a;
        // Tested first, so a pixel with a negative response stays object even when the key has no
        // positive response. Otherwise, with a reference of 200, a response of 50 gives 65535 -
        // 16383 = 49152, and 200 or more gives 0.
        if (dResponse < 0)
            a = 65535;
        else if (dReference <= 0 || dResponse >= dReference)
            a = 0; // at or beyond the key's response (a grey key has none): backdrop
        else
            a = static_cast<uint16_t>(65535 - static_cast<int>(dResponse * 65535 / dReference));
        p[i].a = a;
        m_chAlpha.m_pBits[i] = a;
    }
    SetProgress(PROGRESS_ALPHA);
    return true;
}

std::unique_ptr<uint32_t[]> CChromakey::CreateBlurMap() const
{
    const CHalvicImage16* pSrc = m_pSrcImage;
    if (pSrc == nullptr || pSrc->m_pBits == nullptr)
        return nullptr;
    const int w = static_cast<int>(pSrc->m_nWidth);
    const int h = static_cast<int>(pSrc->m_nHeight);
    // The trailing parentheses zero the array, which is what gives the margin its 0 entries, as
    // the loops never write there.
    std::unique_ptr<uint32_t[]> pMap(new (std::nothrow) uint32_t[pSrc->m_nTotalPixel]());
    if (!pMap)
        return nullptr;
    // The bounds are signed, so an image narrower or lower than five pixels skips the loops
    // instead of wrapping round.
    for (int y = MAP_REACH; y < h - MAP_REACH; y++)
        for (int x = MAP_REACH; x < w - MAP_REACH; x++)
        {
            const CPixel16 centre = pSrc->GetPixel(x, y);
            uint32_t nBits = 0;
            // Bit k stands for column k % 5 and row k / 5 of the window: bit 7 is the pixel
            // directly above the centre, bit 12 the centre itself.
            for (int k = 0; k < MAP_SIDE * MAP_SIDE; k++)
                if (PixelDistance(pSrc->GetPixel(x + k % MAP_SIDE - MAP_REACH, y + k / MAP_SIDE - MAP_REACH), centre) <
                    MAP_SIMILAR)
                    nBits |= 1u << k;
            pMap[static_cast<size_t>(y) * w + x] = nBits;
        }
    return pMap;
}

bool CChromakey::NRAlphaOptimize(bool bColour, const uint32_t* pMap)
{
    CHalvicImage16* pDst = m_pDstImage;
    // The source is needed only for colour. The map carries no size, so the caller must pass one
    // entry per destination pixel, laid out row by row.
    if (pMap == nullptr || pDst == nullptr || pDst->m_pBits == nullptr || (bColour && !SameSize(m_pSrcImage, pDst)))
        return false;
    // Windows read this copy, so pixels already averaged do not feed into their neighbours.
    CHalvicImage16 before;
    if (!before.DuplicateFrom(pDst))
        return false;
    const int w = static_cast<int>(pDst->m_nWidth);
    const int h = static_cast<int>(pDst->m_nHeight);
    // Pixels in the two outer rows and columns keep their alpha and colour.
    for (int y = MAP_REACH; y < h - MAP_REACH; y++)
        for (int x = MAP_REACH; x < w - MAP_REACH; x++)
        {
            const uint32_t nBits = pMap[static_cast<size_t>(y) * w + x];
            const CPixel16 self = before.GetPixel(x, y);
            // Starting from the pixel itself keeps nCount above zero, and an entry of 0 returns
            // the pixel's own alpha. With the centre bit set it counts twice: own alpha 60000 and
            // one neighbour at 30000 give 150000 / 3 = 50000.
            int64_t r = self.r, g = self.g, b = self.b, a = self.a, nCount = 1;
            for (int k = 0; k < MAP_SIDE * MAP_SIDE; k++)
            {
                if ((nBits & (1u << k)) == 0)
                    continue;
                const CPixel16 px = before.GetPixel(x + k % MAP_SIDE - MAP_REACH, y + k / MAP_SIDE - MAP_REACH);
                r += px.r;
                g += px.g;
                b += px.b;
                a += px.a;
                nCount++;
            }
            CPixel16* pOut = pDst->GetBuffer(x, y);
            const int64_t nAlpha = std::clamp<int64_t>(a / nCount, 0, 65535);
            pOut->a = static_cast<uint16_t>(nAlpha);
            if (!bColour)
                continue;
            // The averaged alpha decides, not the previous one, and exactly 40000 still takes the
            // averaged colour.
            if (nAlpha <= AVERAGE_COLOUR_MAX_ALPHA)
            {
                pOut->r = static_cast<uint16_t>(r / nCount);
                pOut->g = static_cast<uint16_t>(g / nCount);
                pOut->b = static_cast<uint16_t>(b / nCount);
            }
            else
            {
                const CPixel16 src = m_pSrcImage->GetPixel(x, y);
                pOut->r = src.r;
                pOut->g = src.g;
                pOut->b = src.b;
            }
        }
    return true;
}
