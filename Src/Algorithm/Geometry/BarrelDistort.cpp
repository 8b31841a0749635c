// Barrel correction: each destination pixel fetches the source at its radially moved position, bilinear as the free
// rotation; rows are independent and run as strips of the helper pool with the one-task result.
#include "Src/Algorithm/Geometry/BarrelDistort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

static_assert(sizeof(CBarrelDistort::_PARAM_) == 24, "the barrel record is 24 bytes");
static_assert(offsetof(CBarrelDistort::_PARAM_, m_dAmount) == 8 && offsetof(CBarrelDistort::_PARAM_, m_bCrop) == 16,
              "barrel record offsets");

namespace
{
// The whole picture is scaled by 1 - k / RESCALE_DIVISOR so that it roughly keeps its extent.
constexpr double RESCALE_DIVISOR = 5.0;
constexpr int PROGRESS_DONE = 100;
constexpr int ABORT_POLL_ROWS = 64;

// Destination row i from column j0 on: pixel j fetches the source at centre + (j - cx, i - cy) s (1 + k q), q the
// squared distance from the centre in diagonals. The positions are worked out first in a loop of plain arithmetic
// the compiler vectorises (rgX, rgY: nWidth values of scratch), then sampled.
TREVIX_CLONES_AVX2 void BarrelRow(const CHalvicImage16& src, CPixel16* pOut, int nWidth, int j0, int i, double dCx,
                                  double dCy, double dDiagonal, double dScale, double k, double* rgX, double* rgY)
{
    // f = s (1 + k (dx^2 + dy^2) / D^2) = fRow + fCol dx^2 along the row.
    const double dy = i - dCy;
    const double fCol = dScale * k / (dDiagonal * dDiagonal);
    const double fRow = dScale + fCol * dy * dy;
    // In fixed point, shifted up by one pixel and clamped to [0, side + 1 pixel]: every position a pixel or more
    // outside then samples nothing, and truncation is the floor.
    constexpr double SNAP = WARP_SNAP * WARP_FIXED_ONE + WARP_FIXED_ONE;
    const double dMaxX = (double(src.m_nWidth) + 1) * WARP_FIXED_ONE;
    const double dMaxY = (double(src.m_nHeight) + 1) * WARP_FIXED_ONE;
    for (int n = 0; n < nWidth; n++)
    {
        const double dx = j0 + n - dCx;
        const double f = fRow + fCol * dx * dx;
        rgX[n] = std::min(dMaxX, std::max(0.0, (dCx + dx * f) * WARP_FIXED_ONE + SNAP));
        rgY[n] = std::min(dMaxY, std::max(0.0, (dCy + dy * f) * WARP_FIXED_ONE + SNAP));
    }
    for (int n = 0; n < nWidth; n++)
        pOut[n] = WarpSampleFixed(src, WARP_FIXED(rgX[n]) - WARP_FIXED_ONE, WARP_FIXED(rgY[n]) - WARP_FIXED_ONE);
}
} // namespace

CBarrelDistort::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = sizeof(*this);
}

CBarrelDistort::CBarrelDistort() = default;

CBarrelDistort::~CBarrelDistort() = default;

void CBarrelDistort::SourcePosition(int j, int i, double& x, double& y) const
{
    const double dx = j - m_dCx, dy = i - m_dCy;
    const double f = m_dScale * (1.0 + m_param.m_dAmount * (dx * dx + dy * dy) / (m_dDiagonal * m_dDiagonal));
    x = m_dCx + dx * f;
    y = m_dCy + dy * f;
}

bool CBarrelDistort::ProcessRows(int nFrom, int nTo)
{
    const int nWidth = static_cast<int>(m_imgResult.m_nWidth);
    std::vector<double> rgX(static_cast<size_t>(nWidth)), rgY(static_cast<size_t>(nWidth));
    for (int i = nFrom; i < nTo; i++)
    {
        if ((i - nFrom) % ABORT_POLL_ROWS == 0 && AssertAbort())
            return true;
        BarrelRow(*m_pSource, m_imgResult.GetBuffer(0, i), nWidth, m_ptOrigin.x, m_ptOrigin.y + i, m_dCx, m_dCy,
                  m_dDiagonal, m_dScale, m_param.m_dAmount, rgX.data(), rgY.data());
    }
    return true;
}

CRectI CBarrelDistort::FindCropRect() const
{
    return FindCoveredCrop(m_pSource->m_nWidth, m_pSource->m_nHeight, m_dCx, m_dCy, CropPoints::CornersAndMidpoints);
}

bool CBarrelDistort::DoAlgorithm()
{
    m_imgResult.Free();
    m_pSource = m_pSrcImage;
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(m_param, m_pParam))
        return false;
    const double k = m_param.m_dAmount;
    if (!(std::fabs(k) <= BARREL_MAX_AMOUNT))
        return false;
    if (k == 0.0)
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    const double dW = m_pSrcImage->m_nWidth, dH = m_pSrcImage->m_nHeight;
    m_dCx = dW / 2;
    m_dCy = dH / 2;
    m_dDiagonal = std::hypot(dW, dH);
    m_dScale = 1.0 - k / RESCALE_DIVISOR;
    CRectI rcWindow(0, 0, int(dW), int(dH));
    if (m_param.m_bCrop != 0)
    {
        const CRectI rcCrop = FindCropRect();
        if (rcCrop.width > 0 && rcCrop.height > 0)
            rcWindow = rcCrop;
    }
    if (!RenderWindow(rcWindow))
        return false;
    SetProgress(PROGRESS_DONE);
    return true;
}

SCHEME_STEP_ALGORITHM(10, CBarrelDistort);
