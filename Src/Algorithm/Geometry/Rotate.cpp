// Free rotation: every destination pixel fetches the source position that turns onto it, bilinear with 8-bit
// weights summing to 256 a direction (so an opaque interior stays opaque and colours keep their level); the rows
// are independent, so they run as strips of the helper pool and give the one-task result exactly.
#include "Src/Algorithm/Geometry/Rotate.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

static_assert(sizeof(CRotate::_PARAM_) == 24, "the rotation record is 24 bytes");
static_assert(offsetof(CRotate::_PARAM_, m_dAngle) == 8 && offsetof(CRotate::_PARAM_, m_bCrop) == 16,
              "rotation record offsets");

namespace
{
// Progress after the set-up and at the end.
constexpr int PROGRESS_PREPARED = 5;
constexpr int PROGRESS_DONE = 100;
// Rows between abort polls inside a strip.
constexpr int ABORT_POLL_ROWS = 64;

// Positions along a row are stepped in 32.32 fixed point: exact integer steps, and far finer than the weights.
constexpr int ROW_FRACTION_BITS = 32;
constexpr int ROW_TO_WARP_SHIFT = ROW_FRACTION_BITS - WARP_WEIGHT_BITS;

int64_t RowFixed(double x)
{
    return static_cast<int64_t>(std::llround(x * double(int64_t(1) << ROW_FRACTION_BITS)));
}

// One destination row: pixel j fetches the source at (x0 + j dx, y0 + j dy). Every position of a turn lies within
// a few picture sides of the picture, so the 32.32 values stay far inside int64.
TREVIX_CLONES_AVX2 void RotateRow(const CHalvicImage16& src, CPixel16* pOut, int nWidth, double x0, double y0,
                                  double dx, double dy)
{
    const int64_t nX0 = RowFixed(x0 + WARP_SNAP), nY0 = RowFixed(y0 + WARP_SNAP);
    const int64_t nDX = RowFixed(dx), nDY = RowFixed(dy);
    for (int j = 0; j < nWidth; j++)
        pOut[j] = WarpSampleFixed(src, (nX0 + j * nDX) >> ROW_TO_WARP_SHIFT, (nY0 + j * nDY) >> ROW_TO_WARP_SHIFT);
}
} // namespace

void Rotate(double& x, double& y, const CPointI& centre, double s, double c)
{
    const double dx = x - centre.x, dy = y - centre.y;
    x = dx * c - dy * s + centre.x;
    y = dx * s + dy * c + centre.y;
}

CRotate::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nSize = sizeof(*this);
}

CRotate::CRotate() = default;

CRotate::~CRotate() = default;

void CRotate::SourcePosition(int j, int i, double& x, double& y) const
{
    // The turn back by the angle about the destination centre, then over to the source centre.
    const double dx = j - m_dDstCenterX, dy = i - m_dDstCenterY;
    x = dx * m_dCos + dy * m_dSin + m_dSrcCenterX;
    y = -dx * m_dSin + dy * m_dCos + m_dSrcCenterY;
}

bool CRotate::ProcessRows(int nFrom, int nTo)
{
    const int nWidth = static_cast<int>(m_imgResult.m_nWidth);
    for (int i = nFrom; i < nTo; i++)
    {
        if ((i - nFrom) % ABORT_POLL_ROWS == 0 && AssertAbort())
            return true;
        double x0 = 0, y0 = 0;
        SourcePosition(m_ptOrigin.x, m_ptOrigin.y + i, x0, y0);
        // One step right in the destination is (cos, -sin) in the source.
        RotateRow(*m_pSource, m_imgResult.GetBuffer(0, i), nWidth, x0, y0, m_dCos, -m_dSin);
    }
    return true;
}

CRectI CRotate::FindCropRect() const
{
    return FindCoveredCrop(m_nBoxWidth, m_nBoxHeight, m_dDstCenterX, m_dDstCenterY, CropPoints::Corners);
}

bool CRotate::DoAlgorithm()
{
    m_imgResult.Free();
    m_pSource = m_pSrcImage;
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(m_param, m_pParam))
        return false;
    const double dAngle = m_param.m_dAngle;
    if (!std::isfinite(dAngle))
        return false;
    if (dAngle == 0.0)
    {
        // A copy, uncropped even when a crop was asked for.
        SetProgress(PROGRESS_DONE);
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    }
    m_dSin = std::sin(dAngle);
    m_dCos = std::cos(dAngle);
    const double dW = m_pSrcImage->m_nWidth, dH = m_pSrcImage->m_nHeight;
    const double dNewW = std::trunc(std::fabs(dW * m_dCos) + std::fabs(dH * m_dSin));
    const double dNewH = std::trunc(std::fabs(dH * m_dCos) + std::fabs(dW * m_dSin));
    // Sides stay below twice the source's, far inside uint32; Create refuses what does not fit in memory.
    m_nBoxWidth = uint32_t(std::max(1.0, dNewW));
    m_nBoxHeight = uint32_t(std::max(1.0, dNewH));
    m_dSrcCenterX = (dW - 1) / 2;
    m_dSrcCenterY = (dH - 1) / 2;
    m_dDstCenterX = (m_nBoxWidth - 1) / 2.0;
    m_dDstCenterY = (m_nBoxHeight - 1) / 2.0;
    // A crop is known from the geometry alone, so only its window is rendered. With no fully covered pixel (a
    // picture of one pixel turned off its grid) the whole turned picture is kept.
    CRectI rcWindow(0, 0, int(m_nBoxWidth), int(m_nBoxHeight));
    if (m_param.m_bCrop != 0)
    {
        const CRectI rcCrop = FindCropRect();
        if (rcCrop.width > 0 && rcCrop.height > 0)
            rcWindow = rcCrop;
    }
    SetProgress(PROGRESS_PREPARED);
    if (!RenderWindow(rcWindow))
        return false;
    SetProgress(PROGRESS_DONE);
    return true;
}

SCHEME_STEP_ALGORITHM(8, CRotate);
