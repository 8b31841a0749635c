// Every mode prepares its tables and planes from the source before it writes the destination, so a failure leaves
// the destination as it was; the per-pixel passes run in row strips on the helper pool and give the one-piece result.
#include "Src/Algorithm/Adjust/EnhanceDynamic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

// Lifts shadows and lowers highlights of 16-bit pixels by blending or replacing components with
// values from 65536-entry tables. DoAlgorithm checks the record, returns a plain copy when both
// amounts are zero, and otherwise hands over to one of three modes. Mode 0 copies first and maps
// the destination in place, while modes 1 and 2 build tables and 8-bit planes from the source and
// then write each destination pixel from the source pixel at the same place. Strips share those
// tables and planes read-only, and only the mode-2 histogram needs a lock.
static_assert(sizeof(CEnhanceDynamic::_PARAM_) == 40, "the dynamic-range record is 40 bytes");
static_assert(offsetof(CEnhanceDynamic::_PARAM_, m_dRatio) == 8 && offsetof(CEnhanceDynamic::_PARAM_, m_nMode) == 16 &&
                  offsetof(CEnhanceDynamic::_PARAM_, m_nShadow) == 20 &&
                  offsetof(CEnhanceDynamic::_PARAM_, m_nHighlight) == 24 &&
                  offsetof(CEnhanceDynamic::_PARAM_, m_nSmooth) == 28 &&
                  offsetof(CEnhanceDynamic::_PARAM_, m_nLocalContrast) == 32,
              "dynamic-range record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
constexpr double LEVELS = 65536.0;

// Mode 0: the knots of the five-knot curve. The upper shadow/highlight knot sits at 57355 (not 57535) as shipped.
constexpr double KNOT_SHADOW = 8000.0;
constexpr double KNOT_MID = 32768.0;
constexpr double KNOT_HIGH = 57355.0;
// An amount of 80 doubles the distance of a knot from its end of the scale: S = 80 lifts the
// shadow knot from 8000 to 16000.
constexpr double AMOUNT_SCALE = 80.0;

// Mode 1: curve gains and shoulders, and the grey ranges of the two masks.
constexpr double NEUTRAL_SHADOW = 20.0;
constexpr double HIGHLIGHT_DIVISOR = 25.0;
constexpr int LOWEST_HIGHLIGHT = -24; // keeps the darkening gain 25 / (H + 25) finite and positive
constexpr int BRIGHT_SHOULDER = 50000;
constexpr int DARK_SHOULDER = 32768;
constexpr int SHADOW_FULL_BELOW = 5000;
constexpr int SHADOW_RAMP = 10000;
constexpr int HIGHLIGHT_FROM = 25000;
constexpr int HIGHLIGHT_RAMP = 20000;
// The mask blur radius is the shorter image side divided by this, so a side of 3000 pixels gives
// 200 and the softness follows the image size.
constexpr double MASK_SIDE_DIVISOR = 15.0;

// Mode 2: smoothing, weights, ratio and stretch.
constexpr double SMOOTH_DIVISOR = 500.0;
constexpr double CONTRAST_DIVISOR = 33.0;
// Turns an amount of 100 into 128, half of the weight sum of 256.
constexpr double AMOUNT_TO_WEIGHT = 1.28;
constexpr int WEIGHT_SUM = 256;
constexpr double AUTOMATIC_RATIO_BELOW = 0.001;
constexpr int GREY_DARK_BELOW = 32;
constexpr int GREY_BRIGHT_ABOVE = 220;
constexpr double RATIO_BASE = 1.5;
constexpr double RATIO_SHARE = 4.0;
constexpr double RATIO_MIN = 2.0;
constexpr double RATIO_MAX = 4.0;
constexpr uint64_t STRETCH_SHARE_DIVISOR = 250; // n = 3 x pixels / 250 values cut at each end
constexpr int STRETCH_LOW_LIMIT = 10000;
constexpr int STRETCH_HIGH_LIMIT = 55000;

constexpr int PROGRESS_GREY = 5;
constexpr int PROGRESS_SMOOTHED = 20;
constexpr int PROGRESS_MAPPED = 80;
constexpr int PROGRESS_DONE = 100;

// A curve value truncated toward zero and kept to 0..65535 (NaN gives 0), so no damaged record casts out of range.
uint16_t CurveLevel(double v)
{
    // Only NaN differs from itself. It has to be caught here because std::clamp would hand it
    // through, and casting NaN to an integer is undefined.
    if (!(v == v))
        return 0;
    return static_cast<uint16_t>(std::clamp(v, 0.0, static_cast<double>(LEVEL_MAX)));
}

uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// The three mode-2 weights of one local brightness b: darkened, unchanged and brightened, adding up to 256.
struct HDR_WEIGHTS
{
    int32_t nDark[256];
    // Goes negative when the dark and bright weights together exceed 256. H = 150, S = 100 and C =
    // 0 give 192 dark, 128 bright and -64 unchanged, which still add up to 256.
    int32_t nSame[256];
    int32_t nBright[256];
};

void MakeHDRWeights(const CEnhanceDynamic::_PARAM_& param, HDR_WEIGHTS& w)
{
    const double k = param.m_nLocalContrast / CONTRAST_DIVISOR;
    const int64_t nShadow = TruncBounded(param.m_nShadow * AMOUNT_TO_WEIGHT);
    const int64_t nHighlight = TruncBounded(param.m_nHighlight * AMOUNT_TO_WEIGHT);
    for (int b = 0; b < 256; b++)
    {
        // With C = 33 the shift equals b - 128. Bright surroundings thus raise the dark weight and
        // lower the bright one, and dark surroundings do the reverse; at b = 128 the contrast
        // setting has no effect.
        const int64_t d = TruncBounded((b - 128) * k);
        const int32_t nDark = static_cast<int32_t>(std::clamp<int64_t>(nHighlight + d, 0, 255));
        const int32_t nLevel = static_cast<int32_t>(std::clamp<int64_t>(WEIGHT_SUM - nShadow + d, 0, 255));
        w.nDark[b] = nDark;
        // The bright weight is what nLevel leaves of 256, and the unchanged weight below is the
        // gap between nLevel and nDark, so the three sum to 256 whatever was clamped. For S = H =
        // 50 and C = 0, nLevel is 192 and nDark 64, giving 64, 128 and 64.
        w.nBright[b] = WEIGHT_SUM - nLevel;
        w.nSame[b] = nLevel - nDark;
    }
}

// The shadow (bShadow) or highlight mask weight of a grey level.
uint8_t MaskWeight(int g, bool bShadow)
{
    if (bShadow)
    {
        if (g < SHADOW_FULL_BELOW)
            return 255;
        // Falls linearly over 5000..14999: grey 10000 gives 255 - 127 = 128. Greys from 15000 to
        // 25000 have zero weight in both masks, so before the blur the midtones belong to neither.
        if (g < SHADOW_FULL_BELOW + SHADOW_RAMP)
            return static_cast<uint8_t>(255 - (g - SHADOW_FULL_BELOW) * 255 / SHADOW_RAMP);
        return 0;
    }
    if (g < HIGHLIGHT_FROM)
        return 0;
    // Rises linearly from 25000: grey 35000 gives 10000 * 255 / 20000 = 127.
    if (g < HIGHLIGHT_FROM + HIGHLIGHT_RAMP)
        return static_cast<uint8_t>((g - HIGHLIGHT_FROM) * 255 / HIGHLIGHT_RAMP);
    return 255;
}
} // namespace

