// In/out matting: the record, the hubs, and the pipeline's frame (status map, coarse alpha, refinement). The colour
// expansion is in InOutExpand.cpp, the foreground colours in InOutForeColor.cpp.
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/Laplacian/DoubleLaplacian.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Progress after each step of the pipeline; the refinement reports into the rest.
constexpr int PROGRESS_STATUS = 4;
constexpr int PROGRESS_EXPANDED = 40;
constexpr int PROGRESS_COARSE = 60;
constexpr int PROGRESS_DONE = 100;

// Mask levels: the inside mask marks the object above this value, the matte area includes pixels from it on.
constexpr uint8_t MASK_LEVEL = 128;

// Estimates closer than this cannot be told apart; the coarse alpha then follows the likelihood.
constexpr double MIN_ESTIMATE_DISTANCE = 2.0;
// A pixel this close to one of its estimates takes that side outright.
constexpr double SAME_COLOUR_DISTANCE = 0.05;

// True when the channel has a plane of the given size.
bool HasPlane(const CChannel8* pChannel, uint32_t nWidth, uint32_t nHeight)
{
    return pChannel != nullptr && pChannel->m_pBits != nullptr && pChannel->m_nWidth == nWidth &&
           pChannel->m_nHeight == nHeight;
}

uint16_t ClampAlpha(double a)
{
    const double v = a * 65535.0;
    if (!(v > 0))
        return 0;
    return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Record and hubs

CInOutMatting::_PARAM_::_PARAM_()
    : nSize(static_cast<uint16_t>(sizeof(_PARAM_))), nMode(0), nBorderRadius(2), nRefinePasses(2), bNoRefine(0)
{
}

CInOutMatting::_PARAM_::~_PARAM_() = default;

bool CColorHub::Create()
{
    if (m_pTable == nullptr)
        m_pTable = new (std::nothrow) uint8_t[HUB_TABLE_SIZE];
    return m_pTable != nullptr;
}

void CColorHub::Free()
{
    delete[] m_pTable;
    m_pTable = nullptr;
}

uint16_t CWordColor::PixelToWord(CPixel16 px)
{
    return static_cast<uint16_t>(((g_sRGBTab[px.r] >> 3) << 10) | ((g_sRGBTab[px.g] >> 3) << 5) |
                                 (g_sRGBTab[px.b] >> 3));
}

CInOutMatting::CInOutMatting() = default;
CInOutMatting::~CInOutMatting() = default;

// ---------------------------------------------------------------------------------------------------------------
// The run

bool CInOutMatting::DoAlgorithm()
{
    if (!CheckSource() || m_pDstImage == nullptr || !CopyParamRecord(m_param, m_pParam))
        return false;
    const uint32_t w = m_pSrcImage->m_nWidth;
    const uint32_t h = m_pSrcImage->m_nHeight;
    if (!HasPlane(m_param.pchInside.get(), w, h) || !HasPlane(m_param.pchArea.get(), w, h))
        return false;
    const bool bDstEmpty = m_pDstImage->m_pBits == nullptr;
    if (!bDstEmpty && (m_pDstImage->m_nWidth != w || m_pDstImage->m_nHeight != h))
        return false;

    if (!InitStatus())
        return false;
    // The destination is written only once there is something to estimate; an empty one starts as the photo, so
    // background pixels keep the photo's colours.
    if (bDstEmpty && !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;
    if (ReportAndCheckAbort(PROGRESS_STATUS))
        return false;
    if (!ExpandColor() || ReportAndCheckAbort(PROGRESS_EXPANDED))
        return false;
    if (!CoarseMatte() || ReportAndCheckAbort(PROGRESS_COARSE))
        return false;
    if (m_param.bNoRefine)
        return true;

    // Refinement: a colour-guided Laplacian smoothing of the alpha where the coarse alpha is not sure.
    CChannel16 chAlpha;
    if (!chAlpha.DuplicateFrom(m_pDstImage, 3))
        return false;
    CLaplasianMattingOptimize::_PARAM_ lp;
    lp.pRefImg = m_pSrcImage;
    lp.pRefCh = nullptr;
    lp.bSingleWindow = false;
    lp.pchAlpha = &chAlpha;
    lp.pchUnknown = &m_chFixed;
    lp.nIterations = static_cast<int>(m_param.nRefinePasses);
    CDoubleLaplacian refine;
    refine.m_pSrcImage = m_pSrcImage;
    refine.m_pParam = &lp;
    refine.SetProgressInfo(this, PROGRESS_COARSE, PROGRESS_DONE);
    if (!refine.DoAlgorithm())
        return false;
    CPixel16* pDst = m_pDstImage->m_pBits;
    const uint16_t* pAlpha = chAlpha.m_pBits;
    for (uint32_t i = 0; i < m_pDstImage->m_nTotalPixel; i++)
        pDst[i].a = pAlpha[i];
    m_imgFore.Free();
    m_imgBack.Free();
    return true;
}

bool CInOutMatting::InitStatus()
{
    const CHalvicImage16* pSrc = m_pSrcImage;
    const uint32_t w = pSrc->m_nWidth;
    const uint32_t h = pSrc->m_nHeight;
    if (!m_chStatus.Create(w, h) || !m_imgFore.Create(w, h) || !m_imgBack.Create(w, h))
        return false;
    const uint8_t* pIn = m_param.pchInside->m_pBits;
    const uint8_t* pArea = m_param.pchArea->m_pBits;
    uint8_t* pStatus = m_chStatus.m_pBits;
    CPixel8* pFore = m_imgFore.m_pBits;
    CPixel8* pBack = m_imgBack.m_pBits;
    std::vector<CPixel8> rgRow(w);
    uint64_t nUnknown = 0;
    for (uint32_t y = 0; y < h; y++)
    {
        CColorSpace::PixelToSRGB8(pSrc->GetBuffer(0, y), rgRow.data(), static_cast<int>(w));
        const size_t nRow = static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; x++)
        {
            const size_t i = nRow + x;
            CPixel8 p8 = rgRow[x];
            p8.a = 255;
            const bool bInside = pIn[i] > MASK_LEVEL;
            const bool bArea = pArea[i] >= MASK_LEVEL;
            pFore[i] = CPixel8();
            pBack[i] = CPixel8();
            if (bInside && bArea)
            {
                pStatus[i] = INOUT_STATUS_FORE;
                pFore[i] = p8;
            }
            else if (!bInside && !bArea)
            {
                pStatus[i] = INOUT_STATUS_BACK;
                pBack[i] = p8;
            }
            else
            {
                // Inside but outside the area contradicts itself: estimated like an unknown pixel, not counted.
                pStatus[i] = INOUT_STATUS_UNKNOWN;
                if (!bInside)
                    nUnknown++;
            }
        }
    }
    return nUnknown > 0;
}

bool CInOutMatting::CoarseMatte()
{
    if (!m_chFixed.DuplicateFrom(&m_chStatus))
        return false;
    const uint32_t w = m_pSrcImage->m_nWidth;
    const uint32_t h = m_pSrcImage->m_nHeight;
    std::vector<CPixel8> rgRow(w);
    for (uint32_t y = 0; y < h; y++)
    {
        CColorSpace::PixelToSRGB8(m_pSrcImage->GetBuffer(0, y), rgRow.data(), static_cast<int>(w));
        const size_t nRow = static_cast<size_t>(y) * w;
        const uint8_t* pStatus = m_chStatus.m_pBits + nRow;
        uint8_t* pFixed = m_chFixed.m_pBits + nRow;
        const uint8_t* pLike = m_chLikelihood.m_pBits + nRow;
        const CPixel8* pFore = m_imgFore.m_pBits + nRow;
        const CPixel8* pBack = m_imgBack.m_pBits + nRow;
        CPixel16* pDst = m_pDstImage->GetBuffer(0, y);
        for (uint32_t x = 0; x < w; x++)
        {
            if (pStatus[x] != INOUT_STATUS_UNKNOWN)
            {
                pDst[x].a = pStatus[x] == INOUT_STATUS_BACK ? 0 : 65535;
                pFixed[x] = 255;
                continue;
            }
            const CPixel8 F = pFore[x];
            const CPixel8 B = pBack[x];
            const double L = pLike[x] / 255.0;
            const double D = PixelDistance8_Lab(B, F);
            if (D < MIN_ESTIMATE_DISTANCE)
            {
                // L / 255 * 65535, exactly.
                pDst[x].a = static_cast<uint16_t>(257 * pLike[x]);
                pFixed[x] = 0;
                continue;
            }
            const CPixel8 I = rgRow[x];
            const double dF = PixelDistance8(I, F);
            const double dB = PixelDistance8(I, B);
            double a;
            if (dF < SAME_COLOUR_DISTANCE || dB < SAME_COLOUR_DISTANCE)
            {
                a = dF < SAME_COLOUR_DISTANCE ? 1.0 : 0.0;
                pFixed[x] = 255;
            }
            else
            {
                // I projected on the way from B to F, trusted by how close it lies to that line.
                const double cB = (dB * dB + D * D - dF * dF) / (2 * dB * D);
                const double cF = (dF * dF + D * D - dB * dB) / (2 * dF * D);
                const double t = std::clamp(cB * dB / D, 0.0, 1.0);
                const double u = std::max(std::fabs(cB), std::fabs(cF));
                a = t * u + L * (1 - u);
                const double dFixed = u * 255.0;
                pFixed[x] = dFixed >= 255.0 ? 255 : (dFixed > 0 ? static_cast<uint8_t>(dFixed) : 0);
            }
            pDst[x].a = ClampAlpha(a);
        }
    }
    return CaculateForeColor();
}
