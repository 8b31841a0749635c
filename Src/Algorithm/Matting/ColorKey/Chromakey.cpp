// Colour-key matting. The per-pixel work runs in three strip rounds over whole-image planes: the alpha estimate (with
// per-row histograms), Process and RefineBorder. RefineBorder reads the alpha of rows around its own, so it runs as a
// round of its own after every strip's Process: each window then reads finished alpha whatever the strip split or
// the number of helpers.
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"
#include "Src/Algorithm/Matting/PixelMask/PixelMatte.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Src/Algorithm/Framework/SchemeStepTable.h"

namespace
{
// Bounds of the grey test: the summed distance of r, g, b from the grey level below which a colour cannot be keyed.
constexpr int BAD_COLOR_BOUND = 1000;
constexpr int BAD_COLOR_BOUND_WIDE = 8000;

// The Gaussian base of the image algorithms (not e).
constexpr double GAUSS_BASE = 2.7188282;
// The hue circle is 65535 long: hue 65535 and hue 0 are the same.
constexpr int HUE_CIRCLE = 65535;
constexpr uint32_t ALPHA_MAX = 65535;

// The estimate's stretch: the lowest tenth of the pixels goes to 0, at most from this level; from the top level on
// everything is opaque.
constexpr int STRETCH_LOW_DIVISOR = 10;
constexpr uint32_t STRETCH_LOW_MAX = 63000;
constexpr uint32_t STRETCH_TOP = 65500;
// The stretch's low end climbs from the key colour's level through the levels holding at least a this-many-th of the
// fullest level at or below it: the grain of the screen around the key colour. It stops before a level that holds at
// most this many times the sparsest level above it (below the object's): there the screen's tail has come down to the
// half-transparent band.
constexpr uint64_t KEY_GRAIN_SHARE = 100;
constexpr uint64_t KEY_BAND_FACTOR = 2;
// Process: an estimate at or below this is backdrop (all components 0).
constexpr uint32_t PROCESS_BACKDROP = 256;

// Cast removal: c = strength / 3 percent; the roll-off of the tone line into the identity when it darkens or
// brightens a component.
constexpr int REFLECTION_DIVISOR = 3;
constexpr double ROLLOFF_DARKEN = 3000;
constexpr double ROLLOFF_BRIGHTEN = 40000;

// RefineBorder on the 8-bit scale of alpha: pixels above REFINE_MIN are refined, window pixels below REFINE_BACK
// are backdrop samples, above REFINE_OBJECT object samples.
constexpr int REFINE_MIN = 16;
constexpr int REFINE_BACK = 64;
constexpr int REFINE_OBJECT = 200;
// A block whose shorter side plus the radius exceeds this seeds the backdrop sum with the key colour.
constexpr int REFINE_SEED_SIDE = 2000;

// The Laplacian refinement re-solves alpha whose high byte lies in this band, in this many sweeps.
constexpr int BAND_LOW = 16;
constexpr int BAND_HIGH = 240;
constexpr int LAPLACIAN_SWEEPS = 5;
constexpr uint8_t MASK_FIXED = 255;
constexpr uint8_t MASK_SOLVE = 0;

// Fallback: distances are taken in steps of 256; the threshold is the RMS of the first bins; the inside mask keeps
// colourless pixels out only up to this distance; the mask blurs scale with the photo's shorter side.
constexpr int FALLBACK_BINS = 256;
constexpr int FALLBACK_NEAR_BINS = 32;
constexpr int FALLBACK_NEAR_KEY = 128;
constexpr double FALLBACK_RADIUS_DIVISOR = 200.0;
constexpr int MASK_HALF = 128;
constexpr int INSIDE_KEEP = 250;
constexpr uint8_t INOUT_MODE_MATTING = 2;
constexpr uint32_t FALLBACK_REFINE_PASSES = 32;

// Progress: the estimate, the strips, the feathering and the Laplacian refinement.
constexpr int PROGRESS_ESTIMATE_END = 20;
constexpr int PROGRESS_PROCESS_END = 50;
constexpr int PROGRESS_STRIPS_END = 80;
constexpr int PROGRESS_FEATHER_END = 90;
constexpr int PROGRESS_DONE = 100;
constexpr int PROGRESS_FALLBACK_START = 10;

// RePickColor starts from this distance.
constexpr double REPICK_START = 1e8;

int SummedGreyDistance(CPixel16 px)
{
    const int nGrey = px.GetGray2();
    return std::abs(px.r - nGrey) + std::abs(px.g - nGrey) + std::abs(px.b - nGrey);
}

uint16_t Clamp16(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, ALPHA_MAX));
}