CEnhanceDynamic::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_dRatio = 0.0;
}

CEnhanceDynamic::CEnhanceDynamic() = default;

CEnhanceDynamic::~CEnhanceDynamic() = default;

bool CEnhanceDynamic::CopySourceToDestination()
{
    // When source and destination are the same image there is nothing to copy.
    return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
}

bool CEnhanceDynamic::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    // Only the two amounts decide this: a ratio, smoothing or local contrast set without them has
    // no effect. Negative amounts do go on to the selected mode.
    if (m_Param.m_nShadow == 0 && m_Param.m_nHighlight == 0)
        return CopySourceToDestination();
    try
    {
        switch (m_Param.m_nMode)
        {
        case MODE_SINGLE_HDR: return SingleHDR();
        case MODE_BLEND: return BledingMethod();
        case MODE_CURVE:
            // The copy has to come first, because ProcessCurve reads its input from the
            // destination.
            if (!CopySourceToDestination())
                return false;
            ProcessCurve();
            return true;
        default: return CopySourceToDestination();
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void CEnhanceDynamic::MakeFiveKnotCurve(int32_t nShadow, int32_t nHighlight, uint16_t* pCurve)
{
    const double S = nShadow, H = nHighlight;
    // For S = 100 the shadow knot rises from 8000 to 18000, and for H = 100 the highlight knot
    // below drops to 65536 - 18000 = 47536.
    const double y1 = KNOT_SHADOW * (S + AMOUNT_SCALE) / AMOUNT_SCALE;
    const double y3 = LEVELS - KNOT_SHADOW * (H + AMOUNT_SCALE) / AMOUNT_SCALE;
    // A zero amount keeps slope 1 at that end of the curve. Otherwise the end slope is twice the
    // slope of the straight line to the neighbouring knot, so S = 80 gives 2 * 16000 / 8000 = 4.
    const double s0 = nShadow != 0 ? 2 * y1 / KNOT_SHADOW : 1.0;
    // The middle knot takes the slope of the line joining the shadow and highlight knots, so
    // stronger amounts flatten the midtones: S = H = 100 gives about 0.6.
    const double s2 = (y3 - y1) / (KNOT_HIGH - KNOT_SHADOW);
    const double s4 = nHighlight != 0 ? 2 * (LEVEL_MAX - y3) / (LEVEL_MAX - KNOT_HIGH) : 1.0;
    struct KNOT
    {
        double x, y, s;
    };
    const KNOT rgKnots[5] = {{0, 0, s0}, {KNOT_SHADOW, y1, 1}, {KNOT_MID, KNOT_MID, s2}, {KNOT_HIGH, y3, 1},
                             {LEVEL_MAX, LEVEL_MAX, s4}};
    for (int k = 0; k < 4; k++)
    {
        const KNOT& a = rgKnots[k];
        const KNOT& b = rgKnots[k + 1];
        // Both ends are included, so an inner knot is written by each of the two segments that
        // meet there. The last segment stops at 65535, the final table entry.
        for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); x++)
            pCurve[x] = CurveLevel(hermite(a.x, b.x, a.y, b.y, a.s, b.s, x));
    }
}

