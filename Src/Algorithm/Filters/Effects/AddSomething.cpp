// Fading and grain, then scratch blending and the border darkening, are per-pixel passes run as row strips; the
// grain of each row comes from its own engine seeded from the run's seed and the row, so the strips give the
// one-task result. The scratches are drawn into a mask on the worker, one scratch after another.
#include "Src/Algorithm/Filters/Effects/AddSomething.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"
#include "Src/Algorithm/Random.h"

static_assert(sizeof(CAddSomething::_PARAM_) == 32, "the old-photo record is 32 bytes");
static_assert(offsetof(CAddSomething::_PARAM_, m_nNoise) == 4 && offsetof(CAddSomething::_PARAM_, m_nFading) == 8 &&
                  offsetof(CAddSomething::_PARAM_, m_bFilm) == 12 &&
                  offsetof(CAddSomething::_PARAM_, m_nScratch) == 16 &&
                  offsetof(CAddSomething::_PARAM_, m_nDarkCorner) == 20 &&
                  offsetof(CAddSomething::_PARAM_, m_nCenterX) == 24 &&
                  offsetof(CAddSomething::_PARAM_, m_nCenterY) == 28,
              "old-photo record offsets");

namespace
{
constexpr int FULL = 65535;

// The tinted grey ramps of the fading, low -> high per channel.
struct TINT
{
    int nLowR, nHighR, nLowG, nHighG, nLowB, nHighB;
};
constexpr TINT PHOTO_TINT = {8000, 60000, 6000, 59000, 4000, 58000};
constexpr TINT FILM_TINT = {6000, 60000, 5000, 50000, 500, 47000};

// Grain spans +-GRAIN_PER_STEP levels per step of strength.
constexpr int64_t GRAIN_PER_STEP = 80;
// Amounts beyond ten times the dialog's range change nothing a user wants and only make the work unbounded; a
// stored record may hold any value, so grain and scratches are cut here.
constexpr int32_t NOISE_MAX = 1000;
constexpr int32_t SCRATCH_MAX = 1000;

// Film scratches: a column pattern whose rows are lit at random, averaged over 10 rows.
constexpr int FILM_PATTERN_REACH = 5;
constexpr double FILM_PERIOD_SCALE = 10000.0;
constexpr int FILM_LIT_BELOW = 100;
// Photo scratches: lengths up to (W + H) / 30, opacities up to 99/120, half widths 1/16 .. 10/16 pixel.
constexpr int PHOTO_LENGTH_SHARE = 30;
constexpr double PHOTO_OPACITY_SCALE = 120.0;
constexpr double PHOTO_HALF_WIDTH_SCALE = 16.0;

// Border darkening: the radius unit is the shorter side / 2.5; the darkening starts at half a unit, reaches its
// full factor 2.5 units further, and keeps at least 26/256 of the sRGB-encoded value.
constexpr double CORNER_UNIT_SHARE = 2.5;
constexpr double CORNER_START = 0.5;
constexpr double CORNER_SPAN = 2.5;
constexpr int64_t CORNER_STRENGTH_SCALE = 60;
constexpr int CORNER_MAX_K = 230;

constexpr int PROGRESS_GRAIN = 30;
constexpr int PROGRESS_SCRATCH = 50;

inline uint16_t Clamp16(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, FULL));
}
} // namespace

CAddSomething::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CAddSomething::CAddSomething() = default;

CAddSomething::~CAddSomething() = default;

bool CAddSomething::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    if (m_pDstImage != m_pSrcImage && !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false;
    m_pTarget = m_pDstImage;
    m_uRunSeed = m_uSeed != 0 ? m_uSeed : CRandom::FreshSeed();
    const int H = static_cast<int>(m_pTarget->m_nHeight);
    const uint64_t nPixels = m_pTarget->m_nTotalPixel;

    m_stage = STAGE::FADE_AND_GRAIN;
    TempModifyProgressRange(0, PROGRESS_GRAIN);
    bool bOk = RunRowStrips(H, nPixels);
    RecoverPreviousProg();
    SetProgress(PROGRESS_GRAIN);
    if (!bOk || !AddScrach())
        return false;
    SetProgress(PROGRESS_SCRATCH);
    m_stage = STAGE::SCRATCH_AND_CORNER;
    TempModifyProgressRange(PROGRESS_SCRATCH, 100);
    bOk = RunRowStrips(H, nPixels);
    RecoverPreviousProg();
    m_rgScratch.clear();
    m_rgScratch.shrink_to_fit();
    SetProgress(100);
    return bOk;
}

bool CAddSomething::ProcessRows(int nFrom, int nTo)
{
    if (m_stage == STAGE::FADE_AND_GRAIN)
        FadeAndGrainRows(nFrom, nTo);
    else
        ScratchAndCornerRows(nFrom, nTo);
    return true;
}

