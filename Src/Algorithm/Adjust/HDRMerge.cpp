// HDR merge: weight tables over the brightness levels, the blurred brightness map, the per-pixel blend of the
// aligned photos, and the final contrast stretch.
#include "Src/Algorithm/Adjust/HDRMerge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/AutoLevel.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Geometry/ShakeMap.h"

namespace
{
constexpr int LEVELS = 65536;
constexpr int LEVEL_MID = 32768;
// The weight shift s(g) = (g - 32768) enhance / ENHANCE_DIVISOR: an enhance of 25 spans -40..40 over the levels.
constexpr int64_t ENHANCE_DIVISOR = 20000;
// The two weight bounds are clamped to a byte, so the brightest photo keeps at least 1 of HDR_WEIGHT_ONE.
constexpr int WEIGHT_MAX = 255;
// The contrast stretch cuts this many per mille of the pixels at each end.
constexpr int CONTRAST_CUT = 1;
// Progress is reported at every row that is a multiple of this.
constexpr int PROGRESS_ROWS = 200;

bool HasPixels(const CHalvicImage8* p) { return p != nullptr && p->m_pBits != nullptr; }

// A map the blend can sample through: finite, and neither flattening the picture nor mirroring it.
bool IsUsableMap(const SHAKE_MAP& m)
{
    const double rg[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (double v : rg)
        if (!std::isfinite(v))
            return false;
    return m.a * m.e - m.b * m.d > 0;
}
} // namespace

CHDRMerge::CHDRMerge() = default;

CHDRMerge::~CHDRMerge()
{
    m_GrayMap.Free();
}

void CHDRMerge::GetWeights(int g, int& w0, int& w1, int& w2) const
{
    const int64_t s = (int64_t(g) - LEVEL_MID) * m_Param.nEnhance / ENHANCE_DIVISOR;
    const int A = static_cast<int>(std::clamp<int64_t>(m_Param.nHigh + s, 0, WEIGHT_MAX));
    const int B = static_cast<int>(std::clamp<int64_t>(HDR_WEIGHT_ONE - m_Param.nShadow + s, 0, WEIGHT_MAX));
    w0 = A;
    w1 = B - A;
    w2 = HDR_WEIGHT_ONE - B;
}

bool CHDRMerge::CheckInput() const
{
    const CHalvicImage16* pSrc = m_pSrcImage;
    if (!CheckSource() || m_pDstImage == nullptr || m_pDstImage == m_pSrcImage)
        return false;
    const bool bThree = m_Param.nPhotos == 3;
    auto sameSize = [&](const CHalvicImage8* p) {
        return HasPixels(p) && p->m_nWidth == pSrc->m_nWidth && p->m_nHeight == pSrc->m_nHeight;
    };
    for (int k = 0; k < HDR_MAX_PHOTOS; k++)
    {
        if (k == 1 && !bThree)
            continue;
        if (!sameSize(m_Param.pPhoto[k]) || !IsUsableMap(m_Param.rgMaps[k]))
            return false;
    }
    // The brightness map is read at every output position, so its photo must cover the whole output.
    if (!sameSize(m_Param.pGrayPhoto))
        return false;
    return m_Param.nHigh >= 0 && m_Param.nShadow >= 0 && m_Param.nHigh + m_Param.nShadow <= HDR_WEIGHT_ONE;
}

bool CHDRMerge::DoAlgorithm()
{
    if (m_pParam == nullptr)
        return false;
    // A memory-only record without a size field: always taken whole.
    m_Param = *static_cast<const _PARAM_*>(m_pParam);
    if (!CheckInput())
        return false;
    try
    {
        if (!m_pDstImage->DuplicateFrom(m_pSrcImage) || !MergeShots())
            return false;
        // In place: the stretch fails only before it writes, and then the blend stays as it is.
        CAutoLevel level;
        level.AutoContrast(m_pDstImage, m_pDstImage, CONTRAST_CUT);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool CHDRMerge::PrepareGrayMap()
{
    const CHalvicImage8* pGray = m_Param.pGrayPhoto;
    if (!HasPixels(pGray))
        return false;
    CChannel8 grey, blurred;
    if (!grey.Create(pGray->m_nWidth, pGray->m_nHeight))
        return false;
    for (uint32_t i = 0; i < pGray->m_nTotalPixel; i++)
        grey.m_pBits[i] = static_cast<uint8_t>(pGray->m_pBits[i].GetGray2());
    const CChannel8* pLevels = &grey;
    if (m_Param.nRadius > 0)
    {
        CGaussBlur blur;
        if (!blur.GaussBlurMask(&grey, &blurred, m_Param.nRadius))
            return false;
        pLevels = &blurred;
    }
    if (!m_GrayMap.Create(pGray->m_nWidth, pGray->m_nHeight))
        return false;
    for (uint32_t i = 0; i < m_GrayMap.m_nTotalPixel; i++)
        m_GrayMap.m_pBits[i] = g_sRGB[pLevels->m_pBits[i]];
    return true;
}

bool CHDRMerge::MergeShots()
{
    CHalvicImage16* pDst = m_pDstImage;
    if (pDst == nullptr || pDst->m_pBits == nullptr || !PrepareGrayMap() || m_GrayMap.m_nWidth != pDst->m_nWidth ||
        m_GrayMap.m_nHeight != pDst->m_nHeight)
        return false;

    // The photos taking part, with their weight tables over the brightness levels.
    int rgSlot[HDR_MAX_PHOTOS];
    int nUsed = 0;
    for (int k = 0; k < HDR_MAX_PHOTOS; k++)
        if (k != 1 || m_Param.nPhotos == 3)
            rgSlot[nUsed++] = k;
    std::vector<int16_t> rgWeight[HDR_MAX_PHOTOS];
    for (auto& w : rgWeight)
        w.resize(LEVELS);
    for (int g = 0; g < LEVELS; g++)
    {
        int w[HDR_MAX_PHOTOS];
        GetWeights(g, w[0], w[1], w[2]);
        for (int k = 0; k < HDR_MAX_PHOTOS; k++)
            rgWeight[k][g] = static_cast<int16_t>(w[k]);
    }

    const int W = static_cast<int>(pDst->m_nWidth);
    const int H = static_cast<int>(pDst->m_nHeight);
    std::atomic<int> nRowsDone{0};
    return RunPointRows(W, H, [&](int nFrom, int nTo) {
        // Each photo's row sampled through its map, then converted to working pixels in one pass.
        std::vector<CPixel8> rgRow8(static_cast<size_t>(W));
        std::vector<CPixel16> rgRow16[HDR_MAX_PHOTOS];
        std::vector<uint8_t> rgInside[HDR_MAX_PHOTOS];
        for (int k = 0; k < HDR_MAX_PHOTOS; k++)
        {
            rgRow16[k].resize(static_cast<size_t>(W));
            rgInside[k].resize(static_cast<size_t>(W));
        }
        for (int y = nFrom; y < nTo; y++)
        {
            for (int u = 0; u < nUsed; u++)
            {
                const int k = rgSlot[u];
                for (int x = 0; x < W; x++)
                    rgInside[k][x] = CShakeMap::GetPixelByMap(m_Param.pPhoto[k], x, y, m_Param.rgMaps[k], rgRow8[x]);
                CColorSpace::PixelFromSRGB8(rgRow16[k].data(), rgRow8.data(), W);
            }
            const uint16_t* pGray = m_GrayMap.GetBuffer(0, y);
            CPixel16* pOut = pDst->GetBuffer(0, y);
            for (int x = 0; x < W; x++)
            {
                const int g = pGray[x];
                uint32_t nB = 0, nG = 0, nR = 0, nWeight = 0;
                for (int u = 0; u < nUsed; u++)
                {
                    const int k = rgSlot[u];
                    if (!rgInside[k][x])
                        continue;
                    const uint32_t w = static_cast<uint32_t>(rgWeight[k][g]);
                    const CPixel16& p = rgRow16[k][x];
                    nB += p.b * w;
                    nG += p.g * w;
                    nR += p.r * w;
                    nWeight += w;
                }
                if (nWeight != 0)
                {
                    pOut[x].b = static_cast<uint16_t>(nB / nWeight);
                    pOut[x].g = static_cast<uint16_t>(nG / nWeight);
                    pOut[x].r = static_cast<uint16_t>(nR / nWeight);
                }
            }
            // Progress at every PROGRESS_ROWS rows done, counted over all strips.
            const int nDone = ++nRowsDone;
            if (nDone % PROGRESS_ROWS == 0)
                SetProgress(nDone * 100 / H);
        }
        return true;
    });
}
