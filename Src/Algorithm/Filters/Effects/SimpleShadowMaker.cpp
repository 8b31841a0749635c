// Drop shadow: the silhouette's bounding box with a margin of three radii for the feathered edge, feathered with
// the shared mask feather, then black with the opacity in its alpha. Positions and sizes are computed wide and
// refused when they leave the int range, so no record makes them wrap.
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Geometry/GeometryRows.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

static_assert(sizeof(CSimpleShadowMaker::_PARAM_) == 36, "the shadow record is 36 bytes");

namespace
{
// Offsets are in thousandths of the reference size, the radius in 1/5000ths.
constexpr int64_t OFFSET_UNITS = 1000;
constexpr int64_t RADIUS_UNITS = 5000;
// The margin around the silhouette, in radii: room for the feathered edge.
constexpr int MARGIN_RADII = 3;
// Radii up to this do not blur.
constexpr double MIN_BLUR_RADIUS = 0.5;
constexpr int MAX_OPACITY = 100;
// 255 x 257 = 65535: a mask byte to a 16-bit alpha.
constexpr int BYTE_TO_WORD = 257;
constexpr int PROGRESS_MASKED = 30;
constexpr int PROGRESS_FEATHERED = 80;
constexpr int PROGRESS_DONE = 100;

bool FitsInt(int64_t v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

// First and one-past-last index of the non-zero alphas in one row, or (n, 0) when there is none.
void AlphaSpan(const CPixel16* pRow, int n, int& nFirst, int& nEnd)
{
    nFirst = n;
    nEnd = 0;
    for (int x = 0; x < n; x++)
        if (pRow[x].a != 0)
        {
            nFirst = x;
            break;
        }
    for (int x = n; x > nFirst; x--)
        if (pRow[x - 1].a != 0)
        {
            nEnd = x;
            break;
        }
}
} // namespace

CSimpleShadowMaker::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CSimpleShadowMaker::CSimpleShadowMaker() = default;

CSimpleShadowMaker::~CSimpleShadowMaker() = default;

CRectI CSimpleShadowMaker::AlphaBox(const CHalvicImage16& src)
{
    const int nW = static_cast<int>(src.m_nWidth), nH = static_cast<int>(src.m_nHeight);
    int nLeft = nW, nRight = 0, nTop = nH, nBottom = 0;
    for (int y = 0; y < nH; y++)
    {
        int nFirst = 0, nEnd = 0;
        AlphaSpan(src.GetBuffer(0, y), nW, nFirst, nEnd);
        if (nEnd <= nFirst)
            continue;
        nLeft = std::min(nLeft, nFirst);
        nRight = std::max(nRight, nEnd);
        nTop = std::min(nTop, y);
        nBottom = y + 1;
    }
    if (nRight <= nLeft)
        return CRectI();
    return CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

bool CSimpleShadowMaker::GetMask(int nMargin)
{
    const CRectI rcBox = AlphaBox(*m_pSrcImage);
    return rcBox.width > 0 && BuildMask(rcBox, nMargin);
}

bool CSimpleShadowMaker::BuildMask(const CRectI& rcBox, int nMargin)
{
    const CHalvicImage16& src = *m_pSrcImage;
    const int nLeft = rcBox.x, nTop = rcBox.y, nRight = rcBox.Right(), nBottom = rcBox.Bottom();
    const int64_t nMaskW = int64_t(nRight - nLeft) + 2 * int64_t(nMargin);
    const int64_t nMaskH = int64_t(nBottom - nTop) + 2 * int64_t(nMargin);
    const int64_t nX = int64_t(nLeft) + m_param.ptPosition.x + m_ptScaledOffset.x - nMargin;
    const int64_t nY = int64_t(nTop) + m_param.ptPosition.y + m_ptScaledOffset.y - nMargin;
    // The shadow's whole rectangle on the background, right and bottom edges included, stays in the int range.
    if (!FitsInt(nMaskW) || !FitsInt(nMaskH) || !FitsInt(nX) || !FitsInt(nY) || !FitsInt(nX + nMaskW) ||
        !FitsInt(nY + nMaskH) ||
        !m_Mask.Create(uint32_t(nMaskW), uint32_t(nMaskH)))
        return false;
    std::memset(m_Mask.m_pBits, 0, m_Mask.m_nbyteSize);
    m_ptResult = CPointI(int(nX), int(nY));
    // Only the box holds non-zero alphas; the margin stays 0.
    const int nBoxW = nRight - nLeft;
    ForRowBands(nBottom - nTop, uint64_t(nBoxW) * uint64_t(nBottom - nTop), 1, [&](int nFrom, int nTo) {
        for (int k = nFrom; k < nTo; k++)
        {
            const CPixel16* pIn = src.GetBuffer(nLeft, nTop + k);
            uint8_t* pOut = m_Mask.GetBuffer(nMargin, nMargin + k);
            for (int l = 0; l < nBoxW; l++)
                pOut[l] = static_cast<uint8_t>(pIn[l].a >> 8);
        }
    });
    return true;
}

bool CSimpleShadowMaker::DoAlgorithm()
{
    m_ptResult = CPointI(0, 0);
    m_Mask.Free();
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(m_param, m_pParam))
        return false;
    const int64_t s = std::max<int64_t>(REFERENCE_MIN, std::min(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight));
    // Truncated toward zero, as integer division does; the products are wide so no record overflows them.
    const int64_t nOffsetX = int64_t(m_param.ptOffset.x) * s / OFFSET_UNITS;
    const int64_t nOffsetY = int64_t(m_param.ptOffset.y) * s / OFFSET_UNITS;
    const int64_t nRadius = std::max<int64_t>(0, int64_t(m_param.nSoftness) * s / RADIUS_UNITS);
    const int64_t nMargin = MARGIN_RADII * nRadius;
    if (!FitsInt(nOffsetX) || !FitsInt(nOffsetY) || !FitsInt(nMargin))
        return false;
    m_ptScaledOffset = CPointI(int(nOffsetX), int(nOffsetY));
    const CRectI rcBox = AlphaBox(*m_pSrcImage);
    if (rcBox.width <= 0)
    {
        // No visible pixel: no shadow.
        m_pDstImage->Free();
        SetProgress(PROGRESS_DONE);
        return true;
    }
    if (!BuildMask(rcBox, int(nMargin)))
        return false;
    SetProgress(PROGRESS_MASKED);
    CChannel8 work;
    const double dRadius = double(nRadius);
    if (dRadius > MIN_BLUR_RADIUS)
    {
        CChannelOP op;
        if (!op.Feather(&m_Mask, &work, dRadius))
            return false;
    }
    else if (!work.DuplicateFrom(&m_Mask))
        return false;
    SetProgress(PROGRESS_FEATHERED);
    CHalvicImage16 shadow;
    if (!shadow.Create(work.m_nWidth, work.m_nHeight))
        return false;
    const int nOpacity = std::clamp(m_param.nOpacity, 0, MAX_OPACITY);
    const int nWidth = static_cast<int>(work.m_nWidth);
    ForRowBands(static_cast<int>(work.m_nHeight), uint64_t(work.m_nWidth) * work.m_nHeight, 1, [&](int nFrom, int nTo) {
        for (int y = nFrom; y < nTo; y++)
        {
            const uint8_t* pIn = work.GetBuffer(0, y);
            CPixel16* pOut = shadow.GetBuffer(0, y);
            for (int x = 0; x < nWidth; x++)
                pOut[x] = CPixel16(0, 0, 0, static_cast<uint16_t>(pIn[x] * BYTE_TO_WORD * nOpacity / MAX_OPACITY));
        }
    });
    SwapPlanes(*m_pDstImage, shadow);
    SetProgress(PROGRESS_DONE);
    return true;
}
