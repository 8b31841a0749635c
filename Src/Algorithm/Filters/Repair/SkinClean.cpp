// Skin smoothing in stages: mask, exposure and colour shift, smoothing, blending, texture. Each per-pixel stage runs
// its rows as strips; the blur runs the rows of the work image, then the columns of the temporary image.
#include "Src/Algorithm/Filters/Repair/SkinClean.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Adjust/AFilmAdjust.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Filters/Noise/NoiseReduction.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/Random.h"

static_assert(sizeof(CSkinClean::_PARAM_) == 40, "the skin record is 40 bytes");
static_assert(offsetof(CSkinClean::_PARAM_, m_nRadius) == 4 && offsetof(CSkinClean::_PARAM_, m_nAmount) == 8 &&
                  offsetof(CSkinClean::_PARAM_, m_nLight) == 12 && offsetof(CSkinClean::_PARAM_, m_nPink) == 16 &&
                  offsetof(CSkinClean::_PARAM_, m_bUseNoiseReduction) == 20 &&
                  offsetof(CSkinClean::_PARAM_, m_bFakeTexture) == 24 &&
                  offsetof(CSkinClean::_PARAM_, m_pxSkin) == 32,
              "skin record offsets");

namespace
{
constexpr int AMOUNT_MAX = 100;
constexpr int FULL = 255;
constexpr int LEVEL_MAX = 65535;
constexpr int LEVELS = 65536;

// Progress points of a run.
constexpr int PROGRESS_MASK_BUILT = 1;
constexpr int PROGRESS_MASK_SHRUNK = 5;
constexpr int PROGRESS_SHIFTED = 30;
constexpr int PROGRESS_ROWS_BLURRED = 60;
constexpr int PROGRESS_SMOOTHED = 90;
constexpr int PROGRESS_NOISE_MADE = 92;
constexpr int PROGRESS_NOISE_FEATHERED = 99;

// Hue weights: full within 2000 of the reference hue, falling to 0 at 5000.
constexpr int HUE_FULL = 2000;
constexpr int HUE_FALL = 3000;
// Below the reference, saturation and lightness weights rise along 2 s / S0 - 0.3 and 2.5 l / L0 - 0.2.
constexpr double SATURATION_SLOPE = 2.0;
constexpr double SATURATION_OFFSET = 0.3;
constexpr double LIGHTNESS_SLOPE = 2.5;
constexpr double LIGHTNESS_OFFSET = 0.2;
// Mask values below this count as no skin.
constexpr int MASK_MIN = 8;
// The mask is shrunk by max(2, shorter side / 500) and feathered by half that; the colour shift's mask is feathered
// by shorter side / 200 + 1.
constexpr int SHRINK_MIN = 2;
constexpr int SHRINK_PER = 500;
constexpr int SHIFT_FEATHER_PER = 200;

// Colour shift: blue gains p / 400 with a shoulder of 100 p levels, red and green lose p / 800.
constexpr double PINK_BLUE = 400.0;
constexpr double PINK_SHOULDER = 100.0;
constexpr double PINK_RED_GREEN = 800.0;

// The strength the noise-reduction smoothing runs at, and its block geometry (mode 1: margin 1, the quickest and,
// measured on noisy scenes, the cleanest).
constexpr int NOISE_REDUCTION_AMOUNT = 90;
constexpr uint8_t NOISE_REDUCTION_MODE = 1;

// The blur kernel's base, as the stored results were made with (not e).
constexpr double KERNEL_BASE = 2.7188282;
constexpr int KERNEL_HALF = 128;

// Texture: grain of up to 127 levels either way, feathered by 0.6, 30 levels a step over full skin; the blue
// channel gets half.
constexpr double TEXTURE_FEATHER = 0.6;
constexpr int TEXTURE_GAIN = 30;
constexpr int NOISE_MID = 128;
constexpr int NOISE_REACH = 127;
constexpr int NOISE_SKIP = 4;

// Strips of the per-pixel stages: about as costly as plain pixel passes of this many.
constexpr uint64_t MASK_WORK_FACTOR = 8;

uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// The rising part below the reference value (v = slope x / ref - offset, clamped to 0..1) and the falling part above
// the midpoint between the reference and the top.
void FillWeights(uint8_t* pTable, int nRef, double dSlope, double dOffset)
{
    const int m = (nRef + LEVEL_MAX) / 2;
    for (int s = 0; s < LEVELS; s++)
    {
        int w;
        if (s < nRef)
            w = static_cast<int>(FULL * std::clamp(dSlope * s / nRef - dOffset, 0.0, 1.0));
        else if (s < m || m == LEVEL_MAX)
            w = FULL;
        else
            w = FULL - (s - m) * FULL / (LEVEL_MAX - m);
        pTable[s] = static_cast<uint8_t>(w);
    }
}
} // namespace

