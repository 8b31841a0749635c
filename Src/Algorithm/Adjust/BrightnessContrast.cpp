// Brightness then contrast folded into one table; the values are used as doubles, so no record overflows.
#include "Src/Algorithm/Adjust/BrightnessContrast.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

// Turns a brightness and a contrast setting into a single 65536-entry lookup table and runs the
// picture through it. DoAlgorithm allocates the table, lets StartPointRun prepare the run, has
// MakeTable fill the table from m_Param and hands it to MapCurveImage. The asserts pin the stored
// record's layout, which must not shift.
static_assert(sizeof(CBrightnessContrast::_PARAM_) == 12, "the brightness/contrast record is 12 bytes");
static_assert(offsetof(CBrightnessContrast::_PARAM_, nBrightness) == 4 &&
                  offsetof(CBrightnessContrast::_PARAM_, nContrast) == 8,
              "brightness/contrast record offsets");

namespace
{
// Brighter: up to twice as bright with the top levels bent back so that white stays white. Darker: down to half.
constexpr double BRIGHTER_SCALE = 100.0;
constexpr double DARKER_SCALE = 200.0;
constexpr double CONTRAST_SCALE = 100.0;
constexpr double SHOULDER = 20000.0;
} // namespace

CBrightnessContrast::_PARAM_::_PARAM_()
{
    // Zeroing first also clears the reserved bytes; nSize must follow, or it would be wiped.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CBrightnessContrast::CBrightnessContrast() = default;

CBrightnessContrast::~CBrightnessContrast() = default;

void CBrightnessContrast::MakeTable(const _PARAM_& param, uint16_t* pCurve)
{
    CCurveFactory factory;
    // As a double, b keeps the divisions below fractional: 50 gives a factor of 1.5, -50 gives
    // 0.75, and 0 takes the second branch with exactly 1.
    const double b = param.nBrightness;
    if (b > 0)
        factory.MakeCurve(pCurve, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + b / BRIGHTER_SCALE, SHOULDER);
    else
        factory.MakeCurve(pCurve, CURVE_IDENTITY_FIRST | CURVE_LINE, 1 + b / DARKER_SCALE, 0);
    // No CURVE_IDENTITY_FIRST here, since this call works on the brightness curve already in
    // pCurve. Contrast -100 gives 0, 0 gives 1 and 100 gives 2.
    factory.MakeCurve(pCurve, CURVE_CONTRAST, (param.nContrast + CONTRAST_SCALE) / CONTRAST_SCALE, SHOULDER);
}

bool CBrightnessContrast::DoAlgorithm()
{
    std::unique_ptr<uint16_t[]> pCurve(new (std::nothrow) uint16_t[CURVE_ENTRIES]);
    // The table is tested first, so running out of memory returns before StartPointRun touches
    // anything.
    if (!pCurve || !StartPointRun(*this, m_Param))
        return false;
    if (m_Param.nBrightness == 0 && m_Param.nContrast == 0)
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    MakeTable(m_Param, pCurve.get());
    const uint16_t* p = pCurve.get();
    const bool bOk = MapCurveImage(*m_pSrcImage, *m_pDstImage, {p, p, p});
    SetProgress(100);
    return bOk;
}

SCHEME_STEP_ALGORITHM(18, CBrightnessContrast);
