// Channel mixing in integers, as the mixer's percentages define it: (weighted sum) / 100 + constant * 65535 / 100,
// each division truncating. Weights a dialog can give keep every sum inside 32 bits, which the vector loops use; a
// stored record with larger weights runs the same formula in 64 bits.
#include "Src/Algorithm/Adjust/ColorMixer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

static_assert(sizeof(CColorMixer::_PARAM_) == 72, "the colour-mixer record is 72 bytes");
static_assert(offsetof(CColorMixer::_PARAM_, nMode) == 4 && offsetof(CColorMixer::_PARAM_, red) == 8 &&
                  offsetof(CColorMixer::_PARAM_, green) == 24 && offsetof(CColorMixer::_PARAM_, blue) == 40 &&
                  offsetof(CColorMixer::_PARAM_, luminance) == 56,
              "colour-mixer record offsets");

namespace
{
constexpr int PERCENT = 100;
constexpr int LEVEL_MAX = 65535;
// Weights up to this size keep three products of 16-bit levels and their sum inside 32 bits.
constexpr int64_t NARROW_WEIGHT_LIMIT = 10000;
// A constant beyond this already saturates any weighted sum of narrow weights, so it is limited to stay in 32 bits.
constexpr int64_t NARROW_CONSTANT_LIMIT = 100000000;

// One mix row as the loops use it: the three weights and the constant term already scaled to levels.
struct MIX
{
    int64_t r, g, b, c;
};

MIX PrepareMix(const CColorMixer::MIX_ROW& row)
{
    return {row.nRed, row.nGreen, row.nBlue, int64_t(row.nConstant) * LEVEL_MAX / PERCENT};
}

bool IsNarrow(const MIX& m)
{
    return std::max({std::abs(m.r), std::abs(m.g), std::abs(m.b)}) <= NARROW_WEIGHT_LIMIT;
}

template <class T>
inline uint16_t Mix(const MIX& m, T R, T G, T B)
{
    const T v = (static_cast<T>(m.r) * R + static_cast<T>(m.g) * G + static_cast<T>(m.b) * B) / PERCENT +
                static_cast<T>(std::clamp<int64_t>(m.c, -NARROW_CONSTANT_LIMIT, NARROW_CONSTANT_LIMIT));
    return static_cast<uint16_t>(std::clamp<T>(v, 0, LEVEL_MAX));
}

inline uint16_t MixWide(const MIX& m, int64_t R, int64_t G, int64_t B)
{
    const int64_t v = (m.r * R + m.g * G + m.b * B) / PERCENT + m.c;
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

TREVIX_CLONES_AVX2 void MixPixelsNarrow(const CPixel16* pIn, CPixel16* pOut, size_t n, MIX mr, MIX mg, MIX mb)
{
    for (size_t i = 0; i < n; i++)
    {
        const int R = pIn[i].r, G = pIn[i].g, B = pIn[i].b;
        CPixel16 out;
        out.r = Mix<int>(mr, R, G, B);
        out.g = Mix<int>(mg, R, G, B);
        out.b = Mix<int>(mb, R, G, B);
        out.a = pIn[i].a;
        pOut[i] = out;
    }
}

void MixPixelsWide(const CPixel16* pIn, CPixel16* pOut, size_t n, MIX mr, MIX mg, MIX mb)
{
    for (size_t i = 0; i < n; i++)
    {
        const int64_t R = pIn[i].r, G = pIn[i].g, B = pIn[i].b;
        CPixel16 out;
        out.r = MixWide(mr, R, G, B);
        out.g = MixWide(mg, R, G, B);
        out.b = MixWide(mb, R, G, B);
        out.a = pIn[i].a;
        pOut[i] = out;
    }
}
} // namespace

CColorMixer::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

void CColorMixer::_PARAM_::Reset()
{
    *this = _PARAM_();
    red.nRed = 100;
    green.nGreen = 100;
    blue.nBlue = 100;
    luminance = {30, 60, 10, 0};
}

CColorMixer::CColorMixer() = default;

CColorMixer::~CColorMixer() = default;

bool CColorMixer::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    const CHalvicImage16& src = *m_pSrcImage;
    CHalvicImage16& dst = *m_pDstImage;
    const bool bOk = RunPointRows(static_cast<int>(src.m_nWidth), static_cast<int>(src.m_nHeight),
                                  [&](int nFrom, int nTo) {
                                      if (m_Param.nMode == 0)
                                          RGBMix(src, dst, nFrom, nTo);
                                      else
                                          YUVMix(src, dst, nFrom, nTo);
                                      return true;
                                  });
    SetProgress(100);
    return bOk;
}

void CColorMixer::RGBMix(const CHalvicImage16& src, CHalvicImage16& dst, int nFrom, int nTo) const
{
    const MIX mr = PrepareMix(m_Param.red), mg = PrepareMix(m_Param.green), mb = PrepareMix(m_Param.blue);
    const size_t nFirst = static_cast<size_t>(nFrom) * src.m_nWidth;
    const size_t nCount = static_cast<size_t>(nTo - nFrom) * src.m_nWidth;
    if (IsNarrow(mr) && IsNarrow(mg) && IsNarrow(mb))
        MixPixelsNarrow(src.m_pBits + nFirst, dst.m_pBits + nFirst, nCount, mr, mg, mb);
    else
        MixPixelsWide(src.m_pBits + nFirst, dst.m_pBits + nFirst, nCount, mr, mg, mb);
}

void CColorMixer::YUVMix(const CHalvicImage16& src, CHalvicImage16& dst, int nFrom, int nTo) const
{
    const MIX my = PrepareMix(m_Param.luminance);
    const size_t nWidth = src.m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pIn = src.GetBuffer(0, y);
        CPixel16* pOut = dst.GetBuffer(0, y);
        // The mix reads the source's colours, which an in-place run is about to overwrite: keep them first.
        if (pOut == pIn)
        {
            for (size_t x = 0; x < nWidth; x++)
            {
                const CPixel16 px = pIn[x];
                CHalvicImage16::PixelsToYUV(&pOut[x], 1);
                pOut[x].r = MixWide(my, px.r, px.g, px.b);
                CHalvicImage16::PixelsToRGB(&pOut[x], 1);
            }
            continue;
        }
        std::memcpy(static_cast<void*>(pOut), pIn, nWidth * sizeof(CPixel16));
        CHalvicImage16::PixelsToYUV(pOut, static_cast<uint32_t>(nWidth));
        for (size_t x = 0; x < nWidth; x++)
            pOut[x].r = MixWide(my, pIn[x].r, pIn[x].g, pIn[x].b);
        CHalvicImage16::PixelsToRGB(pOut, static_cast<uint32_t>(nWidth));
    }
}

SCHEME_STEP_ALGORITHM(19, CColorMixer);
