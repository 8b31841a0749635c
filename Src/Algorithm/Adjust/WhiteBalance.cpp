// The correction is one line curve per channel, applied in one fused pass; the automatic mode composes it with the
// auto-level curves, so the picture is read three times (level histogram, reference, mapping) and written once.
#include "Src/Algorithm/Adjust/WhiteBalance.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/NeutralReference.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

namespace
{
// Reference components below this are raised towards it, so a channel at 0 gets a large but finite gain (0 becomes
// 256).
constexpr int COMPONENT_FLOOR = 4096;
constexpr int FLOOR_RAISE = 256;
// A reference with a component above this is halved, which keeps the gains of a bright reference moderate.
constexpr int COMPONENT_CEILING = 58000;
// The top levels over which each gain fades back to the identity, so white stays white.
constexpr double BALANCE_SHOULDER = 20000;
// The automatic choice stretches the picture without cutting any pixels.
constexpr double AUTO_LEVEL_CUT = 0;

std::unique_ptr<uint16_t[]> AllocateCurves()
{
    return std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[3 * CURVE_ENTRIES]);
}

CHANNEL_CURVES CurvesOf(const uint16_t* p)
{
    return {p, p + CURVE_ENTRIES, p + 2 * CURVE_ENTRIES};
}
} // namespace

void MakeBalanceCurves(CPixel16 pxRef, uint16_t* pCurves)
{
    int rgc[3] = {pxRef.b, pxRef.g, pxRef.r};
    for (int& c : rgc)
        if (c < COMPONENT_FLOOR)
            c += ((COMPONENT_FLOOR - c) * FLOOR_RAISE) / COMPONENT_FLOOR;
    if (*std::max_element(rgc, rgc + 3) > COMPONENT_CEILING)
        for (int& c : rgc)
            c /= 2;
    int y = (3 * rgc[2] + 6 * rgc[1] + rgc[0]) / 10;
    if (y == 0)
        y = 1;
    CCurveFactory factory;
    for (int k = 0; k < 3; k++)
        factory.MakeCurve(pCurves + static_cast<size_t>(k) * CURVE_ENTRIES, CURVE_IDENTITY_FIRST | CURVE_LINE,
                          static_cast<double>(y) / rgc[k], BALANCE_SHOULDER);
}

CWhiteBalance::CWhiteBalance() = default;

CWhiteBalance::~CWhiteBalance() = default;

bool CWhiteBalance::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || m_pParam == nullptr)
        return false;
    std::memcpy(static_cast<void*>(&m_pxRef), m_pParam, sizeof(m_pxRef));
    auto pCurves = AllocateCurves();
    if (!pCurves)
        return false;
    // The automatic mode balances the auto-levelled picture: the reference is found in the source as the level
    // curves map it, and the source is mapped once through the balance curves composed with the level curves (the
    // same values as levelling first and balancing the levelled picture). A failed choice fails the run, with the
    // destination untouched: no uncorrected picture is reported as balanced.
    if (m_pxRef.a != WHITE_BALANCE_AUTOMATIC)
    {
        if (!PrepareDestination(m_pSrcImage, m_pDstImage))
            return false;
        MakeBalanceCurves(m_pxRef, pCurves.get());
        return MapCurveImage(*m_pSrcImage, *m_pDstImage, CurvesOf(pCurves.get()));
    }
    auto pLevels = AllocateCurves();
    if (!pLevels || !CAutoLevel::AutoLevelCurves(m_pSrcImage, AUTO_LEVEL_CUT, pLevels.get()) ||
        !FindNeutralReference(*m_pSrcImage, CurvesOf(pLevels.get()), m_pxRef) ||
        !PrepareDestination(m_pSrcImage, m_pDstImage))
        return false;
    MakeBalanceCurves(m_pxRef, pCurves.get());
    for (size_t i = 0; i < 3 * CURVE_ENTRIES; i++)
        pLevels[i] = pCurves[(i / CURVE_ENTRIES) * CURVE_ENTRIES + pLevels[i]];
    return MapCurveImage(*m_pSrcImage, *m_pDstImage, CurvesOf(pLevels.get()));
}

bool CWhiteBalance::AutoChooseColor()
{
    if (!CheckSource() || m_pDstImage == nullptr)
        return false;
    CAutoLevel level;
    if (!level.AutoLevel(m_pSrcImage, m_pDstImage, AUTO_LEVEL_CUT))
        return false;
    return FindNeutralReference(*m_pDstImage, m_pxRef);
}

bool CWhiteBalance::WhiteBalance()
{
    if (m_pDstImage == nullptr || m_pDstImage->m_pBits == nullptr)
        return false;
    auto pCurves = AllocateCurves();
    if (!pCurves)
        return false;
    MakeBalanceCurves(m_pxRef, pCurves.get());
    return MapCurveImage(*m_pDstImage, *m_pDstImage, CurvesOf(pCurves.get()));
}

SCHEME_STEP_ALGORITHM(15, CWhiteBalance);
