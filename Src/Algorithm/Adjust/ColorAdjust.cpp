// Both forms are table work: the colour balance is three line curves (the white balance's own, built once for every
// strip), the HSL form three 65536-entry curves on the HSL pixels; the hue range is a 65536-entry byte map. Each
// strip keeps a copy of its source row, so a run in place still blends with the untouched source.
#include "Src/Algorithm/Adjust/ColorAdjust.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Adjust/WhiteBalance.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

static_assert(sizeof(CColorAdjust::_PARAM_) == 56, "the colour adjustment record is 56 bytes");
static_assert(offsetof(CColorAdjust::_PARAM_, m_bColorBalance) == 4 && offsetof(CColorAdjust::_PARAM_, m_nRed) == 8 &&
                  offsetof(CColorAdjust::_PARAM_, m_nGreen) == 12 && offsetof(CColorAdjust::_PARAM_, m_nBlue) == 16 &&
                  offsetof(CColorAdjust::_PARAM_, m_nHue) == 20 && offsetof(CColorAdjust::_PARAM_, m_nSat) == 24 &&
                  offsetof(CColorAdjust::_PARAM_, m_nLum) == 28 &&
                  offsetof(CColorAdjust::_PARAM_, m_bUseRange) == 32 &&
                  offsetof(CColorAdjust::_PARAM_, m_nRange) == 36 && offsetof(CColorAdjust::_PARAM_, m_nOffset) == 52,
              "colour adjustment record offsets");

namespace
{
constexpr int PERCENT = 100;
constexpr int64_t HUE_TURN = 65536;
constexpr int64_t HALF_TURN = 32768;
// Colour balance: the reference starts at mid-grey and moves 256 levels a step of each shift.
constexpr int64_t BALANCE_CENTRE = 32768;
constexpr int64_t BALANCE_STEP = 256;
// Saturation: raising doubles at +50 with a shoulder of 5000 levels; lowering reaches grey at -100.
constexpr double SAT_RAISE_SCALE = 50.0;
constexpr double SAT_RAISE_SHOULDER = 5000;
constexpr double SAT_LOWER_SCALE = 100.0;
// Lightness: raising doubles at +100 with white held by a shoulder of 20000 levels; lowering reaches a third at -100.
constexpr double LUM_RAISE_SCALE = 100.0;
constexpr double LUM_RAISE_SHOULDER = 20000;
constexpr double LUM_LOWER_SCALE = 150.0;
// Hue range weights: 0..255, and the saturation at which a pixel of full map weight takes all of the change.
constexpr int64_t WEIGHT_MAX = 255;
constexpr int FULL_WEIGHT_SATURATION = 20000;

uint16_t BalanceLevel(int32_t nShift)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(BALANCE_CENTRE + BALANCE_STEP * nShift, 0, 65535));
}
} // namespace

void RangeToMap(const int32_t* pMarks, int32_t nOffset, uint8_t* pMap)
{
    // 64-bit throughout: marks and offset come from stored records and may be anything.
    const int64_t p0 = pMarks[0], p1 = pMarks[1], p2 = pMarks[2], p3 = pMarks[3];
    for (int64_t i = 0; i < HUE_TURN; i++)
    {
        const int64_t b = (i + nOffset) % HUE_TURN;
        int64_t w;
        if (b < p0)
            w = 0;
        else if (b < p1)
            w = (b - p0) * WEIGHT_MAX / (p1 - p0);
        else if (b < p2)
            w = WEIGHT_MAX;
        else if (b < p3)
            w = WEIGHT_MAX - (b - p2) * WEIGHT_MAX / (p3 - p2);
        else
            w = 0;
        pMap[i] = static_cast<uint8_t>(w);
    }
}

CColorAdjust::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CColorAdjust::CColorAdjust() = default;

CColorAdjust::~CColorAdjust() = default;

void CColorAdjust::MakeHSLCurves(const _PARAM_& param, uint16_t* pCurves)
{
    uint16_t* pHue = pCurves;
    uint16_t* pSat = pCurves + CURVE_ENTRIES;
    uint16_t* pLum = pCurves + 2 * CURVE_ENTRIES;
    CCurveFactory factory;
    factory.MakeCurve(pHue, CURVE_IDENTITY_FIRST, 1.0, 1.0);
    const int64_t nTurn = int64_t(param.m_nHue) * HALF_TURN / PERCENT;
    for (int v = 0; v < CURVE_ENTRIES; v++)
        pHue[v] = static_cast<uint16_t>(((pHue[v] + HUE_TURN + nTurn) % HUE_TURN + HUE_TURN) % HUE_TURN);
    const double dSat = param.m_nSat;
    if (param.m_nSat > 0)
        factory.MakeCurve(pSat, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + dSat / SAT_RAISE_SCALE, SAT_RAISE_SHOULDER);
    else
        factory.MakeCurve(pSat, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + dSat / SAT_LOWER_SCALE, 0);
    const double dLum = param.m_nLum;
    if (param.m_nLum > 0)
        factory.MakeCurve(pLum, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + dLum / LUM_RAISE_SCALE, LUM_RAISE_SHOULDER);
    else
        factory.MakeCurve(pLum, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + dLum / LUM_LOWER_SCALE, 0);
}