bool HasPlane(const CHalvicImage16* pImage)
{
    return pImage != nullptr && pImage->m_pBits != nullptr;
}

// The 8-bit alpha estimate of an opaque pixel: 255 less its saturation weighted by the response of its hue to the
// key hues. src is the pixel as photographed, hsl its H, S, L after the tone curves; nMix the percentage of relative
// saturation in the measure.
int EstimateLevel(const CPixel16& src, const CPixel16& hsl, uint32_t nResp, int nMix)
{
    if (nResp == 0)
        return 255;
    const int R = g_sRGBTab[src.r], G = g_sRGBTab[src.g], B = g_sRGBTab[src.b];
    const int L8 = g_sRGBTab[hsl.b];
    const double dSat = std::sqrt(double((R - L8) * (R - L8) + (G - L8) * (G - L8) + (B - L8) * (B - L8)));
    const double dRel = dSat * 255 / (L8 + 1);
    const double m = (nMix * dRel + (100 - nMix) * dSat) / 100;
    return std::max(0, 255 - static_cast<int>(m * nResp / 65535));
}

// Copies the alpha of pFrom into pTo (same size).
void CopyAlpha(const CHalvicImage16* pFrom, CHalvicImage16* pTo)
{
    for (uint32_t i = 0; i < pTo->m_nTotalPixel; ++i)
        pTo->m_pBits[i].a = pFrom->m_pBits[i].a;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Colour functions

bool IsBadChromakeyColor(CPixel16 px)
{
    return SummedGreyDistance(px) < BAD_COLOR_BOUND;
}

bool IsBadChromakeyColor_Wide(CPixel16 px)
{
    return SummedGreyDistance(px) < BAD_COLOR_BOUND_WIDE;
}

int RGBDistance(CPixel16 p, CPixel16 q)
{
    const double dr = double(p.r) - q.r, dg = double(p.g) - q.g, db = double(p.b) - q.b;
    return static_cast<int>(std::sqrt(dr * dr + dg * dg + db * db));
}

int HueDistanceWithSign(int a, int b)
{
    const int d = a - b;
    const int nWrapped = a < b ? d + HUE_CIRCLE : d - HUE_CIRCLE;
    return std::abs(d) < std::abs(nWrapped) ? d : nWrapped;
}

CPixel16 Tint(CPixel16 p, CPixel16 ref)
{
    // Arithmetic shifts of possibly negative values: floor, as the fixed-point formula expects.
    const int64_t Y = (306 * int64_t(p.r) + 601 * int64_t(p.g) + 117 * int64_t(p.b)) >> 10;
    const int64_t Yref = (306 * int64_t(ref.r) + 601 * int64_t(ref.g) + 117 * int64_t(ref.b)) >> 10;
    const int64_t Cr = ((int64_t(ref.r) - Yref) * 730) >> 10;
    const int64_t Cb = ((int64_t(ref.b) - Yref) * 579) >> 10;
    CPixel16 out;
    out.r = Clamp16(Y + ((Cr * 1437) >> 10));
    out.b = Clamp16(Y + ((Cb * 1812) >> 10));
    out.g = Clamp16(Y - ((Cb * 352 + Cr * 731) >> 10));
    out.a = p.a;
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// The run

CChromakey::CChromakey() = default;

CChromakey::~CChromakey() = default;

bool CChromakey::DoAlgorithm()
{
    m_bBadColor = false;
    if (!CheckSourceAndDest())
        return false;
    m_param = _PARAM_();
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    if (m_param.nSatMix > 100 || m_param.nEdgeRefine > CHROMAKEY_MAX_EDGE_REFINE)
        return false;
    // A record that says no colour still holds its first one (callers pass at least one).
    if (m_param.nKeyColors == 0)
        m_param.nKeyColors = 1;
    m_param.nKeyColors = static_cast<uint8_t>(std::min<int>(m_param.nKeyColors, CHROMAKEY_MAX_COLORS));

    if (!m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;
    m_pPhoto = m_pSrcImage;
    m_pResult = m_pDstImage;

    m_keyColor = m_param.rgKeyColors[0];
    if (m_param.bBatch != 0)
        RePickColor();
    for (int i = 0; i < m_param.nKeyColors; ++i)
        if (m_param.rgKeyColors[i].GetGray2() < m_keyColor.GetGray2())
            m_keyColor = m_param.rgKeyColors[i];

    if (IsBadChromakeyColor(m_keyColor))
    {
        m_bBadColor = true;
        return CoarseMatteNonColor();
    }
    if (!PrepareCurve() || !DesatAlphaEstimate())
        return false;

    TempModifyProgressRange(PROGRESS_ESTIMATE_END, PROGRESS_STRIPS_END);
    const bool bStrips = RunStrips();
    RecoverPreviousProg();
    m_rgRowHistograms = std::vector<uint32_t>();
    if (!bStrips)
        return false;

    if (m_param.nFeather > 0)
    {
        CGaussBlur blur;
        blur.SetProgressInfo(this, PROGRESS_STRIPS_END, PROGRESS_FEATHER_END);
        CHalvicImage16 imgBlurred;
        if (!blur.GaussBlur(m_pDstImage, &imgBlurred, m_param.nFeather))
            return false;
        CopyAlpha(&imgBlurred, m_pDstImage);
    }
    if (AssertAbort() || !LaplacianOptimize())
        return false;
    if (m_param.bBatch != 0)
        ApplyCurve();
    SetProgress(PROGRESS_DONE);
    return true;
}

void CChromakey::RePickColor()
{
    if (!HasPlane(m_pSrcImage))
        return;
    double dBest = REPICK_START;
    CPixel16 pxBest = m_keyColor;
    for (uint32_t i = 0; i < m_pSrcImage->m_nTotalPixel && dBest > 0; ++i)
    {
        const double d = PixelDistance(m_pSrcImage->m_pBits[i], m_keyColor);
        if (d < dBest)
        {
            dBest = d;
            pxBest = m_pSrcImage->m_pBits[i];
        }
    }
    m_keyColor = pxBest;
}

bool CChromakey::CoarseMatteNonColor()
{
    if (!HasPlane(m_pSrcImage) || m_pDstImage == nullptr)
        return false;
    const CHalvicImage16* pSrc = m_pSrcImage;
    const uint32_t w = pSrc->m_nWidth, h = pSrc->m_nHeight, n = pSrc->m_nTotalPixel;

    uint64_t rgHist[FALLBACK_BINS] = {};
    for (uint32_t i = 0; i < n; ++i)
        ++rgHist[std::min(RGBDistance(pSrc->m_pBits[i], m_keyColor) >> 8, FALLBACK_BINS - 1)];
    uint64_t nNear = 0, nSquares = 0;
    for (uint64_t k = 0; k < FALLBACK_NEAR_BINS; ++k)
    {
        nNear += rgHist[k];
        nSquares += k * k * rgHist[k];
    }
    // Without any pixel near the key every pixel counts as far from it.
    const int nThreshold =
        nNear == 0 ? -1 : static_cast<int>(std::sqrt(double(nSquares) / double(nNear)) + 0.5);

    auto pchInside = std::make_shared<CChannel8>();
    auto pchArea = std::make_shared<CChannel8>();
    CChannel8 chBlurred;
    if (!pchInside->Create(w, h) || !pchArea->Create(w, h))
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const CPixel16 px = pSrc->m_pBits[i];
        const int g = RGBDistance(px, m_keyColor) / 256;
        pchArea->m_pBits[i] = g > nThreshold ? 255 : 0;
        pchInside->m_pBits[i] = g <= FALLBACK_NEAR_KEY && IsBadChromakeyColor_Wide(px) ? 0 : 255;
    }

    // Grow the area, shrink the inside, both by blurring and thresholding.
    const double r = std::min(w, h) / FALLBACK_RADIUS_DIVISOR;
    CGaussBlur blur;
    if (!blur.GaussBlurMask(pchArea.get(), &chBlurred, 2 * r))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (chBlurred.m_pBits[i] >= MASK_HALF)
            pchArea->m_pBits[i] = 255;
    if (!blur.GaussBlurMask(pchInside.get(), &chBlurred, r))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        pchInside->m_pBits[i] = chBlurred.m_pBits[i] >= INSIDE_KEEP ? 255 : 0;

    CInOutMatting::_PARAM_ inout;
    inout.nMode = INOUT_MODE_MATTING;
    inout.pchInside = pchInside;
    inout.pchArea = pchArea;
    inout.nBorderRadius = 0;
    inout.nRefinePasses = FALLBACK_REFINE_PASSES;
    CInOutMatting matting;
    matting.m_pSrcImage = m_pSrcImage;
    matting.m_pDstImage = m_pDstImage;
    matting.m_pParam = &inout;
    matting.SetProgressInfo(this, PROGRESS_FALLBACK_START, PROGRESS_DONE);
    return matting.DoAlgorithm();
}

bool CChromakey::PrepareCurve()
{
    if (!m_pAlphaCurve)
    {
        m_pAlphaCurve.reset(new (std::nothrow) int32_t[CHROMAKEY_TABLE_SIZE]);
        if (!m_pAlphaCurve)
            return false;
        // From the square-root curve at the dark end into the identity at the bright end.
        for (int a = 0; a < CHROMAKEY_TABLE_SIZE; ++a)
        {
            const double x = a / 65536.0;
            m_pAlphaCurve[a] =
                static_cast<int32_t>((std::sqrt(x) * 65536.0 * (65536.0 - a) + double(a) * a) / 65536.0);
        }
    }
    if (!m_pHueResponse)
        m_pHueResponse.reset(new (std::nothrow) uint16_t[CHROMAKEY_TABLE_SIZE]);
    if (!m_pToneCurves)
        m_pToneCurves.reset(new (std::nothrow) uint16_t[3 * CHROMAKEY_TABLE_SIZE]);
    if (!m_pHueResponse || !m_pToneCurves)
        return false;

    // Tone curves: the key colour's components are moved towards its grey by c percent.
    uint16_t* rgpCurve[3] = {m_pToneCurves.get(), m_pToneCurves.get() + CHROMAKEY_TABLE_SIZE,
                             m_pToneCurves.get() + 2 * CHROMAKEY_TABLE_SIZE};
    const int rgKey[3] = {m_keyColor.r, m_keyColor.g, m_keyColor.b};
    CCurveFactory factory;
    m_bToneIdentity = m_param.nRemoveReflection == 0;
    const double dGrey = m_keyColor.GetGray2();
    const int c = m_param.nRemoveReflection / REFLECTION_DIVISOR;
    for (int k = 0; k < 3; ++k)
    {
        if (m_bToneIdentity)
        {
            factory.MakeCurve(rgpCurve[k], CURVE_IDENTITY_FIRST, 0, 0);
            continue;
        }
        const double dDenominator = (double(c) * rgKey[k] + dGrey * (100 - c)) / 100.0;
        const double dGain = dDenominator > 0 ? dGrey / dDenominator : 1.0;
        factory.MakeCurve(rgpCurve[k], CURVE_IDENTITY_FIRST | CURVE_LINE, dGain,
                          dGain < 1 ? ROLLOFF_DARKEN : ROLLOFF_BRIGHTEN);
    }

    // The sampled hues, through the tone curves.
    int rgHue[CHROMAKEY_MAX_COLORS];
    const int nKeys = std::clamp<int>(m_param.nKeyColors, 1, CHROMAKEY_MAX_COLORS);
    for (int i = 0; i < nKeys; ++i)
    {
        CPixel16 px = m_param.rgKeyColors[i];
        px.r = rgpCurve[0][px.r];
        px.g = rgpCurve[1][px.g];
        px.b = rgpCurve[2][px.b];
        CColorSpace::RGBToHSL(&px, 1);
        rgHue[i] = px.r;
    }
    // The response of every hue to its nearest sampled hue, with a width of its own on each side.
    for (int h = 0; h < CHROMAKEY_TABLE_SIZE; ++h)
    {
        int d = HUE_CIRCLE;
        for (int i = 0; i < nKeys; ++i)
        {
            const int e = HueDistanceWithSign(h, rgHue[i]);
            if (std::abs(e) < std::abs(d))
                d = e;
        }
        const double dSigma = d < 0 ? m_param.nHueLeft : m_param.nHueRight;
        double dResponse;
        if (dSigma > 0)
            dResponse = 65535.0 * std::pow(GAUSS_BASE, -double(d) * d / (2 * dSigma * dSigma));
        else
            dResponse = d == 0 ? 65535.0 : 0.0; // a zero width answers only the sampled hue itself
        m_pHueResponse[h] = static_cast<uint16_t>(dResponse);
    }
    return true;
}

uint32_t CChromakey::StretchAlpha(uint32_t a, uint32_t nLow)
{
    if (a <= nLow)
        return 0;
    if (a >= STRETCH_TOP)
        return ALPHA_MAX;
    const uint32_t v = (((a - nLow) << 14) / (STRETCH_TOP - nLow)) * 4;
    return std::min(v, ALPHA_MAX);
}

uint32_t CChromakey::StretchLow(const uint64_t* pHistogram, uint64_t nPixels, int nKeyLevel)
{
    const uint64_t nWant = nPixels / STRETCH_LOW_DIVISOR;
    // Estimate k stands for alpha 257 k: bins below 257 k + 1 hold the estimates 0..k.
    int k = -1;
    if (nWant > 0)
    {
        uint64_t nSum = 0;
        for (k = 0; k < 256; ++k)
            if ((nSum += pHistogram[k]) >= nWant)
                break;
        if (k == 256)
            return STRETCH_LOW_MAX;
    }
    if (nKeyLevel >= 0)
    {
        // The key colour is backdrop. On a screen whose estimates spread (light falling off, grain) the lowest tenth
        // is only its most saturated part, and the levels up to the key colour would keep a haze of alpha that the
        // alpha curve then lifts. The grain around the key colour's level goes too: the well-filled levels right
        // above it, up to the first that holds less than a hundredth of the fullest level below. The screen's levels
        // fall off steeply there, while hair, fur or motion blur that fill much of the frame spread over a plateau of
        // levels up to the object's, each of which can hold more than that hundredth: the climb would run on through
        // that band to the cap and key it out. So it also stops where the screen's tail has come down to the band,
        // before a level holding at most twice the sparsest level above it. A sparse band has levels near 0 there
        // and leaves the climb to the hundredth.
        k = std::max(k, std::min(nKeyLevel, 255));
        uint64_t nFullest = *std::max_element(pHistogram, pHistogram + k + 1);
        // The sparsest level from each level up to the one below the object's.
        uint64_t rgBandFloor[256];
        rgBandFloor[255] = UINT64_MAX;
        for (int j = 254; j >= 0; --j)
            rgBandFloor[j] = std::min(pHistogram[j], rgBandFloor[j + 1]);
        for (; k < 255 && pHistogram[k + 1] > 0 && pHistogram[k + 1] * KEY_GRAIN_SHARE >= nFullest; ++k)
        {
            if (k + 2 < 255 && pHistogram[k + 1] <= KEY_BAND_FACTOR * rgBandFloor[k + 2])
                break;
            nFullest = std::max(nFullest, pHistogram[k + 1]);
        }
    }
    return k < 0 ? 0 : std::min(static_cast<uint32_t>(k) * 257 + 1, STRETCH_LOW_MAX);
}

int CChromakey::KeyEstimate() const
{
    if (!m_pToneCurves || !m_pHueResponse)
        return -1;
    const CPixel16 src = m_keyColor;
    CPixel16 hsl(m_pToneCurves[src.r], m_pToneCurves[CHROMAKEY_TABLE_SIZE + src.g],
                 m_pToneCurves[2 * CHROMAKEY_TABLE_SIZE + src.b], src.a);
    CColorSpace::RGBToHSL(&hsl, 1);
    return EstimateLevel(src, hsl, m_pHueResponse[hsl.r], m_param.nSatMix);
}

double CChromakey::CacPixelResponse(CPixel16 px)
{
    CPixel8 p8;
    CColorSpace::PixelToSRGB8(&px, &p8, 1);
    return 2.0 * p8.g - p8.r - p8.b - 2.0 * std::abs(int(p8.b) - int(p8.r));
}

bool CChromakey::DesatAlphaEstimate()
{
    const uint32_t w = m_pPhoto->m_nWidth, h = m_pPhoto->m_nHeight;
    if (!m_chAlpha.Create(w, h) || !m_chSpill.Create(w, h))
        return false;
    m_rgRowHistograms.assign(static_cast<size_t>(h) * 256, 0);

    TempModifyProgressRange(0, PROGRESS_ESTIMATE_END);
    const bool bOk = RunPhase(PHASE::ESTIMATE);
    RecoverPreviousProg();
    if (!bOk || AssertAbort())
        return false;

    uint64_t rgHist[256] = {};
    for (uint32_t y = 0; y < h; ++y)
        for (int k = 0; k < 256; ++k)
            rgHist[k] += m_rgRowHistograms[static_cast<size_t>(y) * 256 + k];
    const uint32_t nLow = StretchLow(rgHist, m_pPhoto->m_nTotalPixel, KeyEstimate());
    for (uint32_t k = 0; k < 256; ++k)
        m_rgStretch[k] = StretchAlpha(k * 257, nLow);
    return true;
}

void CChromakey::EstimateRows(int nFrom, int nTo)
{
    const uint32_t w = m_pPhoto->m_nWidth;
    const uint16_t* pCurveR = m_pToneCurves.get();
    const uint16_t* pCurveG = pCurveR + CHROMAKEY_TABLE_SIZE;
    const uint16_t* pCurveB = pCurveG + CHROMAKEY_TABLE_SIZE;
    const uint16_t* pResponse = m_pHueResponse.get();
    const int nMix = m_param.nSatMix;
    std::vector<CPixel16> rgHsl(w), rgSrcHsl;
    if (!m_bToneIdentity)
        rgSrcHsl.resize(w);
    for (int y = nFrom; y < nTo; ++y)
    {
        const CPixel16* pSrc = m_pPhoto->GetBuffer(0, y);
        for (uint32_t x = 0; x < w; ++x)
        {
            CPixel16& p = rgHsl[x];
            p.r = pCurveR[pSrc[x].r];
            p.g = pCurveG[pSrc[x].g];
            p.b = pCurveB[pSrc[x].b];
            p.a = pSrc[x].a;
        }
        CColorSpace::RGBToHSL(rgHsl.data(), static_cast<int>(w));
        // The spill weight follows the photo's own hue; with identity curves that is the hue just taken.
        const CPixel16* pSrcHsl = rgHsl.data();
        if (!m_bToneIdentity)
        {
            std::memcpy(rgSrcHsl.data(), pSrc, w * sizeof(CPixel16));
            CColorSpace::RGBToHSL(rgSrcHsl.data(), static_cast<int>(w));
            pSrcHsl = rgSrcHsl.data();
        }
        uint16_t* pAlpha = m_chAlpha.GetBuffer(0, y);
        uint8_t* pSpill = m_chSpill.GetBuffer(0, y);
        uint32_t* pHist = &m_rgRowHistograms[static_cast<size_t>(y) * 256];
        for (uint32_t x = 0; x < w; ++x)
        {
            pSpill[x] = static_cast<uint8_t>(pResponse[pSrcHsl[x].r] >> 8);
            const int a8 = pSrc[x].a == 0 ? 0 : EstimateLevel(pSrc[x], rgHsl[x], pResponse[rgHsl[x].r], nMix);
            pAlpha[x] = static_cast<uint16_t>(a8 * 257);
            ++pHist[a8];
        }
        if (AssertAbort())
            return;
    }
}

bool CChromakey::RunStrips()
{
    TempModifyProgressRange(0, (PROGRESS_PROCESS_END - PROGRESS_ESTIMATE_END) * 100 /
                                   (PROGRESS_STRIPS_END - PROGRESS_ESTIMATE_END));
    bool bOk = RunPhase(PHASE::PROCESS);
    RecoverPreviousProg();
    if (!bOk || AssertAbort())
        return false;
    if (m_param.nEdgeRefine == 0)
        return true;
    TempModifyProgressRange((PROGRESS_PROCESS_END - PROGRESS_ESTIMATE_END) * 100 /
                                (PROGRESS_STRIPS_END - PROGRESS_ESTIMATE_END),
                            100);
    bOk = RunPhase(PHASE::REFINE);
    RecoverPreviousProg();
    return bOk && !AssertAbort();
}

bool CChromakey::RunPhase(PHASE ePhase)
{
    m_ePhase = ePhase;
    return RunRowStrips(static_cast<int>(m_pPhoto->m_nHeight), m_pPhoto->m_nTotalPixel);
}

bool CChromakey::ProcessRows(int nFrom, int nTo)
{
    switch (m_ePhase)
    {
    case PHASE::ESTIMATE:
        EstimateRows(nFrom, nTo);
        break;
    case PHASE::PROCESS:
        Process(nFrom, nTo);
        break;
    case PHASE::REFINE:
        RefineBorder(nFrom, nTo);
        break;
    }
    return true;
}

void CChromakey::Process(int nFrom, int nTo)
{
    const uint32_t w = m_pPhoto->m_nWidth;
    for (int y = nFrom; y < nTo; ++y)
    {
        const CPixel16* pSrc = m_pPhoto->GetBuffer(0, y);
        CPixel16* pDst = m_pResult->GetBuffer(0, y);
        uint16_t* pAlpha = m_chAlpha.GetBuffer(0, y);
        const uint8_t* pSpill = m_chSpill.GetBuffer(0, y);
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint32_t a = m_rgStretch[pAlpha[x] >> 8];
            CPixel16 px = pSrc[x];
            if (a <= PROCESS_BACKDROP)
                px = CPixel16(0, 0, 0, 0);
            else
            {
                // Pull the colour towards its grey by how strongly its hue answers the key.
                const uint32_t nW = pSpill[x];
                const uint32_t nGrey = static_cast<uint32_t>(px.GetGray2()) * nW;
                px.r = static_cast<uint16_t>((px.r * (255 - nW) + nGrey) / 255);
                px.g = static_cast<uint16_t>((px.g * (255 - nW) + nGrey) / 255);
                px.b = static_cast<uint16_t>((px.b * (255 - nW) + nGrey) / 255);
                px.a = a >= ALPHA_MAX ? ALPHA_MAX : static_cast<uint16_t>(m_pAlphaCurve[a]);
            }
            pDst[x] = px;
            pAlpha[x] = px.a;
        }
        if (AssertAbort())
            return;
    }
}

void CChromakey::RefineBorder(int nFrom, int nTo)
{
    const int e = m_param.nEdgeRefine;
    const int w = static_cast<int>(m_pPhoto->m_nWidth), h = static_cast<int>(m_pPhoto->m_nHeight);
    if (e <= 0 || w <= 2 * e)
        return;
    // The strip's block is its rows plus e rows of context on each side.
    const uint64_t nSeed = std::min(w, nTo - nFrom + 2 * e) + e > REFINE_SEED_SIDE ? 1 : 0;
    const int nWin = 2 * e + 1;
    std::vector<const uint16_t*> rgpAlpha(nWin);
    std::vector<const CPixel16*> rgpSrc(nWin);
    std::vector<int> rgRow(nWin);
    std::vector<uint32_t> rgBackPrefix(w + 1);
    // The shrunk mask: the smallest high byte of the alpha over the pixel and its four neighbours in the image.
    auto Shrunk = [&](int x, int y) -> uint32_t {
        const uint16_t* p = m_chAlpha.GetBuffer(0, y);
        uint32_t v = p[x];
        if (x > 0)
            v = std::min<uint32_t>(v, p[x - 1]);
        if (x + 1 < w)
            v = std::min<uint32_t>(v, p[x + 1]);
        if (y > 0)
            v = std::min<uint32_t>(v, p[x - w]);
        if (y + 1 < h)
            v = std::min<uint32_t>(v, p[x + w]);
        return v >> 8;
    };
    for (int y = nFrom; y < nTo; ++y)
    {
        for (int k = 0; k < nWin; ++k)
        {
            rgRow[k] = std::clamp(y - e + k, 0, h - 1);
            rgpAlpha[k] = m_chAlpha.GetBuffer(0, rgRow[k]);
            rgpSrc[k] = m_pPhoto->GetBuffer(0, rgRow[k]);
        }
        // Columns whose window rows hold a backdrop pixel, summed: a window without one cannot be refined.
        rgBackPrefix[0] = 0;
        for (int x = 0; x < w; ++x)
        {
            uint32_t bBack = 0;
            for (int k = 0; k < nWin && !bBack; ++k)
                bBack = (rgpAlpha[k][x] >> 8) < REFINE_BACK;
            rgBackPrefix[x + 1] = rgBackPrefix[x] + bBack;
        }
        const uint16_t* pAlphaRow = m_chAlpha.GetBuffer(0, y);
        const CPixel16* pSrcRow = m_pPhoto->GetBuffer(0, y);
        CPixel16* pDstRow = m_pResult->GetBuffer(0, y);
        for (int x = e; x < w - e; ++x)
        {
            if ((pAlphaRow[x] >> 8) <= REFINE_MIN || rgBackPrefix[x + e + 1] == rgBackPrefix[x - e])
                continue;
            uint64_t rgBack[3] = {nSeed * m_keyColor.r, nSeed * m_keyColor.g, nSeed * m_keyColor.b};
            uint64_t nBackCount = nSeed;
            uint64_t rgObject[3] = {0, 0, 0};
            uint64_t nWeight = 0;
            for (int k = 0; k < nWin; ++k)
                for (int xx = x - e; xx <= x + e; ++xx)
                {
                    const uint32_t m = rgpAlpha[k][xx] >> 8;
                    const CPixel16 px = rgpSrc[k][xx];
                    if (m < REFINE_BACK)
                    {
                        rgBack[0] += px.r;
                        rgBack[1] += px.g;
                        rgBack[2] += px.b;
                        ++nBackCount;
                    }
                    else if (m > REFINE_OBJECT)
                    {
                        const uint32_t s = Shrunk(xx, rgRow[k]);
                        rgObject[0] += uint64_t(px.r) * s;
                        rgObject[1] += uint64_t(px.g) * s;
                        rgObject[2] += uint64_t(px.b) * s;
                        nWeight += s;
                    }
                }
            if (nWeight <= 1 || nBackCount <= nSeed)
                continue;
            const CPixel16 pxObject(static_cast<uint16_t>(rgObject[0] / nWeight),
                                    static_cast<uint16_t>(rgObject[1] / nWeight),
                                    static_cast<uint16_t>(rgObject[2] / nWeight), uint16_t(ALPHA_MAX));
            const CPixel16 pxBack(static_cast<uint16_t>(rgBack[0] / nBackCount),
                                  static_cast<uint16_t>(rgBack[1] / nBackCount),
                                  static_cast<uint16_t>(rgBack[2] / nBackCount), uint16_t(ALPHA_MAX));
            CPixelMatte matte;
            matte.DesideType(pxObject, pxBack);
            double dLinearError = 0;
            const double dAlpha = matte.EstimateAlpha(pSrcRow[x], dLinearError);
            CPixel16 px = Tint(pDstRow[x], pxObject);
            px.a = std::min<uint16_t>(static_cast<uint16_t>(dAlpha * ALPHA_MAX), pDstRow[x].a);
            pDstRow[x] = px;
        }
        if (AssertAbort())
            return;
    }
}

bool CChromakey::LaplacianOptimize()
{
    const uint32_t w = m_pDstImage->m_nWidth, h = m_pDstImage->m_nHeight;
    CChannel16 chAlpha;
    CChannel8 chMask;
    if (!chAlpha.Create(w, h) || !chMask.Create(w, h))
        return false;
    uint32_t nBand = 0;
    for (uint32_t i = 0; i < m_pDstImage->m_nTotalPixel; ++i)
    {
        const uint16_t a = m_pDstImage->m_pBits[i].a;
        chAlpha.m_pBits[i] = a;
        const int a8 = a >> 8;
        const bool bSolve = a8 >= BAND_LOW && a8 <= BAND_HIGH;
        chMask.m_pBits[i] = bSolve ? MASK_SOLVE : MASK_FIXED;
        nBand += bSolve;
    }
    // A matte without partly covered pixels has nothing to refine.
    if (nBand == 0)
        return true;

    CLaplasianMattingOptimize::_PARAM_ param;
    param.pRefImg = m_pSrcImage;
    param.pRefCh = nullptr;
    param.bSingleWindow = 0;
    param.pchAlpha = &chAlpha;
    param.pchUnknown = &chMask;
    param.nIterations = LAPLACIAN_SWEEPS;
    CLaplasianMattingOptimize solver;
    solver.m_pSrcImage = m_pSrcImage;
    solver.m_pParam = &param;
    solver.SetProgressInfo(this, PROGRESS_FEATHER_END, PROGRESS_DONE);
    if (!solver.DoAlgorithm())
        return false;
    for (uint32_t i = 0; i < m_pDstImage->m_nTotalPixel; ++i)
        m_pDstImage->m_pBits[i].a = chAlpha.m_pBits[i];
    return true;
}

void CChromakey::ApplyCurve()
{
    if (!HasPlane(m_pDstImage))
        return;
    std::vector<uint16_t> rgTable(CHROMAKEY_TABLE_SIZE);
    const uint8_t* q = m_param.rgLevelCurve;
    // Linear between the 256 samples; the weights of a segment sum to 257, which takes 8-bit levels to 16 bits.
    for (uint32_t i = 0; i + 1 < CHROMAKEY_CURVE_SIZE; ++i)
        for (uint32_t v = 257 * i; v <= 257 * (i + 1); ++v)
            rgTable[v] = static_cast<uint16_t>(q[i] * (257 * (i + 1) - v) + q[i + 1] * (v - 257 * i));
    for (uint32_t i = 0; i < m_pDstImage->m_nTotalPixel; ++i)
        m_pDstImage->m_pBits[i].a = rgTable[m_pDstImage->m_pBits[i].a];
}

SCHEME_STEP_ALGORITHM(38, CChromakey);
