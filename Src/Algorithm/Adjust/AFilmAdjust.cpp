// The tables are read-only while the strips run; each strip draws its grain from its own generator, so strips need
// no lock and the helper count does not change the picture.
#include "Src/Algorithm/Adjust/AFilmAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Adjust/EnhanceDynamic.h"
#include "Src/Algorithm/Adjust/PointStrips.h"
#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/PatternProcess.h"
#include "Src/Algorithm/Random.h"

// Turns the film record into a finished picture. DoAlgorithm checks the run, takes a shortcut when
// all six values are zero, and otherwise has PrepareCurve build the tables and fixes the run's
// seed before the strips start. DoProcess then works on each strip's destination block in a set
// order: channel tables, chroma tables, dynamic range, sharpening and, through AddNoise, grain.
// Each stage reads what the one before it left in the block, so changing the order changes the
// picture. Free drops the tables once the last strip has ended.
static_assert(sizeof(CAFilmAdjust::_PARAM_) == 28, "the film record is 28 bytes");
// The record is stored as raw bytes, so a field that moved would make existing records read as
// other settings while still compiling.
static_assert(offsetof(CAFilmAdjust::_PARAM_, m_nExposure) == 4 && offsetof(CAFilmAdjust::_PARAM_, m_nDynamic) == 8 &&
                  offsetof(CAFilmAdjust::_PARAM_, m_nTemperature) == 12 &&
                  offsetof(CAFilmAdjust::_PARAM_, m_nSaturation) == 16 &&
                  offsetof(CAFilmAdjust::_PARAM_, m_nGrain) == 20 &&
                  offsetof(CAFilmAdjust::_PARAM_, m_nSharpness) == 24,
              "film record offsets");

namespace
{
constexpr int LEVEL_MAX = 65535;
constexpr int OVERLAP = 2; // context rows of a strip: the sharpening kernel's reach

// Temperature: k = |T| / 4 + 1000, red and blue gains 1000 / k and k / 1000.
constexpr int64_t TEMPERATURE_DIVISOR = 4;
constexpr double TEMPERATURE_BASE = 1000.0;
constexpr int TEMPERATURE_SHOULDER = 40000;
// Exposure and contrast: powers of 2.69.
constexpr double EXPOSURE_BASE = 2.69;
constexpr double EXPOSURE_SCALE = 10.0;
constexpr int EXPOSURE_SHOULDER = 50000;
constexpr double CONTRAST_SCALE = 150.0;
constexpr int CONTRAST_SHOULDER = 5000;
// Saturation: a contrast curve of the chroma towards 32768 below 0, a sine push away from it above.
constexpr double SATURATION_RANGE = 50.0;
constexpr int SATURATION_SHOULDER = 1000;
constexpr double SATURATION_SINE_SCALE = -400.0;

// The dynamic-range step: single-image HDR at ratio 2.0, shadows and highlights 60, smoothing 20, local contrast
// three times the record's value, in 20 .. 80 of the progress.
constexpr double DYNAMIC_RATIO = 2.0;
constexpr int32_t DYNAMIC_AMOUNT = 60;
constexpr int32_t DYNAMIC_SMOOTH = 20;
constexpr int64_t DYNAMIC_CONTRAST_PER_STEP = 3;
constexpr int PROGRESS_DYNAMIC_FROM = 20;
constexpr int PROGRESS_DYNAMIC_TO = 80;

// Sharpening: the 5 x 5 blur below (sum 20), then copy + (copy - blurred) x sharpness / 30.
constexpr int32_t SOFT_KERNEL[25] = {0, 0, 1, 0, 0, //
                                     0, 1, 2, 1, 0, //
                                     1, 2, 4, 2, 1, //
                                     0, 1, 2, 1, 0, //
                                     0, 0, 1, 0, 0};
constexpr int32_t SOFT_DIVISOR = 20;
constexpr int SOFT_SIDE = 5;
constexpr int64_t SHARPNESS_SCALE = 30;

// Grain: |n| = sqrt(r mod 2 x grain) around 128, softened by (8 neighbours + 12 x itself) / 20, scaled by
// 65535 - grey / 2 over 255.
constexpr int GRAIN_ZERO = 128;
constexpr int GRAIN_SELF_WEIGHT = 12;
constexpr int GRAIN_DIVISOR = 20;

// Takes 64 bits so that callers can pass sums that have left the level range: -5 becomes 0 and
// 70000 becomes 65535, where a plain cast would wrap.
uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}
} // namespace