void CEnhanceDynamic::ProcessCurve()
{
    m_rgCurve.resize(CURVE_ENTRIES);
    MakeFiveKnotCurve(m_Param.m_nShadow, m_Param.m_nHighlight, m_rgCurve.data());
    const uint16_t* p = m_rgCurve.data();
    // One table serves all three colour components, and the destination is both input and output.
    MapCurveImage(*m_pDstImage, *m_pDstImage, {p, p, p});
}

bool CEnhanceDynamic::BledingMethod()
{
    const CHalvicImage16& src = *m_pSrcImage;
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);
    CCurveFactory factory;
    std::vector<uint16_t> rgBright(CURVE_ENTRIES), rgDark(CURVE_ENTRIES);
    // The gain passed is S / 20, so S = 20 gives 1 and S = 60 gives 3.
    factory.MakeCurve(rgBright.data(), CURVE_IDENTITY_FIRST | CURVE_LINE, m_Param.m_nShadow / NEUTRAL_SHADOW,
                      BRIGHT_SHOULDER);
    const int nHighlight = std::max(m_Param.m_nHighlight, LOWEST_HIGHLIGHT);
    // H = 0 gives gain 1 and H = 25 gives 0.5. The lower limit of -24 leaves a divisor of 1 and so
    // a gain of 25.
    factory.MakeCurve(rgDark.data(), CURVE_IDENTITY_FIRST | CURVE_LINE,
                      HIGHLIGHT_DIVISOR / (nHighlight + HIGHLIGHT_DIVISOR), DARK_SHOULDER);
    std::vector<uint8_t> rgShadowWeight(CURVE_ENTRIES), rgHighlightWeight(CURVE_ENTRIES);
    // The weights are worked out once per grey level, so the pixel pass below needs only two
    // lookups.
    for (int g = 0; g < CURVE_ENTRIES; g++)
    {
        rgShadowWeight[g] = MaskWeight(g, true);
        rgHighlightWeight[g] = MaskWeight(g, false);
    }

    CChannel8 shadow, highlight, shadowSoft, highlightSoft;
    if (!shadow.Create(src.m_nWidth, src.m_nHeight) || !highlight.Create(src.m_nWidth, src.m_nHeight))
        return false;
    // Each strip writes only its own rows of the two masks and reads the shared weight tables.
    const bool bMasked = RunPointRows(W, H, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            const CPixel16* pRow = src.GetBuffer(0, y);
            uint8_t* pShadow = shadow.GetBuffer(0, y);
            uint8_t* pHighlight = highlight.GetBuffer(0, y);
            for (int x = 0; x < W; x++)
            {
                const int g = pRow[x].GetGray2();
                pShadow[x] = rgShadowWeight[g];
                pHighlight[x] = rgHighlightWeight[g];
            }
        }
        return true;
    });
    const double dRadius = std::min(W, H) / MASK_SIDE_DIVISOR;
    CChannelOP op;
    // Last point of failure before the destination is written; the blurred masks go to separate
    // channels.
    if (!bMasked || !op.Feather(&shadow, &shadowSoft, dRadius) || !op.Feather(&highlight, &highlightSoft, dRadius))
        return false;
    // Only the blurred masks are read from here on, so the raw planes are released before the
    // blend.
    shadow.Free();
    highlight.Free();

    CHalvicImage16& dst = *m_pDstImage;
    // Works in place as well: the masks are already complete, and each pixel is copied to p before
    // its place is overwritten.
    return RunPointRows(W, H, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            const CPixel16* pIn = src.GetBuffer(0, y);
            CPixel16* pOut = dst.GetBuffer(0, y);
            const uint8_t* pShadow = shadowSoft.GetBuffer(0, y);
            const uint8_t* pHighlight = highlightSoft.GetBuffer(0, y);
            for (int x = 0; x < W; x++)
            {
                const CPixel16 p = pIn[x];
                int32_t r = p.r, g = p.g, b = p.b;
                // Each blend moves a component from its current value towards the curve value of the source
                // component, truncating toward zero, so it stays between the two.
                const int32_t m = pShadow[x];
                // Worked example: a component of 10000 with curve value 20000 and weight 128
                // becomes 10000 + 10000 * 128 / 255 = 15019. The largest product, 65535 * 255,
                // fits in 32 bits.
                if (m != 0)
                {
                    r += (rgBright[p.r] - r) * m / 255;
                    g += (rgBright[p.g] - g) * m / 255;
                    b += (rgBright[p.b] - b) * m / 255;
                }
                const int32_t n = pHighlight[x];
                // Where the blurred masks overlap this starts from the result of the shadow blend,
                // so the order of the two blends matters.
                if (n != 0)
                {
                    r += (rgDark[p.r] - r) * n / 255;
                    g += (rgDark[p.g] - g) * n / 255;
                    b += (rgDark[p.b] - b) * n / 255;
                }
                pOut[x] = CPixel16(static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b), p.a);
            }
        }
        return true;
    });
}