CSkinClean::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CSkinClean::CSkinClean() = default;

CSkinClean::~CSkinClean() = default;

bool CSkinClean::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    m_nAmount = std::clamp(m_Param.m_nAmount, 0, AMOUNT_MAX);
    if (!BuildSkinMask())
        return false;
    CHalvicImage16* pDst = m_pDstImage;
    // Stopped before any change: the caller gets the picture as it was (a destination of its own becomes a copy, so
    // it never holds a stale or empty picture after a run that reported success).
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return pDst == m_pSrcImage || pDst->DuplicateFrom(m_pSrcImage);
    if (pDst != m_pSrcImage && !pDst->DuplicateFrom(m_pSrcImage))
        return false;
    if (!Curve())
        return false;
    SetProgress(PROGRESS_SHIFTED);

    if (m_nAmount != 0)
    {
        if (m_Param.m_bUseNoiseReduction != 0)
        {
            CNoiseReduction reduction;
            CNoiseReduction::_PARAM_ rec;
            rec.m_nAmount = NOISE_REDUCTION_AMOUNT;
            rec.m_bCleanColor = 0;
            rec.m_nMode = NOISE_REDUCTION_MODE;
            reduction.SetProgressInfo(this, PROGRESS_SHIFTED, PROGRESS_SMOOTHED);
            reduction.m_pSrcImage = &m_WorkImage;
            reduction.m_pDstImage = pDst;
            reduction.m_pParam = &rec;
            if (!reduction.DoAlgorithm())
                return false;
        }
        else
        {
            BuildKernel(m_Param.m_nRadius);
            if (!BlurNow())
                return false;
        }
    }
    else if (!pDst->DuplicateFrom(&m_WorkImage))
        return false;

    if (!FinalBlending() || (m_Param.m_bFakeTexture != 0 && !AddFaketexture()))
        return false;
    m_WorkImage.Free();
    m_SkinMask.Free();
    SetProgress(100);
    return true;
}

