// Each strip stretches, blurs and blends its own block; the context rows keep the blur of the strip's own rows that
// of its neighbourhood.
#include "Src/Algorithm/Filters/Blur/DiffuseFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Src/Algorithm/Adjust/ChannelCurves.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

// Runs the diffuse step from record to finished picture. DoAlgorithm checks the record, prepares
// the destination and keeps the record in m_Param, which the strips then read. In each strip
// DoProcess stretches the levels into the destination block, blurs that block into a separate
// image and blends the blur with the unstretched source over the same destination. The destination
// block is therefore scratch space first and result last, and the source pixels have to stay
// intact until the blend.
static_assert(sizeof(CDiffuseFilter::_PARAM_) == 32, "the diffuse record is 32 bytes");
static_assert(offsetof(CDiffuseFilter::_PARAM_, m_bAddGlow) == 2 &&
                  offsetof(CDiffuseFilter::_PARAM_, m_dBlurRadius) == 8 &&
                  offsetof(CDiffuseFilter::_PARAM_, m_nMix) == 16 &&
                  offsetof(CDiffuseFilter::_PARAM_, m_nBrightLimit) == 20 &&
                  offsetof(CDiffuseFilter::_PARAM_, m_nDarkLimit) == 24,
              "diffuse record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
// Glow: lo = 55000 - 100 x bright limit, hi = 60000 - 30 x bright limit.
constexpr int64_t GLOW_LOW = 55000;
constexpr int64_t GLOW_LOW_STEP = 100;
constexpr int64_t GLOW_HIGH = 60000;
constexpr int64_t GLOW_HIGH_STEP = 30;
// Soft focus: lo = 30 x dark limit, hi = 65535 - 200 x bright limit.
constexpr int64_t SOFT_LOW_STEP = 30;
constexpr int64_t SOFT_HIGH_STEP = 200;
constexpr int64_t PERCENT = 100;
constexpr int PROGRESS_STRETCHED = 10;
constexpr int PROGRESS_BLURRED = 70;

uint16_t ClampLevel(int64_t v)
{
    // Clamping comes before the narrowing: a glow sum of 70000 would otherwise wrap to 4464, a
    // dark spot in a highlight.
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}
} // namespace

