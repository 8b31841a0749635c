// The local range is measured once on the reduced copy; only the per-pixel stretch runs at full size, in strips
// that each write their own rows.
#include "Src/Algorithm/Filters/Repair/Defog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Resize/ImageSize.h"

static_assert(sizeof(CDefog::_PARAM_) == 12, "the defog record is 12 bytes");
static_assert(offsetof(CDefog::_PARAM_, m_nWindowSize) == 4 && offsetof(CDefog::_PARAM_, m_nStrength) == 8,
              "defog record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
// The widening factor L of a neighbourhood's mid level: 100 below 10000, rising by one every 200 levels, 200 from
// 30000 up; the low end divides by 300 - L.
constexpr int MID_DARK = 10000;
constexpr int MID_BRIGHT = 30000;
constexpr int MID_STEP = 200;
constexpr int64_t FACTOR_DARK = 100;
constexpr int64_t FACTOR_BRIGHT = 200;
constexpr int64_t LOW_DIVISOR_BASE = 300;

constexpr int PROGRESS_REDUCED = 10;
constexpr int PROGRESS_BLURRED = 20;
constexpr int PROGRESS_MAPPED = 30;
constexpr int PROGRESS_ENLARGED = 50;

double Encode(int nLevel)
{
    return CColorSpace::LineToGamma(nLevel / static_cast<double>(LEVEL_MAX));
}

int64_t WideningFactor(int nMid)
{
    if (nMid < MID_DARK)
        return FACTOR_DARK;
    if (nMid < MID_BRIGHT)
        return (nMid - MID_DARK) / MID_STEP + FACTOR_DARK;
    return FACTOR_BRIGHT;
}

// The decoded level of an encoded value t in 0..1, truncated.
int Decode(double t)
{
    const double v = CColorSpace::GammaToLine(std::clamp(t, 0.0, 1.0)) * LEVEL_MAX;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(LEVEL_MAX)));
}

int StretchEncoded(double dValue, double dLow, double dHigh)
{
    return Decode((dValue - dLow) / (dHigh - dLow));
}

// Decoded levels at 65537 evenly spaced encoded values; interpolated, they are off by far less than 0.001 of a
// level, so wherever the interpolated level is not that close to a whole level it truncates as the decoding does.
constexpr int DECODE_STEPS = 65536;
constexpr double DECODE_GUARD = 1e-3;

void MakeDecodeTable(std::vector<double>& rgTable)
{
    rgTable.resize(DECODE_STEPS + 1);
    for (int i = 0; i <= DECODE_STEPS; i++)
        rgTable[i] = CColorSpace::GammaToLine(i / static_cast<double>(DECODE_STEPS)) * LEVEL_MAX;
}

// Decode through the table, falling back to the exact decoding near a whole level.
int DecodeFast(const double* pTable, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double dPos = t * DECODE_STEPS;
    const int i = std::min(static_cast<int>(dPos), DECODE_STEPS - 1);
    const double v = pTable[i] + (pTable[i + 1] - pTable[i]) * (dPos - i);
    const double dFraction = v - std::floor(v);
    if (dFraction < DECODE_GUARD || dFraction > 1 - DECODE_GUARD)
        return Decode(t);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(LEVEL_MAX)));
}
} // namespace

int GetValueFromMinMax(int nValue, int nLow, int nHigh)
{
    return StretchEncoded(Encode(nValue), Encode(nLow), Encode(nHigh));
}

CDefog::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CDefog::CDefog() = default;

CDefog::~CDefog() = default;

void CDefog::ReducedSize(uint32_t nWidth, uint32_t nHeight, int& nReducedWidth, int& nReducedHeight)
{
    const uint64_t W = std::max<uint32_t>(nWidth, 1), H = std::max<uint32_t>(nHeight, 1);
    if (W > H)
    {
        nReducedWidth = REDUCED_SIDE;
        nReducedHeight = static_cast<int>(std::max<uint64_t>(1, H * REDUCED_SIDE / W));
    }
    else
    {
        nReducedWidth = static_cast<int>(std::max<uint64_t>(1, W * REDUCED_SIDE / H));
        nReducedHeight = REDUCED_SIDE;
    }
}

void CDefog::StretchRange(int nHi, int nLo, int nStrength, int& nLow, int& nHigh)
{
    const int64_t L = WideningFactor((nHi + nLo) / 2);
    const int64_t A = nStrength;
    nHigh = static_cast<int>(std::clamp<int64_t>((nHi * A + (L - A) * LEVEL_MAX) / L, 0, LEVEL_MAX));
    nLow = static_cast<int>(std::clamp<int64_t>(nLo * A / (LOW_DIVISOR_BASE - L), 0, LEVEL_MAX));
}