bool CSkinClean::BuildSkinMask()
{
    CPixel16 ref = m_Param.m_pxSkin;
    CColorSpace::RGBToHSL(&ref, 1);
    const int H0 = ref.r, S0 = ref.g, L0 = ref.b;
    std::unique_ptr<uint8_t[]> pWeights;
    try
    {
        pWeights.reset(new uint8_t[3 * LEVELS]);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    uint8_t* pHue = pWeights.get();
    for (int h = 0; h < LEVELS; h++)
    {
        const int d = std::min({std::abs(h - H0), std::abs(h + LEVELS - H0), std::abs(H0 + LEVEL_MAX - h)});
        int w = 0;
        if (d < HUE_FULL)
            w = FULL;
        else if (d < HUE_FULL + HUE_FALL)
            w = FULL - (d - HUE_FULL) * FULL / HUE_FALL;
        pHue[h] = static_cast<uint8_t>(w);
    }
    FillWeights(pWeights.get() + LEVELS, S0, SATURATION_SLOPE, SATURATION_OFFSET);
    FillWeights(pWeights.get() + 2 * LEVELS, L0, LIGHTNESS_SLOPE, LIGHTNESS_OFFSET);

    const uint32_t W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    if (!m_SkinMask.Create(W, H))
        return false;
    m_pWeights = pWeights.get();
    const bool bOk = RunStage(STAGE::MASK, static_cast<int>(H));
    m_pWeights = nullptr;
    if (!bOk)
        return false;
    SetProgress(PROGRESS_MASK_BUILT);
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return true;

    const int r = std::max(SHRINK_MIN, static_cast<int>(std::min(W, H)) / SHRINK_PER);
    CChannel8 shrunk;
    CChannelOP op;
    // The mask operations report an abort that cut them short as a failure; the run then stops as aborted.
    if (!op.Shrink(&m_SkinMask, &shrunk, r, /*bFreeIfEmpty=*/false))
        return CAlgorithmThread::WasJobAbortAskedHere();
    if (CAlgorithmThread::WasJobAbortAskedHere())
        return true;
    SetProgress(PROGRESS_MASK_SHRUNK);
    if (!op.Feather(&shrunk, &m_SkinMask, r / 2.0))
        return CAlgorithmThread::WasJobAbortAskedHere();
    return true;
}

void CSkinClean::MaskRows(int nFrom, int nTo) const
{
    const uint8_t* pHue = m_pWeights;
    const uint8_t* pSat = m_pWeights + LEVELS;
    const uint8_t* pLight = m_pWeights + 2 * LEVELS;
    const uint32_t W = m_pSource->m_nWidth;
    std::vector<CPixel16> rgRow(W);
    for (int y = nFrom; y < nTo; y++)
    {
        std::copy_n(m_pSource->GetBuffer(0, y), W, rgRow.data());
        CColorSpace::RGBToHSL(rgRow.data(), static_cast<int>(W));
        uint8_t* pMask = m_SkinMask.GetBuffer(0, y);
        for (uint32_t x = 0; x < W; x++)
        {
            const CPixel16 hsl = rgRow[x];
            const int v = pHue[hsl.r] * pSat[hsl.g] * pLight[hsl.b] / (FULL * FULL);
            pMask[x] = static_cast<uint8_t>(v < MASK_MIN ? 0 : v);
        }
    }
}

bool CSkinClean::Curve()
{
    CAFilmAdjust film;
    CAFilmAdjust::_PARAM_ exposure;
    exposure.m_nExposure = m_Param.m_nLight;
    film.SetProgressInfo(this, PROGRESS_MASK_SHRUNK, PROGRESS_SHIFTED);
    film.m_pSrcImage = m_pSrcImage;
    film.m_pDstImage = &m_WorkImage;
    film.m_pParam = &exposure;
    if (!film.DoAlgorithm())
        return false;

    const int p = m_Param.m_nPink;
    std::vector<uint16_t> rgCurve;
    try
    {
        rgCurve.resize(LEVELS);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    CCurveFactory factory;
    factory.MakeCurve(rgCurve.data(), CURVE_LINE | CURVE_IDENTITY_FIRST, 1 + p / PINK_BLUE, PINK_SHOULDER * p);
    if (!factory.ApplyCurve(rgCurve.data(), &m_WorkImage, 0))
        return false;
    factory.MakeCurve(rgCurve.data(), CURVE_LINE | CURVE_IDENTITY_FIRST, 1 - p / PINK_RED_GREEN, 0);
    if (!factory.ApplyCurve(rgCurve.data(), &m_WorkImage, 1) || !factory.ApplyCurve(rgCurve.data(), &m_WorkImage, 2))
        return false;

    const int nShorter = static_cast<int>(std::min(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight));
    CChannel8 feathered;
    CChannelOP op;
    if (!op.Feather(&m_SkinMask, &feathered, nShorter / SHIFT_FEATHER_PER + 1))
        return false;
    m_pStageMask = &feathered;
    const bool bOk = RunStage(STAGE::CURVE_BLEND, static_cast<int>(m_pSrcImage->m_nHeight));
    m_pStageMask = nullptr;
    return bOk;
}

void CSkinClean::CurveBlendRows(int nFrom, int nTo) const
{
    const uint32_t W = m_pSource->m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pSrc = m_pSource->GetBuffer(0, y);
        const uint8_t* pMask = m_pStageMask->GetBuffer(0, y);
        CPixel16* pWork = m_WorkImage.GetBuffer(0, y);
        for (uint32_t x = 0; x < W; x++)
        {
            const int d = pMask[x];
            const CPixel16 s = pSrc[x];
            if (d == 0)
            {
                pWork[x] = s;
                continue;
            }
            CPixel16& w = pWork[x];
            w.b = static_cast<uint16_t>((s.b * (FULL - d) + w.b * d) / FULL);
            w.g = static_cast<uint16_t>((s.g * (FULL - d) + w.g * d) / FULL);
            w.r = static_cast<uint16_t>((s.r * (FULL - d) + w.r * d) / FULL);
            w.a = s.a;
        }
    }
}

void CSkinClean::BuildKernel(int nRadius)
{
    // A radius below 1 would divide by zero: it counts as 1.
    const double r = std::max(1, nRadius);
    std::fill(m_nKernel, m_nKernel + 2 * KERNEL_HALF, 0);
    int i = 0;
    for (; i < KERNEL_HALF; i++)
    {
        const int v = static_cast<int>(FULL * std::pow(KERNEL_BASE, -double(i) * i / (2 * r * r)));
        m_nKernel[KERNEL_CENTER + i] = v;
        m_nKernel[KERNEL_CENTER - i] = v;
        if (v == 0)
            break;
    }
    m_nKernel[KERNEL_REACH] = i;
}

void CSkinClean::BlurLine(const CPixel16* pSrc, CPixel16* pDst, const uint8_t* pMask, int nCount, int nStep) const
{
    const int K = m_nKernel[KERNEL_REACH];
    const ptrdiff_t step = nStep;
    for (int i = 0; i < nCount; i++)
    {
        const CPixel16 s = pSrc[i * step];
        if (pMask[i * step] == 0)
        {
            pDst[i * step] = s;
            continue;
        }
        // Sums of up to 255 weights of 255 times 16-bit levels: 64 bits.
        uint64_t nB = 0, nG = 0, nR = 0, nWeight = 0;
        const int jEnd = std::min(nCount, i + K);
        for (int j = std::max(0, i - K + 1); j < jEnd; j++)
        {
            const uint64_t d = static_cast<uint64_t>(pMask[j * step] * m_nKernel[KERNEL_CENTER + j - i] / FULL);
            const CPixel16 c = pSrc[j * step];
            nB += d * c.b;
            nG += d * c.g;
            nR += d * c.r;
            nWeight += d;
        }
        CPixel16& out = pDst[i * step];
        out.b = static_cast<uint16_t>(nB / nWeight);
        out.g = static_cast<uint16_t>(nG / nWeight);
        out.r = static_cast<uint16_t>(nR / nWeight);
        out.a = s.a;
    }
}

bool CSkinClean::BlurNow()
{
    CHalvicImage16 temp;
    if (!temp.Create(m_WorkImage.m_nWidth, m_WorkImage.m_nHeight))
        return false;
    m_pBlurTemp = &temp;
    TempModifyProgressRange(PROGRESS_SHIFTED, PROGRESS_ROWS_BLURRED);
    bool bOk = RunStage(STAGE::BLUR_ROWS, static_cast<int>(temp.m_nHeight));
    RecoverPreviousProg();
    // An abort ends the blur after the rows; the destination keeps what it had and the later stages still run.
    if (bOk && !CAlgorithmThread::WasJobAbortAskedHere())
    {
        SetProgress(PROGRESS_ROWS_BLURRED);
        TempModifyProgressRange(PROGRESS_ROWS_BLURRED, PROGRESS_SMOOTHED);
        bOk = RunStage(STAGE::BLUR_COLUMNS, static_cast<int>(temp.m_nWidth));
        RecoverPreviousProg();
    }
    m_pBlurTemp = nullptr;
    return bOk;
}

bool CSkinClean::FinalBlending()
{
    return RunStage(STAGE::BLEND, static_cast<int>(m_pDstImage->m_nHeight));
}

void CSkinClean::BlendRows(int nFrom, int nTo) const
{
    const uint32_t W = m_pTarget->m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const uint8_t* pMask = m_SkinMask.GetBuffer(0, y);
        const CPixel16* pWork = m_WorkImage.GetBuffer(0, y);
        CPixel16* pDst = m_pTarget->GetBuffer(0, y);
        for (uint32_t x = 0; x < W; x++)
        {
            const int a = pMask[x] * m_nAmount / AMOUNT_MAX;
            const CPixel16 w = pWork[x];
            if (a == 0)
            {
                pDst[x] = w;
                continue;
            }
            CPixel16& d = pDst[x];
            d.b = static_cast<uint16_t>((w.b * (FULL - a) + d.b * a) / FULL);
            d.g = static_cast<uint16_t>((w.g * (FULL - a) + d.g * a) / FULL);
            d.r = static_cast<uint16_t>((w.r * (FULL - a) + d.r * a) / FULL);
            d.a = w.a;
        }
    }
}