double CEnhanceDynamic::GetRatioByHistogram(const CChannel8* pGrey)
{
    // An absent or empty channel gets the lowest ratio, which also keeps the division below from
    // dividing by zero.
    if (pGrey == nullptr || pGrey->m_pBits == nullptr || pGrey->m_nbyteSize == 0)
        return RATIO_MIN;
    uint64_t nExtreme = 0;
    for (uint32_t i = 0; i < pGrey->m_nbyteSize; i++)
    {
        const uint8_t v = pGrey->m_pBits[i];
        if (v < GREY_DARK_BELOW || v > GREY_BRIGHT_ABOVE)
            nExtreme++;
    }
    // A share of 10 percent gives 1.9 and is raised to 2, 25 percent gives 2.5, and from 62.5
    // percent on the result stays at 4.
    const double r = RATIO_BASE + RATIO_SHARE * static_cast<double>(nExtreme) / pGrey->m_nbyteSize;
    return std::clamp(r, RATIO_MIN, RATIO_MAX);
}

void CEnhanceDynamic::MakeHDRCurves(double dRatio, uint16_t* pBright, uint16_t* pDark)
{
    // The ratio must not be zero. SingleHDR passes either a stored value of at least 0.001 or an
    // automatic one from 2 to 4.
    const double dInverse = 1.0 / dRatio;
    for (int j = 0; j < CURVE_ENTRIES; j++)
    {
        // The bright curve leaves black with slope r and reaches white with slope 1 / r; the dark
        // curve swaps the two. CurveLevel cuts off overshoot that extreme ratios can cause.
        pBright[j] = CurveLevel(hermite(0, LEVELS, 0, LEVELS, dRatio, dInverse, j));
        pDark[j] = CurveLevel(hermite(0, LEVELS, 0, LEVELS, dInverse, dRatio, j));
    }
}

