// The five steps become three line and contrast curves: brightness and contrast alike on all channels, then a gain
// per channel whose luma-weighted mean is 1, so colour steps move the balance and keep greys grey.
#include "Src/Algorithm/Adjust/Visual.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

static_assert(sizeof(CVisual::_PARAM_) == 28, "the five-slider record is 28 bytes");
static_assert(offsetof(CVisual::_PARAM_, m_nContrast) == 4 && offsetof(CVisual::_PARAM_, m_nBrightness) == 8 &&
                  offsetof(CVisual::_PARAM_, m_nRed) == 12 && offsetof(CVisual::_PARAM_, m_nGreen) == 16 &&
                  offsetof(CVisual::_PARAM_, m_nBlue) == 20 && offsetof(CVisual::_PARAM_, m_nAmount) == 24,
              "five-slider record offsets");

namespace
{
constexpr int DEFAULT_AMOUNT = 50;
constexpr double PERCENT = 100.0;
constexpr double DARKER_SCALE = 200.0;
constexpr double CONTRAST_SCALE = 300.0;
constexpr double SHOULDER = 20000.0;
constexpr double DARKER_SHOULDER = 5000.0;
constexpr double CHANNEL_STEP = 70;
constexpr double CHANNEL_MID = 32768;
// Powers are multiplied out step by step, as the dialog's small steps have always been; only a damaged record has
// more steps than this, and those go through pow so that they end at once.
constexpr int64_t MULTIPLIED_STEPS_MAX = 64;

// dBase multiplied nSteps times onto 1.0.
double StepPower(double dBase, int32_t nSteps)
{
    const int64_t n = std::llabs(static_cast<int64_t>(nSteps));
    if (n > MULTIPLIED_STEPS_MAX)
        return std::pow(dBase, static_cast<double>(n));
    double d = 1.0;
    for (int64_t i = 0; i < n; i++)
        d *= dBase;
    return d;
}
} // namespace

CVisual::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_nAmount = DEFAULT_AMOUNT;
}

bool CVisual::_PARAM_::AllStepsZero() const
{
    return m_nContrast == 0 && m_nBrightness == 0 && m_nRed == 0 && m_nGreen == 0 && m_nBlue == 0;
}

CVisual::CVisual() = default;

CVisual::~CVisual() = default;

bool CVisual::PrepareCurve()
{
    m_pCurves.reset(new (std::nothrow) uint16_t[3 * CURVE_ENTRIES]);
    if (!m_pCurves)
        return false;
    const int64_t A = m_Param.m_nAmount;
    uint16_t* rgTable[3] = {m_pCurves.get(), m_pCurves.get() + CURVE_ENTRIES, m_pCurves.get() + 2 * CURVE_ENTRIES};
    CCurveFactory factory;

    // Brightness: brighter by one step's share with a shoulder that keeps white, or darker by a power.
    const int64_t b = m_Param.m_nBrightness;
    double dGain, dShoulder;
    if (b > 0)
    {
        dGain = 1 + double(b * A) / PERCENT;
        dShoulder = SHOULDER * std::trunc(dGain);
    }
    else
    {
        dGain = StepPower(1 - double(A) / DARKER_SCALE, m_Param.m_nBrightness);
        dShoulder = DARKER_SHOULDER;
    }
    for (uint16_t* pTable : rgTable)
        factory.MakeCurve(pTable, CURVE_IDENTITY_FIRST | CURVE_LINE, dGain, dShoulder);

    // Contrast about mid-grey, on top of the brightness.
    const int64_t c = m_Param.m_nContrast;
    const double dContrast =
        c > 0 ? 1 + double(c * A) / CONTRAST_SCALE : StepPower(1 - double(A) / CONTRAST_SCALE, m_Param.m_nContrast);
    for (uint16_t* pTable : rgTable)
        factory.MakeCurve(pTable, CURVE_CONTRAST, dContrast, SHOULDER);

    // Channel gains: the channel values over their 3 : 6 : 1 mean.
    // Whole numbers for every step and amount the dialog gives; doubles, so that no record can overflow them.
    const double R = double(m_Param.m_nRed) * double(A) * CHANNEL_STEP + CHANNEL_MID;
    const double G = double(m_Param.m_nGreen) * double(A) * CHANNEL_STEP + CHANNEL_MID;
    const double B = double(m_Param.m_nBlue) * double(A) * CHANNEL_STEP + CHANNEL_MID;
    const double L = (3 * R + 6 * G + B) / 10;
    const double rgFactor[3] = {R / L, G / L, B / L};
    for (int k = 0; k < 3; k++)
    {
        const double f = rgFactor[k];
        factory.MakeCurve(rgTable[k], CURVE_LINE, f, f > 1 ? SHOULDER * f : 0);
    }
    return true;
}

bool CVisual::GetChangedImage(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nAmount)
{
    if (pSrc == nullptr || pSrc->m_pBits == nullptr || pDst == nullptr)
        return false;
    if (m_Param.AllStepsZero())
        return pDst == pSrc || pDst->DuplicateFrom(pSrc);
    if (!m_pCurves || nAmount != m_Param.m_nAmount)
    {
        m_Param.m_nAmount = nAmount;
        if (!PrepareCurve())
            return false;
    }
    if (!PrepareDestination(pSrc, pDst))
        return false;
    const uint16_t* p = m_pCurves.get();
    // Component 0 (blue) through the blue table, 1 through green, 2 through red.
    return MapCurveImage(*pSrc, *pDst, {p + 2 * CURVE_ENTRIES, p + CURVE_ENTRIES, p});
}

bool CVisual::DoAlgorithm()
{
    _PARAM_ param;
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(param, m_pParam))
        return false;
    m_Param = param;
    m_pCurves.reset();
    const bool bOk = GetChangedImage(m_pSrcImage, m_pDstImage, m_Param.m_nAmount);
    m_pCurves.reset();
    return bOk;
}
