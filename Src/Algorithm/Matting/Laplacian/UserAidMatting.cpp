// User-aided matting through the conjugate-gradient solver, and its gradient reference image.
#include "Src/Algorithm/Matting/Laplacian/UserAidMatting.h"

#include <algorithm>
#include <cstring>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianOptimizeV2.h"

namespace
{
// The blur deviation is the mask's short side over this.
constexpr double BLUR_DIVISOR = 50.0;
constexpr int MASK_HALF = 128;
constexpr uint32_t WHITE = 65535;

// One component pushed toward target with weight w of 256.
inline uint16_t Push(uint32_t nValue, uint32_t nTarget, uint32_t w)
{
    // The weights add up to 256, so the shift by 8 brings the blend back to 16 bits, dropping the
    // fraction; the largest sum, 65535 * 256, still fits in 32 bits.
    return static_cast<uint16_t>((nTarget * w + nValue * (256 - w)) >> 8);
}
} // namespace

CUserAidMatting::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(_PARAM_);
}

CUserAidMatting::CUserAidMatting() = default;

CUserAidMatting::~CUserAidMatting() = default;

bool CUserAidMatting::DoAlgorithm()
{
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    CLaplacianOptimizeV2::_PARAM_ solverParam;
    solverParam.pRefImg = m_param.pRefImg;
    solverParam.pRefCh = nullptr;
    solverParam.bSingleWindow = 1;
    solverParam.pchAlpha = m_param.pchAlpha;
    solverParam.pchUnknown = m_param.pchUnknown;
    solverParam.nIterations = SOLVER_STEPS;

    CLaplacianOptimizeV2 solver;
    solver.m_pSrcImage = m_pSrcImage;
    solver.m_pDstImage = m_pDstImage;
    // The solver holds a pointer to the local record, so solverParam must outlive the DoAlgorithm
    // call below.
    solver.m_pParam = &solverParam;
    solver.SetProgressInfo(this, 0, 100);
    return solver.DoAlgorithm();
}

double CUserAidMatting::GradientBlurRadius(uint32_t nWidth, uint32_t nHeight)
{
    // The divisor is a double, so the quotient keeps its fraction: a 1000 x 640 mask gives 12.8.
    return std::min(nWidth, nHeight) / BLUR_DIVISOR;
}

bool CUserAidMatting::PrepareGradientReference(const CHalvicImage16* pImage, const CChannel8* pMask,
                                               CHalvicImage16* pReference)
{
    // The null tests must precede SameSize, which is handed the dereferenced planes; the output
    // must also differ from the const input, since its pixels get rewritten.
    if (pImage == nullptr || pImage->m_pBits == nullptr || pMask == nullptr || pMask->m_pBits == nullptr ||
        pReference == nullptr || pReference == pImage || !SameSize(*pImage, *pMask))
        return false;
    CChannel8 chBlurred;
    CGaussBlur blur;
    if (!blur.GaussBlurMask(pMask, &chBlurred, GradientBlurRadius(pMask->m_nWidth, pMask->m_nHeight)))
        return false;
    if (!pReference->DuplicateFrom(pImage))
        return false;
    // One flat index walks both planes, which relies on the size check above. Only b, g and r are
    // rewritten.
    for (uint32_t i = 0; i < pReference->m_nTotalPixel; ++i)
    {
        const int d = chBlurred.m_pBits[i];
        uint32_t w, nTarget;
        if (d >= MASK_HALF)
        {
            // d = 255 gives w = 256 and full white; d = 128 gives w = 2, a slight push.
            w = static_cast<uint32_t>(2 * d - 254);
            nTarget = WHITE;
        }
        else
        {
            // d = 127 gives w = 0 and leaves the pixel unchanged; d = 0 gives w = 254, so a
            // component of 65535 drops to 511, not 0.
            w = static_cast<uint32_t>((127 - d) * 2);
            nTarget = 0;
        }
        CPixel16& px = pReference->m_pBits[i];
        px.b = Push(px.b, nTarget, w);
        px.g = Push(px.g, nTarget, w);
        px.r = Push(px.r, nTarget, w);
    }
    return true;
}