void CEnhanceDynamic::MakeStretchTable(const uint32_t* pHistogram, uint64_t nPixels, uint16_t* pTable)
{
    // The histogram holds three values per pixel, so a million pixels give n = 12000 to cut at
    // each end. Below 84 pixels n is 0, both searches stop at once and the table is the identity.
    const uint64_t n = 3 * nPixels / STRETCH_SHARE_DIVISOR;
    uint64_t nSum = 0;
    int nLow = 0;
    // The limits stop the search at 10000 from below and 55000 from above. This bounds the stretch
    // for very dark or very bright pictures and keeps nHigh - nLow at 45000 or more, so the
    // division below is never by zero.
    while (nSum < n && nLow < STRETCH_LOW_LIMIT)
        nSum += pHistogram[nLow++];
    nSum = 0;
    int nHigh = LEVEL_MAX;
    while (nSum < n && nHigh > STRETCH_HIGH_LIMIT)
        nSum += pHistogram[nHigh--];
    for (int m = 0; m < CURVE_ENTRIES; m++)
    {
        // With nLow = 1000 and nHigh = 61000, level 31000 maps to 30000 * 65535 / 60000 = 32767.
        // Levels above nHigh would pass 65535 and are capped. The product is at most 65535 *
        // 65535, which just fits in an unsigned 32-bit integer.
        if (m < nLow)
            pTable[m] = 0;
        else
            pTable[m] = static_cast<uint16_t>(std::min<uint32_t>(
                static_cast<uint32_t>(m - nLow) * LEVEL_MAX / static_cast<uint32_t>(nHigh - nLow), LEVEL_MAX));
    }
}

