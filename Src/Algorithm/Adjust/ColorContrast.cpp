// Each strip takes its rows with the blur's reach of context above and below, starting on the blur's shrink grid so
// that its shrunk rows are those of the whole picture; only the blur near the context's cut ends differs from a run
// as one piece, which the reach keeps away from the strip's own rows.
#include "Src/Algorithm/Adjust/ColorContrast.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"

static_assert(sizeof(CColorContrast::_PARAM_) == 8, "the colour contrast record is 8 bytes");
static_assert(offsetof(CColorContrast::_PARAM_, m_nContrast) == 4, "colour contrast record offsets");

namespace
{
// The blur sigma is the shorter side over this.
constexpr double SIDE_PER_SIGMA = 50.0;
constexpr int PERCENT = 100;
constexpr int64_t LEVELS = 65536;
constexpr int LEVEL_SHIFT = 16;
// Progress of a run as one piece.
constexpr int PROGRESS_COPIED = 1;
constexpr int PROGRESS_HSL = 5;
constexpr int PROGRESS_BLURRED = 80;
constexpr int PROGRESS_PUSHED = 95;
constexpr int PROGRESS_DONE = 100;

// Saturation S pushed away from the blurred saturation B.
uint16_t PushSaturation(int64_t S, int64_t B, int64_t nContrast)
{
    int64_t k = ((LEVELS - S) * nContrast) >> LEVEL_SHIFT;
    k = (k + nContrast) / 2;
    return static_cast<uint16_t>(std::clamp<int64_t>(S + (S - B) * k / PERCENT, 0, LEVELS - 1));
}
} // namespace

CColorContrast::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CColorContrast::CColorContrast() = default;

CColorContrast::~CColorContrast() = default;

bool CColorContrast::Prepare()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    // Strips read context rows that other strips write: a run in place reads a copy of the source.
    m_imgSourceCopy.Free();
    if (m_Param.m_nContrast != 0 && m_pDstImage == m_pSrcImage && !m_imgSourceCopy.DuplicateFrom(m_pSrcImage))
        return false;
    m_pIn = m_pDstImage == m_pSrcImage ? &m_imgSourceCopy : m_pSrcImage;
    m_pOut = m_pDstImage;
    m_dRadius = std::min(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight) / SIDE_PER_SIGMA;
    CGaussBlur blur;
    m_nOverlap = std::max(0, blur.DecideRadius(m_dRadius));
    m_nGrid = std::max(1, blur.m_nScale);
    return true;
}

bool CColorContrast::DoAlgorithm()
{
    if (!Prepare())
        return false;
    if (m_Param.m_nContrast == 0)
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    // Strips of at least twice the context, on the blur's grid, so the context does not outweigh the work.
    const int nAlign = (2 * m_nOverlap + m_nGrid) / m_nGrid * m_nGrid;
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel, nAlign);
    m_imgSourceCopy.Free();
    return bOk;
}

bool CColorContrast::ProcessRows(int nFrom, int nTo)
{
    const int H = static_cast<int>(m_pIn->m_nHeight);
    const uint32_t W = m_pIn->m_nWidth;
    const bool bWhole = nFrom == 0 && nTo == H; // progress only for a run as one piece
    const int nFirst = std::max(0, nFrom - m_nOverlap) / m_nGrid * m_nGrid;
    const int nEnd = std::min(H, nTo + m_nOverlap);
    CHalvicImage16 hsl, blurred;
    if (!hsl.Create(W, static_cast<uint32_t>(nEnd - nFirst)))
        return false;
    std::memcpy(static_cast<void*>(hsl.m_pBits), m_pIn->GetBuffer(0, nFirst),
                size_t(hsl.m_nTotalPixel) * sizeof(CPixel16));
    if (bWhole)
        SetProgress(PROGRESS_COPIED);
    CColorSpace::RGBToHSL(hsl.m_pBits, static_cast<int>(hsl.m_nTotalPixel));
    if (bWhole)
        SetProgress(PROGRESS_HSL);
    CGaussBlur blur;
    // A strip's own blur reports nothing: strip progress comes from the framework.
    blur.SetProgressInfo(this, bWhole ? PROGRESS_HSL : 0, bWhole ? PROGRESS_BLURRED : 0);
    if (!blur.GaussBlur(&hsl, &blurred, m_dRadius))
        return false;
    if (bWhole)
        SetProgress(PROGRESS_BLURRED);
    const int64_t nContrast = m_Param.m_nContrast;
    CPixel16* pOwn = hsl.GetBuffer(0, nFrom - nFirst);
    const CPixel16* pBlur = blurred.GetBuffer(0, nFrom - nFirst);
    const size_t nOwn = static_cast<size_t>(nTo - nFrom) * W;
    for (size_t i = 0; i < nOwn; i++)
        pOwn[i].g = PushSaturation(pOwn[i].g, pBlur[i].g, nContrast);
    if (bWhole)
        SetProgress(PROGRESS_PUSHED);
    CColorSpace::HSLToRGB(pOwn, static_cast<int>(nOwn));
    std::memcpy(static_cast<void*>(m_pOut->GetBuffer(0, nFrom)), pOwn, nOwn * sizeof(CPixel16));
    if (bWhole)
        SetProgress(PROGRESS_DONE);
    return true;
}