CDiffuseFilter::_PARAM_::_PARAM_()
{
    // Clears the reserved bytes too, so that two records with equal settings are equal byte for
    // byte.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CDiffuseFilter::CDiffuseFilter() = default;

CDiffuseFilter::~CDiffuseFilter() = default;

bool CDiffuseFilter::DoAlgorithm()
{
    _PARAM_ param;
    if (m_pSrcImage == nullptr || m_pSrcImage->m_pBits == nullptr || m_pDstImage == nullptr ||
        !CopyParamRecord(param, m_pParam))
        return false;
    const double dRadius = param.m_dBlurRadius;
    // PrepareDestination stands last so that a refused radius returns before the destination is
    // touched.
    if (!std::isfinite(dRadius) || dRadius > CGaussBlur::GAUSS_MAX_RADIUS || !PrepareDestination(m_pSrcImage, m_pDstImage))
        return false;
    m_Param = param;
    CGaussBlur blur;
    // The rows of context a strip needs above and below: radius 10 gives scale 4 and int(1 + 40 -
    // 4) = 37. A negative radius counts as 0 and needs none.
    const int nOverlap = std::max(0, blur.DecideRadius(std::max(0.0, dRadius)));
    const bool bOk = RunSizeCutStrips(nOverlap, false);
    SetProgress(100);
    return bOk;
}

void CDiffuseFilter::MakeStretchTable(const _PARAM_& param, uint16_t* pTable)
{
    int64_t lo, hi;
    if (param.m_bAddGlow != 0)
    {
        // A bright limit of 50 gives lo = 50000 and hi = 58500, so level 54250 maps to 4250 *
        // 65535 / 8500 = 32767. The 64-bit constants keep the products from overflowing for any
        // 32-bit limit in the record.
        lo = GLOW_LOW - GLOW_LOW_STEP * param.m_nBrightLimit;
        hi = GLOW_HIGH - GLOW_HIGH_STEP * param.m_nBrightLimit;
    }
    else
    {
        lo = SOFT_LOW_STEP * param.m_nDarkLimit;
        hi = LEVEL_MAX - SOFT_HIGH_STEP * param.m_nBrightLimit;
    }
    for (int64_t v = 0; v < CURVE_ENTRIES; v++)
    {
        // Testing lo first means the division below is reached only with lo <= v < hi, so hi - lo
        // is never zero there.
        if (v < lo)
            pTable[v] = 0;
        else if (v < hi)
            pTable[v] = ClampLevel(static_cast<int64_t>((v - lo) * 65535.0 / static_cast<double>(hi - lo)));
        else
            pTable[v] = LEVEL_MAX;
    }
}

bool CDiffuseFilter::Preprocess(const CHalvicImage16* pSrc, CHalvicImage16* pDst) const
{
    if (pDst != pSrc && !pDst->DuplicateFrom(pSrc))
        return false;
    std::vector<uint16_t> rgTable(CURVE_ENTRIES);
    MakeStretchTable(m_Param, rgTable.data());
    const uint16_t* p = rgTable.data();
    return MapCurveImage(*pDst, *pDst, {p, p, p});
}

void CDiffuseFilter::BlendResult(const CHalvicImage16* pSrc, const CHalvicImage16* pBlurred, CHalvicImage16* pDst) const
{
    const int64_t m = m_Param.m_nMix;
    const bool bGlow = m_Param.m_bAddGlow != 0;
    // At mix 50 a glow turns source 40000 and blur 30000 into 55000; at mix 30 a soft focus gives
    // (40000 * 70 + 30000 * 30) / 100 = 37000. A mix above 100 makes the source's weight negative,
    // which the clamp absorbs.
    const auto Blend = [&](int64_t nSource, int64_t nBlurred) {
        return bGlow ? ClampLevel(nSource + nBlurred * m / PERCENT)
                     : ClampLevel((nSource * (PERCENT - m) + nBlurred * m) / PERCENT);
    };
    // A picture run as one task blends in row strips of its own on the helper pool.
    const int W = static_cast<int>(pDst->m_nWidth);
    RunPointRows(W, static_cast<int>(pDst->m_nHeight), [&](int nFrom, int nTo) {
        const size_t nEnd = static_cast<size_t>(nTo) * W;
        const CPixel16* s = pSrc->m_pBits;
        const CPixel16* b = pBlurred->m_pBits;
        CPixel16* d = pDst->m_pBits;
        for (size_t i = static_cast<size_t>(nFrom) * W; i < nEnd; i++)
        {
            d[i].r = Blend(s[i].r, b[i].r);
            d[i].g = Blend(s[i].g, b[i].g);
            d[i].b = Blend(s[i].b, b[i].b);
        }
        return true;
    });
}

bool CDiffuseFilter::DoProcess(ALGORITHM_TASK* pTask)
{
    const CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    // Only a task that covers the whole picture reports progress here; strips would each report
    // their own share as the total.
    const bool bWhole = !HaveMultipleTasks();
    // One task works on the images themselves: the source must survive the stretch written into the destination.
    CHalvicImage16 sourceCopy;
    if (pSrc == pDst)
    {
        if (!sourceCopy.DuplicateFrom(pSrc))
            return false;
        pSrc = &sourceCopy;
    }
    if (!Preprocess(pSrc, pDst))
        return false;
    if (bWhole)
        SetProgress(PROGRESS_STRETCHED);
    // The blur refuses to write into its own input, so it needs an image of its own.
    CHalvicImage16 blurred;
    CGaussBlur blur;
    if (bWhole)
        blur.SetProgressInfo(this, PROGRESS_STRETCHED, PROGRESS_BLURRED);
    // Negative radii are raised to 0 just as for the overlap, so the blur's reach matches the
    // context rows.
    if (!blur.GaussBlur(pDst, &blurred, std::max(0.0, m_Param.m_dBlurRadius)))
        return false;
    if (bWhole)
        SetProgress(PROGRESS_BLURRED);
    BlendResult(pSrc, &blurred, pDst);
    return true;
}

SCHEME_STEP_ALGORITHM(28, CDiffuseFilter);