bool CColorAdjust::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    const bool bBalance = m_Param.m_bColorBalance != 0;
    const bool bUnchanged = bBalance ? m_Param.m_nRed == 0 && m_Param.m_nGreen == 0 && m_Param.m_nBlue == 0
                                     : m_Param.m_nHue == 0 && m_Param.m_nSat == 0 && m_Param.m_nLum == 0;
    if (bUnchanged)
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    m_pwCurve.reset(new (std::nothrow) uint16_t[3 * CURVE_ENTRIES]);
    if (!m_pwCurve)
        return false;
    if (m_Param.m_bUseRange != 0)
    {
        if (!m_byHueMap)
            m_byHueMap.reset(new (std::nothrow) uint8_t[HUE_MAP_ENTRIES]);
        if (!m_byHueMap)
            return false;
        RangeToMap(m_Param.m_nRange, m_Param.m_nOffset, m_byHueMap.get());
    }
    if (bBalance)
    {
        m_pxBalance = CPixel16(BalanceLevel(m_Param.m_nRed), BalanceLevel(m_Param.m_nGreen),
                               BalanceLevel(m_Param.m_nBlue), WHITE_BALANCE_GIVEN);
        MakeBalanceCurves(m_pxBalance, m_pwCurve.get());
    }
    else
        MakeHSLCurves(m_Param, m_pwCurve.get());
    m_pIn = m_pSrcImage;
    m_pOut = m_pDstImage;
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
    m_pwCurve.reset();
    return bOk;
}

bool CColorAdjust::ProcessRows(int nFrom, int nTo)
{
    const size_t nWidth = m_pIn->m_nWidth;
    const int nCount = static_cast<int>(nWidth);
    const bool bBalance = m_Param.m_bColorBalance != 0;
    const bool bRange = m_Param.m_bUseRange != 0;
    const uint16_t* p0 = m_pwCurve.get();
    const uint16_t* p1 = p0 + CURVE_ENTRIES;
    const uint16_t* p2 = p0 + 2 * CURVE_ENTRIES;
    std::vector<CPixel16> rgSrc(nWidth), rgHsl(nWidth);
    for (int y = nFrom; y < nTo; y++)
    {
        CPixel16* pOut = m_pOut->GetBuffer(0, y);
        std::memcpy(static_cast<void*>(rgSrc.data()), m_pIn->GetBuffer(0, y), nWidth * sizeof(CPixel16));
        if (bBalance)
        {
            // Blue, green and red curves.
            MapCurveRows(*m_pIn, *m_pOut, {p0, p1, p2}, y, y + 1);
            if (bRange)
            {
                rgHsl = rgSrc;
                CColorSpace::RGBToHSL(rgHsl.data(), nCount);
            }
        }
        else
        {
            // Hue in the red slot, saturation in the green slot, lightness in the blue slot.
            rgHsl = rgSrc;
            CColorSpace::RGBToHSL(rgHsl.data(), nCount);
            for (size_t x = 0; x < nWidth; x++)
            {
                const CPixel16 h = rgHsl[x];
                pOut[x] = CPixel16(p0[h.r], p1[h.g], p2[h.b], h.a);
            }
            CColorSpace::HSLToRGB(pOut, nCount);
        }
        if (bRange)
            BlendingWithHueRange(rgSrc.data(), rgHsl.data(), pOut, nWidth);
    }
    return true;
}

void CColorAdjust::BlendingWithHueRange(const CPixel16* pSrc, const CPixel16* pHsl, CPixel16* pOut,
                                        size_t nWidth) const
{
    const uint8_t* pMap = m_byHueMap.get();
    for (size_t x = 0; x < nWidth; x++)
    {
        int w = pMap[pHsl[x].r];
        if (w == 0)
        {
            pOut[x] = pSrc[x];
            continue;
        }
        // Weakly saturated pixels take little of the change even inside the range.
        w = std::min(w * pHsl[x].g / FULL_WEIGHT_SATURATION, static_cast<int>(WEIGHT_MAX));
        const int k = static_cast<int>(WEIGHT_MAX) - w;
        CPixel16& o = pOut[x];
        o.r = static_cast<uint16_t>((o.r * w + pSrc[x].r * k) / WEIGHT_MAX);
        o.g = static_cast<uint16_t>((o.g * w + pSrc[x].g * k) / WEIGHT_MAX);
        o.b = static_cast<uint16_t>((o.b * w + pSrc[x].b * k) / WEIGHT_MAX);
    }
}

SCHEME_STEP_ALGORITHM(20, CColorAdjust);
