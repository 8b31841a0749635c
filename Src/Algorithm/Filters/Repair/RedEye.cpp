// Red-eye removal: fuzzy hue, saturation and lightness tables (hue 0 is red) times the painted strength give each
// painted pixel a weight, feathered by one pixel; the red of the weighted pixels moves towards max(G, B). Only the
// painted area's bounding box (at most a quarter of the picture) is converted to HSL.
#include "Src/Algorithm/Filters/Repair/RedEye.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

namespace
{
constexpr int TABLE_SIZE = 65536;
constexpr int FULL = 255;
// Hue: full within HUE_FULL of red around the circle, falling to 0 at HUE_FULL + HUE_FALL.
constexpr int HUE_FULL = 8000;
constexpr int HUE_FALL = 4000;
// Saturation: 0 below SAT_LOW, rising over SAT_RISE.
constexpr int SAT_LOW = 12000;
constexpr double SAT_RISE = 10000.0;
// Lightness: 0 below LIGHT_DARK; from there a ramp divided by LIGHT_RAMP (so it reaches only 169 before it jumps to
// full at LIGHT_FULL); full up to LIGHT_BRIGHT; then falling to 0 at LIGHT_WHITE.
constexpr int LIGHT_DARK = 1000;
constexpr int LIGHT_RAMP = 3000;
constexpr int LIGHT_FULL = 3000;
constexpr int LIGHT_BRIGHT = 20000;
constexpr double LIGHT_WHITE = 35000.0;
constexpr double LIGHT_FALL = 15000.0;
// 255^3: the product of three weights and the painted strength back to 0..255.
constexpr double WEIGHT_NORM = 16581375.0;
// The weights are softened by this feather radius before use.
constexpr double WEIGHT_FEATHER = 1.0;
// A weight of 128 and above pulls the red all the way.
constexpr double STRENGTH_GAIN = 2.0;
constexpr int PROGRESS_MASKED = 20;
constexpr int PROGRESS_FEATHERED = 60;
constexpr int PROGRESS_DONE = 100;

struct WEIGHT_TABLES
{
    std::array<uint8_t, TABLE_SIZE> hue{}, sat{}, light{};
};

WEIGHT_TABLES BuildTables()
{
    WEIGHT_TABLES t;
    for (int v = 0; v < TABLE_SIZE; v++)
    {
        const int d = std::min(v, TABLE_SIZE - v);
        t.hue[v] = d < HUE_FULL ? FULL : d < HUE_FULL + HUE_FALL ? uint8_t(FULL - (d - HUE_FULL) * FULL / HUE_FALL) : 0;
        t.sat[v] = v < SAT_LOW ? 0 : uint8_t(FULL * std::min(1.0, (v - SAT_LOW) / SAT_RISE));
        if (v < LIGHT_DARK)
            t.light[v] = 0;
        else if (v < LIGHT_FULL)
            t.light[v] = uint8_t((v - LIGHT_DARK) * FULL / LIGHT_RAMP);
        else if (v < LIGHT_BRIGHT)
            t.light[v] = FULL;
        else
            t.light[v] = uint8_t(FULL * std::max(0.0, (LIGHT_WHITE - v) / LIGHT_FALL));
    }
    return t;
}

const WEIGHT_TABLES& Tables()
{
    static const WEIGHT_TABLES tables = BuildTables();
    return tables;
}

int WeightOfHSL(int m, const CPixel16& hsl)
{
    const WEIGHT_TABLES& t = Tables();
    return static_cast<int>(double(m) * t.hue[hsl.r] * t.sat[hsl.g] * t.light[hsl.b] / WEIGHT_NORM);
}
} // namespace

CRedEye::CRedEye() = default;

CRedEye::~CRedEye() = default;

int CRedEye::PixelWeight(int m, const CPixel16& px)
{
    CPixel16 hsl = px;
    CColorSpace::RGBToHSL(&hsl, 1);
    return WeightOfHSL(m, hsl);
}

CPixel16 CRedEye::CorrectPixel(CPixel16 px, int w)
{
    const int g = std::min(static_cast<int>(w * STRENGTH_GAIN), FULL);
    const int nTarget = std::max(px.g, px.b);
    px.r = static_cast<uint16_t>((px.r * (FULL - g) + nTarget * g) / FULL);
    return px;
}