bool CSkinClean::AddFaketexture()
{
    const uint32_t W = m_pDstImage->m_nWidth, H = m_pDstImage->m_nHeight;
    CChannel8 noise, feathered;
    if (!noise.Create(W, H))
        return false;
    // One generator a run, never the process-wide one: the texture need not repeat between runs.
    CRandom random(m_uSeed != 0 ? m_uSeed : CRandom::FreshSeed());
    for (size_t i = 0; i < static_cast<size_t>(W) * H; i++)
    {
        const int nSkip = random.Next() % NOISE_SKIP;
        for (int k = 0; k < nSkip; k++)
            random.Next();
        int e = random.Next() % 256 - NOISE_MID;
        if (e < 0)
            e = 2 * e / 3;
        const double q = std::abs(e) / double(NOISE_MID);
        int f = static_cast<int>(q * q * NOISE_REACH);
        if (e < 0)
            f = -f;
        noise.m_pBits[i] = static_cast<uint8_t>(f + NOISE_MID);
    }
    SetProgress(PROGRESS_NOISE_MADE);
    CChannelOP op;
    if (!op.Feather(&noise, &feathered, TEXTURE_FEATHER))
        return false;
    SetProgress(PROGRESS_NOISE_FEATHERED);
    m_pStageMask = &feathered;
    const bool bOk = RunStage(STAGE::TEXTURE, static_cast<int>(H));
    m_pStageMask = nullptr;
    return bOk;
}