void CAddSomething::FadeAndGrainRows(int nFrom, int nTo) const
{
    const int W = static_cast<int>(m_pTarget->m_nWidth);
    const int64_t F = std::clamp(m_Param.m_nFading, 0, 100);
    const TINT& tint = m_Param.m_bFilm != 0 ? FILM_TINT : PHOTO_TINT;
    const int64_t A = GRAIN_PER_STEP * std::clamp(m_Param.m_nNoise, 0, NOISE_MAX);
    for (int y = nFrom; y < nTo; y++)
    {
        CPixel16* pRow = m_pTarget->GetBuffer(0, y);
        if (F != 0)
            for (int x = 0; x < W; x++)
            {
                CPixel16& px = pRow[x];
                const int64_t g = px.GetGray2();
                const int64_t r = tint.nLowR + (tint.nHighR - tint.nLowR) * g / FULL;
                const int64_t gg = tint.nLowG + (tint.nHighG - tint.nLowG) * g / FULL;
                const int64_t b = tint.nLowB + (tint.nHighB - tint.nLowB) * g / FULL;
                px.r = static_cast<uint16_t>((px.r * (100 - F) + r * F) / 100);
                px.g = static_cast<uint16_t>((px.g * (100 - F) + gg * F) / 100);
                px.b = static_cast<uint16_t>((px.b * (100 - F) + b * F) / 100);
            }
        if (A == 0)
            continue;
        CRandom random(CRandom::SubSeed(m_uRunSeed, static_cast<uint32_t>(y)));
        for (int x = 0; x < W; x++)
        {
            const int64_t v = random.Next() % (2 * A) - A;
            const double q = static_cast<double>(std::llabs(v)) / static_cast<double>(A);
            const int64_t m = static_cast<int64_t>(q * q * static_cast<double>(A) + 0.5);
            const int64_t nOffset = v > 0 ? m : -m;
            CPixel16& px = pRow[x];
            px.r = Clamp16(px.r + nOffset);
            px.g = Clamp16(px.g + nOffset);
            px.b = Clamp16(px.b + nOffset);
        }
    }
}

bool CAddSomething::AddScrach()
{
    m_rgScratch.clear();
    if (m_Param.m_nScratch <= 0)
        return true;
    try
    {
        m_rgScratch.assign(static_cast<size_t>(m_pTarget->m_nTotalPixel), 0);
        const uint32_t uSeed = CRandom::SubSeed(m_uRunSeed, UINT32_MAX);
        if (m_Param.m_bFilm != 0)
            FilmScratches(uSeed);
        else
            PhotoScratches(uSeed);
    }
    catch (const std::bad_alloc&)
    {
        m_rgScratch.clear();
        return false;
    }
    return true;
}

void CAddSomething::FilmScratches(uint32_t uSeed)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    const int64_t s = std::min(m_Param.m_nScratch, SCRATCH_MAX);
    const int64_t n = s / 10 + int64_t(W) * H * s / 10000000;
    CRandom random(uSeed);
    // The row pattern is as tall as the picture, however tall that is.
    std::vector<uint8_t> rgPattern(static_cast<size_t>(H));
    for (int64_t k = 0; k < n; k++)
    {
        const double x = (random.Next() % (3 * int64_t(W))) / 3.0;
        const int p = random.Next() % 100;
        if (!(x > 1 && x < W - 1) || p == 0)
            continue;
        const int nPeriod = static_cast<int>(FILM_PERIOD_SCALE / p);
        for (int j = 0; j < H; j++)
            rgPattern[j] = random.Next() % nPeriod < FILM_LIT_BELOW ? 255 : 0;
        const int c = static_cast<int>(x);
        const double f = c + 1 - x;
        // The mean over rows max(0, row - 5) .. min(row + 5, H) - 1, as a running sum.
        int nSum = 0;
        for (int j = 0; j < std::min(FILM_PATTERN_REACH, H); j++)
            nSum += rgPattern[j];
        for (int row = 0; row < H; row++)
        {
            if (row > 0 && row + FILM_PATTERN_REACH <= H)
                nSum += rgPattern[row + FILM_PATTERN_REACH - 1];
            if (row - FILM_PATTERN_REACH - 1 >= 0)
                nSum -= rgPattern[row - FILM_PATTERN_REACH - 1];
            const int nFirst = std::max(0, row - FILM_PATTERN_REACH), nEnd = std::min(row + FILM_PATTERN_REACH, H);
            const int v = nSum / (nEnd - nFirst);
            uint8_t* pMask = &m_rgScratch[static_cast<size_t>(row) * W + c];
            pMask[0] = static_cast<uint8_t>(static_cast<int>(v * f) / 2);
            pMask[1] = static_cast<uint8_t>(static_cast<int>(v * (1 - f)) / 2);
        }
    }
}