bool CDefog::CreateMaxMinMap(CHalvicImage16* pReduced, CHalvicImage16* pMap)
{
    if (pReduced == nullptr || pReduced->m_pBits == nullptr || pMap == nullptr)
        return false;
    for (uint32_t i = 0; i < pReduced->m_nTotalPixel; i++)
    {
        CPixel16& px = pReduced->m_pBits[i];
        const uint16_t g = static_cast<uint16_t>(px.GetGray2());
        px.r = px.g = px.b = g;
    }
    CHalvicImage16 blurred;
    CGaussBlur blur;
    blur.SetProgressInfo(this, PROGRESS_REDUCED, PROGRESS_BLURRED);
    if (!blur.GaussBlur(pReduced, &blurred, BRIGHTNESS_BLUR) || !pMap->DuplicateFrom(pReduced))
        return false;
    const int w = static_cast<int>(pReduced->m_nWidth), h = static_cast<int>(pReduced->m_nHeight);
    // A reach beyond the copy's sides gives the same window as the sides themselves.
    const int r = std::min(m_Param.m_nWindowSize / 2, std::max(w, h));
    // The window is separable: first the extremes of each row over the columns, then of those over the rows.
    std::vector<uint16_t> rgRowMax(static_cast<size_t>(w) * h), rgRowMin(rgRowMax.size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            uint16_t nMax = 0, nMin = LEVEL_MAX;
            for (int i = std::max(0, x - r); i < std::min(w, x + r); i++)
            {
                const uint16_t v = blurred.GetBuffer(i, y)->r;
                nMax = std::max(nMax, v);
                nMin = std::min(nMin, v);
            }
            rgRowMax[static_cast<size_t>(y) * w + x] = nMax;
            rgRowMin[static_cast<size_t>(y) * w + x] = nMin;
        }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            uint16_t nMax = 0, nMin = LEVEL_MAX;
            for (int j = std::max(0, y - r); j < std::min(h, y + r); j++)
            {
                nMax = std::max(nMax, rgRowMax[static_cast<size_t>(j) * w + x]);
                nMin = std::min(nMin, rgRowMin[static_cast<size_t>(j) * w + x]);
            }
            *pMap->GetBuffer(x, y) = CPixel16(nMax, nMin, 0, 0);
        }
    return true;
}

bool CDefog::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    try
    {
        int w = 0, h = 0;
        ReducedSize(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight, w, h);
        CImageSize resizer;
        CHalvicImage16 reduced, map;
        if (!resizer.BicubicResize(m_pSrcImage, &reduced, w, h, CImageSize::CUBIC_B, CImageSize::CUBIC_C))
            return false;
        SetProgress(PROGRESS_REDUCED);
        if (!CreateMaxMinMap(&reduced, &map))
            return false;
        SetProgress(PROGRESS_MAPPED);
        if (!resizer.FastBilinearResize(&map, &m_imgWork, static_cast<int>(m_pSrcImage->m_nWidth),
                                        static_cast<int>(m_pSrcImage->m_nHeight)))
            return false;
        SetProgress(PROGRESS_ENLARGED);
        m_rgEncoded.resize(CURVE_ENTRIES);
        for (int i = 0; i < CURVE_ENTRIES; i++)
            m_rgEncoded[i] = Encode(i);
        MakeDecodeTable(m_rgDecoded);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_pIn = m_pSrcImage;
    m_pOut = m_pDstImage;
    TempModifyProgressRange(PROGRESS_ENLARGED, 100);
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel);
    RecoverPreviousProg();
    return bOk;
}

bool CDefog::ProcessRows(int nFrom, int nTo)
{
    const int W = static_cast<int>(m_pIn->m_nWidth);
    const int A = m_Param.m_nStrength;
    const double* E = m_rgEncoded.data();
    const double* pDecode = m_rgDecoded.data();
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = m_pIn->GetBuffer(0, y);
        const CPixel16* pMap = m_imgWork.GetBuffer(0, y);
        CPixel16* pOut = m_pOut->GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const CPixel16 p = pIn[x];
            int nLow = 0, nHigh = 0;
            StretchRange(pMap[x].r, pMap[x].g, A, nLow, nHigh);
            // A range that closes up (a black neighbourhood at full strength) leaves the pixel as it is.
            if (nLow >= nHigh)
            {
                pOut[x] = p;
                continue;
            }
            const double dLow = E[nLow], dSpan = E[nHigh] - dLow;
            const auto Stretch = [&](uint16_t v) {
                return static_cast<uint16_t>(DecodeFast(pDecode, (E[v] - dLow) / dSpan));
            };
            pOut[x] = CPixel16(Stretch(p.r), Stretch(p.g), Stretch(p.b), p.a);
        }
    }
    return true;
}

SCHEME_STEP_ALGORITHM(30, CDefog);
