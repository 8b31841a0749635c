// The bands and the reference colours' ratios fold into three 65536-entry tables built once a run; each pixel then
// costs integer mixing and one look-up a channel. The mixing runs in 64 bits and its levels are clamped before the
// look-up: a damaged record (weights not summing to 100, shares outside 0..100) can push them out of 0..65535.
#include "Src/Algorithm/Adjust/ToneMaker.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

static_assert(sizeof(CToneMaker::_PARAM_) == 48, "the toning record is 48 bytes");
static_assert(offsetof(CToneMaker::_PARAM_, m_nR) == 4 && offsetof(CToneMaker::_PARAM_, m_nG) == 8 &&
                  offsetof(CToneMaker::_PARAM_, m_nB) == 12 && offsetof(CToneMaker::_PARAM_, m_nOpacity) == 16 &&
                  offsetof(CToneMaker::_PARAM_, m_nAmount) == 20 && offsetof(CToneMaker::_PARAM_, m_pxShadow) == 24 &&
                  offsetof(CToneMaker::_PARAM_, m_pxMid) == 32 && offsetof(CToneMaker::_PARAM_, m_pxHigh) == 40,
              "toning record offsets");

namespace
{
constexpr int PERCENT = 100;
constexpr int LEVEL_MAX = 65535;
constexpr int LEVELS = 65536;
// Band weights are parts of 256.
constexpr int BAND_FULL = 256;
constexpr int BAND_SHIFT = 8;
// The 8-bit sRGB levels that bound the bands.
constexpr int SRGB_SHADOW_END = 64;
constexpr int SRGB_MID_FROM = 120;
constexpr int SRGB_MID_TO = 160;
constexpr int SRGB_HIGH_FROM = 192;
// How far the midtone band reaches into the shadows and the highlights into the midtones, in levels.
constexpr int SHADOW_OVERLAP = 700;
constexpr int HIGHLIGHT_OVERLAP = 4000;
constexpr int CHANNELS = 3; // red, green, blue: the order of the tables

int ClampLevel(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// The red, green and blue ratios of a reference colour to its own grey. A colour whose grey is 0 (black, or a trace
// of blue alone) leaves its band's levels unchanged.
void ColourRatios(const CPixel16& px, double* pRatio)
{
    const int y = px.GetGray2();
    if (y == 0)
    {
        std::fill(pRatio, pRatio + CHANNELS, 1.0);
        return;
    }
    pRatio[0] = static_cast<double>(px.r) / y;
    pRatio[1] = static_cast<double>(px.g) / y;
    pRatio[2] = static_cast<double>(px.b) / y;
}
} // namespace

CToneMaker::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CToneMaker::CToneMaker() = default;

CToneMaker::~CToneMaker() = default;

TONE_BAND_LIMITS CToneMaker::BandLimits()
{
    return {g_sRGB[SRGB_SHADOW_END], g_sRGB[SRGB_MID_FROM], g_sRGB[SRGB_MID_TO], g_sRGB[SRGB_HIGH_FROM]};
}

int CToneMaker::GetBrightAlpha(int a, int b, int c, int d, int v)
{
    if (v < a)
        return 0;
    if (v < b)
        return ((v - a) * BAND_FULL) / (b - a);
    if (v < c)
        return BAND_FULL;
    if (v < d)
        return BAND_FULL - ((v - c) * BAND_FULL) / (d - c);
    return 0;
}

int CToneMaker::GetValueChange(int v, double dRatio)
{
    const int64_t p = static_cast<int64_t>(v * dRatio);
    if (dRatio < 1.0)
        return static_cast<int>(p);
    // Above the level where the gain reaches half scale the channel returns gradually to the identity at the top.
    const int64_t k = static_cast<int64_t>(LEVELS / (dRatio * 2.0));
    if (v < k)
        return static_cast<int>(p);
    const int64_t c = ((LEVELS - int64_t(v)) * BAND_FULL) / (LEVELS - k);
    const int64_t r = (p * c + int64_t(v) * (BAND_FULL - c)) >> BAND_SHIFT;
    return static_cast<int>(std::min<int64_t>(r, LEVEL_MAX));
}

bool CToneMaker::PrepareCurve()
{
    m_pCurve.reset(new (std::nothrow) uint16_t[CHANNELS * LEVELS]);
    if (!m_pCurve)
        return false;
    const TONE_BAND_LIMITS t = BandLimits();
    double rgRatio[3][CHANNELS]; // shadow, midtone, highlight
    ColourRatios(m_Param.m_pxShadow, rgRatio[0]);
    ColourRatios(m_Param.m_pxMid, rgRatio[1]);
    ColourRatios(m_Param.m_pxHigh, rgRatio[2]);
    uint16_t* pTable[CHANNELS] = {m_pCurve.get(), m_pCurve.get() + LEVELS, m_pCurve.get() + 2 * LEVELS};
    for (int v = 0; v < LEVELS; v++)
    {
        const int rgWeight[3] = {GetBrightAlpha(0, 0, t.t1, t.t2 + SHADOW_OVERLAP, v),
                                 GetBrightAlpha(t.t1 - SHADOW_OVERLAP, t.t2, t.t3, t.t4 + HIGHLIGHT_OVERLAP, v),
                                 GetBrightAlpha(t.t3 - HIGHLIGHT_OVERLAP, t.t4, LEVELS, LEVELS, v)};
        for (int c = 0; c < CHANNELS; c++)
        {
            int T = v;
            // Each band pulls the running entry towards its own tinted level by its weight.
            for (int band = 0; band < 3; band++)
                if (rgWeight[band] != 0)
                    T = static_cast<uint16_t>(T + (((GetValueChange(v, rgRatio[band][c]) - T) * rgWeight[band]) >>
                                                   BAND_SHIFT));
            pTable[c][v] = static_cast<uint16_t>(T);
        }
    }
    return true;
}

bool CToneMaker::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    if (m_Param.m_nOpacity == 0 && m_Param.m_nAmount == 0)
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    if (!PrepareCurve())
        return false;
    m_pIn = m_pSrcImage;
    m_pOut = m_pDstImage;
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
    m_pCurve.reset();
    return bOk;
}