void CAddSomething::PhotoScratches(uint32_t uSeed)
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    const int L = (W + H) / PHOTO_LENGTH_SHARE;
    // A picture whose sides add up to less than 30 pixels has no room for a scratch.
    if (L == 0)
        return;
    const int64_t s = std::min(m_Param.m_nScratch, SCRATCH_MAX);
    const int64_t n = s / 5 + int64_t(W) * H * s / 1000000;
    std::vector<int> rgLength(static_cast<size_t>(L) + 1);
    for (int l = 0; l <= L; l++)
    {
        const double t = static_cast<double>(l) / L;
        rgLength[l] = static_cast<int>(t * t * t * L + 2);
    }
    CRandom random(uSeed);
    auto otherEnd = [&](int v0) {
        const bool bForward = random.Next() % 2 == 1;
        const int nLength = rgLength[random.Next() % L];
        return bForward ? v0 + nLength : v0 - nLength;
    };
    for (int64_t k = 0; k < n; k++)
    {
        const int x0 = random.Next() % W;
        const int x1 = otherEnd(x0);
        const int y0 = random.Next() % H;
        const int y1 = otherEnd(y0);
        const int bx0 = std::max(0, std::min(x0, x1)), bx1 = std::min(std::max(x0, x1), W);
        const int by0 = std::max(0, std::min(y0, y1)), by1 = std::min(std::max(y0, y1), H);
        const double o = (random.Next() % 100) / PHOTO_OPACITY_SCALE;
        const double a = y1 - y0, b = x0 - x1;
        const double c = -(b * y0 + a * x0);
        const double dLength = std::sqrt(a * a + b * b);
        const double h = (random.Next() % 10 + 1) / PHOTO_HALF_WIDTH_SCALE;
        for (int y = by0; y < by1; y++)
        {
            uint8_t* pMask = &m_rgScratch[static_cast<size_t>(y) * W];
            for (int x = bx0; x < bx1; x++)
            {
                const double d = std::fabs(a * x + b * y + c) / dLength;
                if (d > h + 0.5)
                    continue;
                const int v = static_cast<int>(o * (static_cast<int>((h - d) * 255) + 128));
                pMask[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
}

void CAddSomething::ScratchAndCornerRows(int nFrom, int nTo) const
{
    const int W = static_cast<int>(m_pTarget->m_nWidth), H = static_cast<int>(m_pTarget->m_nHeight);
    const int64_t nColour = m_Param.m_bFilm != 0 ? 0 : FULL;
    const int64_t cx = int64_t(W) * m_Param.m_nCenterX / 100, cy = int64_t(H) * m_Param.m_nCenterY / 100;
    const double R = std::min(W, H) / CORNER_UNIT_SHARE;
    const int64_t nStrength = m_Param.m_nDarkCorner;
    for (int y = nFrom; y < nTo; y++)
    {
        CPixel16* pRow = m_pTarget->GetBuffer(0, y);
        if (!m_rgScratch.empty())
        {
            const uint8_t* pMask = &m_rgScratch[static_cast<size_t>(y) * W];
            for (int x = 0; x < W; x++)
            {
                const int64_t e = pMask[x];
                if (e == 0)
                    continue;
                CPixel16& px = pRow[x];
                px.r = static_cast<uint16_t>((nColour * e + px.r * (255 - e)) / 255);
                px.g = static_cast<uint16_t>((nColour * e + px.g * (255 - e)) / 255);
                px.b = static_cast<uint16_t>((nColour * e + px.b * (255 - e)) / 255);
            }
        }
        const double dy = static_cast<double>(y - cy);
        for (int x = 0; x < W; x++)
        {
            const double dx = static_cast<double>(x - cx);
            const double d = std::sqrt(dx * dx + dy * dy) / R;
            if (!(d > CORNER_START))
                continue;
            const double t = std::min((d - CORNER_START) / CORNER_SPAN, 1.0);
            const int64_t f = static_cast<int64_t>(256 * t);
            // A negative strength from a stored record would brighten past the table's end: it counts as none.
            const int k = static_cast<int>(std::clamp<int64_t>(f * nStrength / CORNER_STRENGTH_SCALE, 0, CORNER_MAX_K));
            CPixel16& px = pRow[x];
            px.r = g_sRGB[(g_sRGBTab[px.r] * (256 - k)) >> 8];
            px.g = g_sRGB[(g_sRGBTab[px.g] * (256 - k)) >> 8];
            px.b = g_sRGB[(g_sRGBTab[px.b] * (256 - k)) >> 8];
        }
    }
}

SCHEME_STEP_ALGORITHM(39, CAddSomething);