bool CEnhanceDynamic::SingleHDR()
{
    const double dStored = m_Param.m_dRatio;
    if (!std::isfinite(dStored))
        return false;
    // Negative ratios also count as automatic.
    const bool bAutomatic = dStored < AUTOMATIC_RATIO_BELOW;
    const CHalvicImage16& src = *m_pSrcImage;
    const int W = static_cast<int>(src.m_nWidth), H = static_cast<int>(src.m_nHeight);

    CChannel8 grey, smooth;
    if (!src.BuildGrayChannel(&grey))
        return false;
    SetProgress(PROGRESS_GREY);
    const CChannel8* pLocal = &grey;
    if (m_Param.m_nSmooth != 0)
    {
        CChannelOP op;
        // The radius grows with the shorter side: 2000 pixels and F = 50 give 2000 * 50 / 500 =
        // 200.
        if (!op.Feather(&grey, &smooth, std::min(W, H) * static_cast<double>(m_Param.m_nSmooth) / SMOOTH_DIVISOR))
            return false;
        pLocal = &smooth;
    }
    SetProgress(PROGRESS_SMOOTHED);

    HDR_WEIGHTS weights;
    MakeHDRWeights(m_Param, weights);
    // Measured on the unsmoothed grey plane, because blurring would pull extreme values inward and
    // lower the counted share.
    const double dRatio = bAutomatic ? GetRatioByHistogram(&grey) : dStored;
    std::vector<uint16_t> rgBright(CURVE_ENTRIES), rgDark(CURVE_ENTRIES);
    MakeHDRCurves(dRatio, rgBright.data(), rgDark.data());
    // Stays empty for a stored ratio, which needs no statistics.
    std::vector<uint32_t> rgHistogram(bAutomatic ? CURVE_ENTRIES : 0, 0);
    std::mutex csHistogram;

    CHalvicImage16& dst = *m_pDstImage;
    const bool bOk = RunPointRows(W, H, [&](int nFrom, int nTo) {
        // Each strip counts into its own table, so the lock is taken once per strip instead of
        // once per value.
        std::vector<uint32_t> rgLocal(bAutomatic ? CURVE_ENTRIES : 0, 0);
        for (int y = nFrom; y < nTo; y++)
        {
            const CPixel16* pIn = src.GetBuffer(0, y);
            CPixel16* pOut = dst.GetBuffer(0, y);
            const uint8_t* pBrightness = pLocal->GetBuffer(0, y);
            for (int x = 0; x < W; x++)
            {
                const CPixel16 p = pIn[x];
                const int b = pBrightness[x];
                const int32_t wD = weights.nDark[b], wO = weights.nSame[b], wB = weights.nBright[b];
                const auto Mix = [&](uint16_t v) {
                    // With weights 64, 128 and 64, a value of 20000 whose dark and bright versions
                    // are 12000 and 30000 becomes 5248000 / 256 = 20500. The clamp is needed
                    // because a negative unchanged weight can push the sum outside the level
                    // range.
                    return ClampLevel((wD * rgDark[v] + wO * v + wB * rgBright[v]) / WEIGHT_SUM);
                };
                const CPixel16 out(Mix(p.r), Mix(p.g), Mix(p.b), p.a);
                pOut[x] = out;
                if (bAutomatic)
                {
                    // All three components count into one histogram of the mapped values, since a
                    // single stretch table is later applied to all of them.
                    rgLocal[out.r]++;
                    rgLocal[out.g]++;
                    rgLocal[out.b]++;
                }
            }
        }
        if (bAutomatic)
        {
            // Strips may finish at the same time, so adding to the shared histogram is serialised.
            // Addition gives the same totals in any order, so the split does not affect the
            // stretch.
            std::lock_guard<std::mutex> lock(csHistogram);
            for (int i = 0; i < CURVE_ENTRIES; i++)
                rgHistogram[i] += rgLocal[i];
        }
        return true;
    });
    if (!bOk)
        return false;
    SetProgress(PROGRESS_MAPPED);

    // The stretch needs the histogram of the whole picture, so it can only run as a second pass
    // after every strip has finished. With a stored ratio the mapped pixels are already the
    // result.
    if (bAutomatic)
    {
        std::vector<uint16_t> rgStretch(CURVE_ENTRIES);
        MakeStretchTable(rgHistogram.data(), src.m_nTotalPixel, rgStretch.data());
        const uint16_t* p = rgStretch.data();
        MapCurveImage(dst, dst, {p, p, p});
    }
    SetProgress(PROGRESS_DONE);
    return true;
}

SCHEME_STEP_ALGORITHM(35, CEnhanceDynamic);