bool CToneMaker::ProcessRows(int nFrom, int nTo)
{
    const int64_t wR = m_Param.m_nR, wG = m_Param.m_nG, wB = m_Param.m_nB;
    const int64_t nGrey = m_Param.m_nOpacity, nKeep = PERCENT - nGrey;
    const int64_t nTone = m_Param.m_nAmount, nPlain = PERCENT - nTone;
    const uint16_t* pRed = m_pCurve.get();
    const uint16_t* pGreen = pRed + LEVELS;
    const uint16_t* pBlue = pRed + 2 * LEVELS;
    const size_t nWidth = m_pIn->m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = m_pIn->GetBuffer(0, y);
        CPixel16* pOut = m_pOut->GetBuffer(0, y);
        for (size_t x = 0; x < nWidth; x++)
        {
            const CPixel16 px = pIn[x];
            const int64_t Y = ClampLevel((wR * px.r + wG * px.g + wB * px.b) / PERCENT);
            const int r1 = ClampLevel((px.r * nKeep + Y * nGrey) / PERCENT);
            const int g1 = ClampLevel((px.g * nKeep + Y * nGrey) / PERCENT);
            const int b1 = ClampLevel((px.b * nKeep + Y * nGrey) / PERCENT);
            CPixel16 out;
            out.r = static_cast<uint16_t>(ClampLevel((r1 * nPlain + pRed[r1] * nTone) / PERCENT));
            out.g = static_cast<uint16_t>(ClampLevel((g1 * nPlain + pGreen[g1] * nTone) / PERCENT));
            out.b = static_cast<uint16_t>(ClampLevel((b1 * nPlain + pBlue[b1] * nTone) / PERCENT));
            out.a = px.a;
            pOut[x] = out;
        }
    }
    return true;
}

SCHEME_STEP_ALGORITHM(21, CToneMaker);
