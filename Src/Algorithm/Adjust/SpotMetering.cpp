// One exposure curve for blue, green and red, applied from the source into the destination in one pass.
#include "Src/Algorithm/Adjust/SpotMetering.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

namespace
{
// The grey level the reference is brought to, and the range its own grey is taken within, so the gain stays
// between 0.5 and 2.5.
constexpr double TARGET_GREY = 25000.0;
constexpr int REFERENCE_GREY_MIN = 10000;
constexpr int REFERENCE_GREY_MAX = 50000;
// The top levels over which the gain fades back to the identity.
constexpr double SPOT_SHOULDER = 40000;
} // namespace

CSpotMetering::CSpotMetering() = default;

CSpotMetering::~CSpotMetering() = default;

void CSpotMetering::MakeSpotCurve(CPixel16 pxRef, uint16_t* pCurve)
{
    const int y = std::clamp(pxRef.GetGray2(), REFERENCE_GREY_MIN, REFERENCE_GREY_MAX);
    CCurveFactory().MakeCurve(pCurve, CURVE_IDENTITY_FIRST | CURVE_LINE, TARGET_GREY / y, SPOT_SHOULDER);
}

bool CSpotMetering::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || m_pParam == nullptr)
        return false;
    std::memcpy(static_cast<void*>(&m_pxRef), m_pParam, sizeof(m_pxRef));
    std::unique_ptr<uint16_t[]> pCurve(new (std::nothrow) uint16_t[CURVE_ENTRIES]);
    if (!pCurve || !PrepareDestination(m_pSrcImage, m_pDstImage))
        return false;
    MakeSpotCurve(m_pxRef, pCurve.get());
    const uint16_t* p = pCurve.get();
    return MapCurveImage(*m_pSrcImage, *m_pDstImage, {p, p, p});
}