CAFilmAdjust::_PARAM_::_PARAM_()
{
    // Clears the reserved bytes too, so a default record has no stray memory in it. The size has
    // to be set after this, or it would be wiped.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CAFilmAdjust::CAFilmAdjust() = default;

CAFilmAdjust::~CAFilmAdjust()
{
    Free();
}

// Drops the flag together with the tables, so a DoProcess call after this returns false instead of
// reading a null block.
void CAFilmAdjust::Free()
{
    m_pwCurves.reset();
    m_bPrepared = false;
}

bool CAFilmAdjust::PrepareCurve()
{
    m_pwCurves.reset(new (std::nothrow) uint16_t[static_cast<size_t>(CURVE_COUNT) * CURVE_ENTRIES]);
    // Cleared before the allocation is tested, so a failed rebuild cannot leave the flag of an
    // earlier run standing.
    m_bPrepared = false;
    if (!m_pwCurves)
        return false;
    // Curve() finds a table by a literal 65536, so CURVE_ENTRIES has to stay equal to that for
    // both to meet at the same place.
    uint16_t* pRed = m_pwCurves.get() + CURVE_RED * CURVE_ENTRIES;
    uint16_t* pGreen = m_pwCurves.get() + CURVE_GREEN * CURVE_ENTRIES;
    uint16_t* pBlue = m_pwCurves.get() + CURVE_BLUE * CURVE_ENTRIES;
    uint16_t* pU = m_pwCurves.get() + CURVE_U * CURVE_ENTRIES;
    uint16_t* pV = m_pwCurves.get() + CURVE_V * CURVE_ENTRIES;
    // Every table starts as the identity because the steps below are stacked on the same table:
    // temperature, then exposure, then contrast.
    for (int t = 0; t < CURVE_COUNT; t++)
        for (int i = 0; i < CURVE_ENTRIES; i++)
            m_pwCurves[static_cast<size_t>(t) * CURVE_ENTRIES + i] = static_cast<uint16_t>(i);

    CCurveFactory factory;
    // Temperature: cooler lowers red and raises blue, warmer the opposite.
    const int64_t nTemperature = m_Param.m_nTemperature;
    // The division is a whole-number one, so values from -3 to 3 change nothing. At 1000, k is
    // 1250 and the gains are 0.8 and 1.25; their product is 1, so red and blue move by reciprocal
    // factors. Green gets no temperature curve.
    const double k = static_cast<double>(std::llabs(nTemperature) / TEMPERATURE_DIVISOR) + TEMPERATURE_BASE;
    const double dDown = TEMPERATURE_BASE / k, dUp = k / TEMPERATURE_BASE;
    factory.MakeCurve(pRed, CURVE_LINE, nTemperature > 0 ? dDown : dUp, TEMPERATURE_SHOULDER);
    factory.MakeCurve(pBlue, CURVE_LINE, nTemperature > 0 ? dUp : dDown, TEMPERATURE_SHOULDER);

    // The scale is a double, so tenths survive the division: 10 gives a gain of 2.69, 5 gives its
    // square root, about 1.64, and 0 gives 1.
    const double dExposure = std::pow(EXPOSURE_BASE, m_Param.m_nExposure / EXPOSURE_SCALE);
    for (uint16_t* p : {pBlue, pGreen, pRed})
        factory.MakeCurve(p, CURVE_LINE, dExposure, EXPOSURE_SHOULDER);

    if (m_Param.m_nDynamic < 0)
    {
        // Only the negative half of this field is a curve; DoProcess handles the positive half on
        // pixels. The value is negated as a double, which also holds for the lowest int32. At -70
        // the exponent is 70 / 150 / 2, about 0.233, and x about 1.26.
        const double x = std::pow(EXPOSURE_BASE, (-static_cast<double>(m_Param.m_nDynamic) / CONTRAST_SCALE) / 2);
        for (uint16_t* p : {pBlue, pGreen, pRed})
            factory.MakeCurve(p, CURVE_CONTRAST, x, CONTRAST_SHOULDER);
    }

    const double dSaturation = m_Param.m_nSaturation;
    for (uint16_t* p : {pU, pV})
    {
        // Below 0 the factor runs from 1 down to 0: -25 gives 0.5 and -50 gives 0, which puts all
        // chroma at the centre. Above 0 the amount is negative, 50 giving -0.125. At 0 a table is
        // still built, but DoProcess skips the chroma pass.
        if (m_Param.m_nSaturation < 0)
            factory.MakeCurve(p, CURVE_CONTRAST, (dSaturation + SATURATION_RANGE) / SATURATION_RANGE,
                              SATURATION_SHOULDER);
        else
            factory.MakeCurve(p, CURVE_SINE, dSaturation / SATURATION_SINE_SCALE, 0);
    }
    m_bPrepared = true;
    return true;
}

bool CAFilmAdjust::DoAlgorithm()
{
    if (!StartPointRun(*this, m_Param))
        return false;
    const _PARAM_& p = m_Param;
    // Tests for exact zeros, so a negative grain alone still takes the full path although AddNoise
    // then adds nothing.
    if (p.m_nExposure == 0 && p.m_nDynamic == 0 && p.m_nTemperature == 0 && p.m_nSaturation == 0 && p.m_nGrain == 0 &&
        p.m_nSharpness == 0)
    {
        SetProgress(100);
        return m_pDstImage == m_pSrcImage || m_pDstImage->DuplicateFrom(m_pSrcImage);
    }
    if (!PrepareCurve())
        return false;
    // Fixed once before the strips start, since every strip derives its own generator from this
    // one value.
    m_uRunSeed = m_uSeed != 0 ? m_uSeed : CRandom::FreshSeed();
    // The dynamic-range step runs on the whole picture as one task.
    const bool bOk = RunSizeCutStrips(OVERLAP, m_Param.m_nDynamic > 0);
    // Runs whether or not the strips succeeded, so the tables do not outlive the run.
    Free();
    return bOk;
}

bool CAFilmAdjust::DoProcess(ALGORITHM_TASK* pTask)
{
    if (!m_bPrepared)
        return false;
    CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    // From here on all stages work in place on the destination block; the copy also brings over
    // the alpha, which the stages below leave alone.
    if (pSrc == nullptr || pDst == nullptr || (pDst != pSrc && !pDst->DuplicateFrom(pSrc)))
        return false;
    const int W = static_cast<int>(pDst->m_nWidth), H = static_cast<int>(pDst->m_nHeight);
    const size_t nCount = pDst->m_nTotalPixel;
    CPixel16* pPixels = pDst->m_pBits;

    const uint16_t* pRed = Curve(CURVE_RED);
    const uint16_t* pGreen = Curve(CURVE_GREEN);
    const uint16_t* pBlue = Curve(CURVE_BLUE);
    for (size_t i = 0; i < nCount; i++)
    {
        CPixel16& px = pPixels[i];
        // A 16-bit level can only index 0 to 65535, which is the whole table, so no range check is
        // needed.
        px.b = pBlue[px.b];
        px.g = pGreen[px.g];
        px.r = pRed[px.r];
    }

    if (m_Param.m_nSaturation != 0)
    {
        // Y in the red slot, U in the green slot, V in the blue slot.
        const uint16_t* pU = Curve(CURVE_U);
        const uint16_t* pV = Curve(CURVE_V);
        // The tables for U and V only make sense between the two conversions. The luma slot is
        // left as it is, so the change is in colour alone.
        CHalvicImage16::PixelsToYUV(pPixels, static_cast<uint32_t>(nCount));
        for (size_t i = 0; i < nCount; i++)
        {
            pPixels[i].b = pV[pPixels[i].b];
            pPixels[i].g = pU[pPixels[i].g];
        }
        CHalvicImage16::PixelsToRGB(pPixels, static_cast<uint32_t>(nCount));
    }

    if (m_Param.m_nDynamic > 0)
    {
        // The compression reads every pixel before it writes it, so it runs on the block in place.
        CEnhanceDynamic dynamic;
        CEnhanceDynamic::_PARAM_ rec;
        rec.m_nMode = CEnhanceDynamic::MODE_SINGLE_HDR;
        rec.m_dRatio = DYNAMIC_RATIO;
        rec.m_nShadow = DYNAMIC_AMOUNT;
        rec.m_nHighlight = DYNAMIC_AMOUNT;
        rec.m_nSmooth = DYNAMIC_SMOOTH;
        // The product is formed in 64 bits and then clamped, because a stored record may hold any
        // int32. A value of 30 gives 90.
        rec.m_nLocalContrast = static_cast<int32_t>(std::clamp<int64_t>(
            DYNAMIC_CONTRAST_PER_STEP * m_Param.m_nDynamic, INT32_MIN, INT32_MAX));
        dynamic.m_pSrcImage = pDst;
        dynamic.m_pDstImage = pDst;
        dynamic.m_pParam = &rec;
        // The inner algorithm reports into the 20 to 80 part of this run's progress. The record is
        // a local, which is enough because DoAlgorithm finishes before it goes out of scope.
        dynamic.SetProgressInfo(this, PROGRESS_DYNAMIC_FROM, PROGRESS_DYNAMIC_TO);
        if (!dynamic.DoAlgorithm())
            return false;
    }

    // A block of four rows or fewer consists of context rows alone, so there is nothing to
    // sharpen; at five rows only row 2 is.
    if (m_Param.m_nSharpness != 0 && H > 2 * OVERLAP)
    {
        // The blur goes to a separate image, so a row already sharpened does not feed into the
        // blur of the rows after it.
        CHalvicImage16 blurred;
        CPatternProcess pattern;
        if (!pattern.SetPattern(SOFT_KERNEL, SOFT_DIVISOR, SOFT_SIDE, SOFT_SIDE, SOFT_SIDE / 2, SOFT_SIDE / 2) ||
            !pattern.Apply(pDst, &blurred, 0, -1))
            return false;
        const int64_t s = m_Param.m_nSharpness;
        for (int y = OVERLAP; y < H - OVERLAP; y++)
        {
            CPixel16* pRow = pDst->GetBuffer(0, y);
            const CPixel16* pSoft = blurred.GetBuffer(0, y);
            for (int x = 0; x < W; x++)
            {
                CPixel16& px = pRow[x];
                const CPixel16& b = pSoft[x];
                // With a level of 30000, a blurred level of 27000 and a sharpness of 15, this
                // gives 30000 + 3000 x 15 / 30 = 31500. At -30 the result is the blurred level
                // itself, and at -50 it passes beyond it to 25000. The 64-bit product holds for
                // any int32 sharpness.
                px.r = ClampLevel(px.r + (int64_t(px.r) - b.r) * s / SHARPNESS_SCALE);
                px.g = ClampLevel(px.g + (int64_t(px.g) - b.g) * s / SHARPNESS_SCALE);
                px.b = ClampLevel(px.b + (int64_t(px.b) - b.b) * s / SHARPNESS_SCALE);
            }
        }
    }

    // Comes last so that the grain is neither sharpened nor pushed through the saturation and
    // dynamic-range steps.
    AddNoise(pTask);
    return true;
}

void CAFilmAdjust::AddNoise(ALGORITHM_TASK* pTask)
{
    if (m_Param.m_nGrain <= 0)
        return;
    CHalvicImage16* pDst = pTask->pDstBlock;
    const int W = static_cast<int>(pDst->m_nWidth), H = static_cast<int>(pDst->m_nHeight);
    CChannel8 plane;
    if (!plane.Create(pDst->m_nWidth, pDst->m_nHeight))
        return;
    CRandom random(CRandom::SubSeed(m_uRunSeed, static_cast<uint32_t>(pTask->nDstFrom)));
    // Doubled in 64 bits, as a strength above 2^30 would overflow an int.
    const int64_t nModulus = 2 * static_cast<int64_t>(m_Param.m_nGrain);
    for (uint32_t i = 0; i < plane.m_nbyteSize; i++)
    {
        // Each byte takes two draws, the first for the size and the second for the sign. With a
        // fixed seed, adding, dropping or swapping a draw changes the grain of every later pixel
        // in the strip.
        const int64_t r1 = random.Next();
        const int64_t r2 = random.Next();
        // The root favours the larger sizes. At strength 50 the remainder is 0 to 99 and n is 0 to
        // 9; 9 comes from 19 of the 100 remainders, 0 from just one.
        int n = static_cast<int>(std::sqrt(static_cast<double>(r1 % nModulus)));
        if (r2 & 1)
            n = -n;
        // Grain strengths above 8192 would reach past a byte: the plane holds the strongest grain a byte can.
        plane.m_pBits[i] = static_cast<uint8_t>(std::clamp(n + GRAIN_ZERO, 0, 255));
    }
    // Starts at 1 and stops one short because the softening reads all eight neighbours; a block
    // under three rows or columns gets no grain.
    for (int y = 1; y < H - 1; y++)
    {
        const uint8_t* pUp = plane.GetBuffer(0, y - 1);
        const uint8_t* pMid = plane.GetBuffer(0, y);
        const uint8_t* pDown = plane.GetBuffer(0, y + 1);
        CPixel16* pRow = pDst->GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            const int nNeighbours = pUp[x - 1] + pUp[x] + pUp[x + 1] + pMid[x - 1] + pMid[x + 1] + pDown[x - 1] +
                                    pDown[x] + pDown[x + 1];
            // The weights add up to the divisor, so a flat plane of 128 stays at 128. A lone 138
            // among neighbours of 128 gives (1024 + 1656) / 20 = 134, so an offset of 10 shrinks
            // to 6.
            const int m = (nNeighbours + GRAIN_SELF_WEIGHT * pMid[x]) / GRAIN_DIVISOR;
            CPixel16& px = pRow[x];
            // Dark pixels take about twice the grain of bright ones: f is 65535 at black and 32768
            // at white. An offset of 6 therefore adds 1542 levels at black and 771 at white.
            const int64_t f = LEVEL_MAX - px.GetGray2() / 2;
            const int64_t d = ((m - GRAIN_ZERO) * f) / 255;
            // One offset, computed before any channel is written, goes to all three, which keeps
            // the grain colourless unless a channel clamps.
            px.r = ClampLevel(px.r + d);
            px.g = ClampLevel(px.g + d);
            px.b = ClampLevel(px.b + d);
        }
    }
}

// The number has to match the step id under which film records are stored.
SCHEME_STEP_ALGORITHM(1, CAFilmAdjust);