bool CRedEye::CheckBoundary()
{
    const CRectI rc = CChannelOP::GetMaskBoundary(m_pMask);
    const int nW = static_cast<int>(m_pMask->m_nWidth), nH = static_cast<int>(m_pMask->m_nHeight);
    if (rc.width < MIN_AREA_SIDE || rc.height < MIN_AREA_SIDE || rc.width > nW / 2 || rc.height > nH / 2)
        return false;
    m_rcRange = rc;
    return true;
}

bool CRedEye::BuildMask()
{
    if (!m_Weight.Create(uint32_t(m_rcRange.width), uint32_t(m_rcRange.height)))
        return false;
    std::vector<CPixel16> rgRow(static_cast<size_t>(m_rcRange.width));
    for (int k = 0; k < m_rcRange.height; k++)
    {
        const int y = m_rcRange.y + k;
        const uint8_t* pMask = m_pMask->GetBuffer(m_rcRange.x, y);
        uint8_t* pOut = m_Weight.GetBuffer(0, k);
        std::memcpy(rgRow.data(), m_pSrcImage->GetBuffer(m_rcRange.x, y), rgRow.size() * sizeof(CPixel16));
        CColorSpace::RGBToHSL(rgRow.data(), m_rcRange.width);
        for (int l = 0; l < m_rcRange.width; l++)
            pOut[l] = pMask[l] == 0 ? 0 : static_cast<uint8_t>(WeightOfHSL(pMask[l], rgRow[size_t(l)]));
    }
    return true;
}

bool CRedEye::Process()
{
    // A destination without pixels gets a picture built aside and swapped in, so a failure leaves it as it was.
    // A destination with pixels (the progress box's copy of the layer it edits, or an image a reader may draw) is
    // written in place: its block is never freed under a reader, and nothing after the checks can fail.
    CHalvicImage16 result;
    const bool bInPlace = m_pDstImage->m_pBits != nullptr;
    CHalvicImage16& out = bInPlace ? *m_pDstImage : result;
    if (!bInPlace && !result.DuplicateFrom(m_pSrcImage))
        return false;
    if (bInPlace && m_pDstImage != m_pSrcImage)
    {
        const size_t nRowBytes = size_t(m_pSrcImage->m_nWidth) * sizeof(CPixel16);
        for (uint32_t y = 0; y < m_pSrcImage->m_nHeight; y++)
            std::memcpy(out.GetBuffer(0, int(y)), m_pSrcImage->GetBuffer(0, int(y)), nRowBytes);
    }
    for (int k = 0; k < m_rcRange.height; k++)
    {
        const uint8_t* pWeight = m_Weight.GetBuffer(0, k);
        CPixel16* pPixel = out.GetBuffer(m_rcRange.x, m_rcRange.y + k);
        for (int l = 0; l < m_rcRange.width; l++)
            if (pWeight[l] > 0)
                pPixel[l] = CorrectPixel(pPixel[l], pWeight[l]);
    }
    if (!bInPlace)
        SwapPlanes(*m_pDstImage, result);
    return true;
}

bool CRedEye::DoAlgorithm()
{
    m_Weight.Free();
    m_pMask = static_cast<const CChannel8*>(m_pParam);
    if (!CheckSource() || m_pDstImage == nullptr || m_pMask == nullptr || m_pMask->m_pBits == nullptr ||
        m_pMask->m_nWidth != m_pSrcImage->m_nWidth || m_pMask->m_nHeight != m_pSrcImage->m_nHeight)
        return false;
    if (m_pDstImage->m_pBits != nullptr && (m_pDstImage->m_nWidth != m_pSrcImage->m_nWidth ||
                                            m_pDstImage->m_nHeight != m_pSrcImage->m_nHeight))
        return false;
    if (!CheckBoundary() || !BuildMask())
        return false;
    SetProgress(PROGRESS_MASKED);
    CChannel8 feathered;
    CChannelOP op;
    if (!op.Feather(&m_Weight, &feathered, WEIGHT_FEATHER) || !m_Weight.DuplicateFrom(&feathered))
        return false;
    SetProgress(PROGRESS_FEATHERED);
    if (!Process())
        return false;
    SetProgress(PROGRESS_DONE);
    return true;
}