void CSkinClean::TextureRows(int nFrom, int nTo) const
{
    const uint32_t W = m_pTarget->m_nWidth;
    for (int y = nFrom; y < nTo; y++)
    {
        const uint8_t* pMask = m_SkinMask.GetBuffer(0, y);
        const uint8_t* pNoise = m_pStageMask->GetBuffer(0, y);
        CPixel16* pDst = m_pTarget->GetBuffer(0, y);
        for (uint32_t x = 0; x < W; x++)
        {
            const int t = (pNoise[x] - NOISE_MID) * TEXTURE_GAIN * pMask[x] / FULL;
            CPixel16& d = pDst[x];
            d.r = ClampLevel(d.r + t);
            d.g = ClampLevel(d.g + t);
            d.b = ClampLevel(d.b + t / 2);
        }
    }
}

bool CSkinClean::RunStage(STAGE stage, int nRows)
{
    m_stage = stage;
    m_pSource = m_pSrcImage;
    m_pTarget = m_pDstImage;
    // Every stage touches each pixel once (the mask stage converts it to HSL on the way); its "rows" may be columns.
    const uint64_t nPixels = static_cast<uint64_t>(m_pSrcImage->m_nTotalPixel) *
                             (stage == STAGE::MASK ? MASK_WORK_FACTOR : 1);
    return RunRowStrips(nRows, nPixels, 1);
}

bool CSkinClean::ProcessRows(int nFrom, int nTo)
{
    switch (m_stage)
    {
    case STAGE::MASK: MaskRows(nFrom, nTo); break;
    case STAGE::CURVE_BLEND: CurveBlendRows(nFrom, nTo); break;
    case STAGE::BLEND: BlendRows(nFrom, nTo); break;
    case STAGE::TEXTURE: TextureRows(nFrom, nTo); break;
    case STAGE::BLUR_ROWS:
        for (int y = nFrom; y < nTo; y++)
        {
            if (AssertAbort())
                return true;
            BlurLine(m_WorkImage.GetBuffer(0, y), m_pBlurTemp->GetBuffer(0, y), m_SkinMask.GetBuffer(0, y),
                     static_cast<int>(m_WorkImage.m_nWidth), 1);
        }
        break;
    case STAGE::BLUR_COLUMNS:
        for (int x = nFrom; x < nTo; x++)
        {
            if (AssertAbort())
                return true;
            BlurLine(m_pBlurTemp->GetBuffer(x, 0), m_pTarget->GetBuffer(x, 0), m_SkinMask.GetBuffer(x, 0),
                     static_cast<int>(m_pBlurTemp->m_nHeight), static_cast<int>(m_pBlurTemp->m_nWidth));
        }
        break;
    }
    return true;
}

SCHEME_STEP_ALGORITHM(37, CSkinClean);
