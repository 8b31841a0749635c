// The luminance pass searches once per B x B block and gives all its pixels the same candidate weights; the strips
// are whole rows of blocks (heights multiples of B), so the result does not depend on how many helpers run them.
// The colour pass reads only copies, so its rows are independent too.
#include "Src/Algorithm/Filters/Noise/NoiseReductionNLM.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Src/Algorithm/Framework/SchemeStepTable.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TREVIX_NLM_SSE2 1
#endif

static_assert(sizeof(CNoiseReductionNLM::_PARAM_) == 12, "the noise-reduction record is 12 bytes");
static_assert(offsetof(CNoiseReductionNLM::_PARAM_, m_nAmount) == 4 &&
                  offsetof(CNoiseReductionNLM::_PARAM_, m_bCleanColor) == 8 &&
                  offsetof(CNoiseReductionNLM::_PARAM_, m_bColorOnly) == 9,
              "noise-reduction record offsets");

namespace
{
constexpr int AMOUNT_MIN = 1;
constexpr int AMOUNT_MAX = 100;
constexpr int AMOUNT_DEFAULT = 50;

// Progress points of a run.
constexpr int PROGRESS_GREY = 5;
constexpr int PROGRESS_LUMA_END = CNoiseColorPass::PROGRESS_COLOR_START;

// Distance of a candidate that was not compared, and the start of the best-distance search.
constexpr double NOT_COMPARED = 1e10;
// Candidates whose patch mean differs from the reference's by this much are not compared.
constexpr int MEAN_REJECT = 2048;
// The scalar comparison stops once its sum passes this many times the best distance so far (times N).
constexpr double BOUND_FACTOR = 16.0;
// Candidates up to this multiple of the best distance get the full weight ...
constexpr double FULL_WEIGHT_FACTOR = 1.6;
// ... beyond it the weight falls by a factor e for every further WEIGHT_FALL of distance.
constexpr double WEIGHT_FALL = 100000.0;
// The base of the weight's power, as the stored results were made with.
constexpr double WEIGHT_BASE = 2.718281828;
// Past this exponent a weight is below 1e-37: added to a weight sum of at least 1 in single precision it changes
// nothing, so it is skipped.
constexpr double WEIGHT_EXPONENT_LIMIT = 85.0;
// Largest search radius and so the most candidates a block can have.
constexpr int SEARCH_RADIUS_MAX = 17;
constexpr int CANDIDATES_MAX = (2 * SEARCH_RADIUS_MAX + 1) * (2 * SEARCH_RADIUS_MAX + 1);
constexpr int BLOCK_SIZE_MAX = 4;

// Strip sizing: a luminance row costs about this many plain pixel passes.
constexpr uint64_t LUMA_WORK_FACTOR = 16;

// Noise level: cells of 16 x 16 pixels; a cell's brightness penalty grows beyond 200 steps of 100 from mid-grey.
constexpr int CELL = 16;
constexpr int MID_GREY = 32768;
constexpr int BRIGHTNESS_STEP = 100;
constexpr int BRIGHTNESS_FREE_STEPS = 200;
// Strength proposal: 20 plus 50 per 1000 of noise level, at most 60.
constexpr double AUTO_BASE = 20.0;
constexpr double AUTO_PER_LEVEL = 50.0 / 1000.0;
constexpr int AUTO_MAX = 60;

struct CANDIDATE
{
    int dx;
    int dy;
    double dDistance;
};

#ifndef TREVIX_NLM_SSE2
float PatchDistanceScalarLanes(const float* pReference, const float* pCandidate, int nBW, int nHeight, int nStride)
{
    // The same lane-wise sums as the vector form, for processors without SSE2.
    float rgLane[8] = {};
    for (int k = 0; k < nHeight; k++)
    {
        const float* a = pReference + static_cast<ptrdiff_t>(k) * nStride;
        const float* b = pCandidate + static_cast<ptrdiff_t>(k) * nStride;
        for (int c = 0; c < nBW; c++)
        {
            const float d = a[c] - b[c];
            rgLane[c] += d * d;
        }
    }
    float fSum = 0;
    for (int c = 0; c < nBW; c++)
        fSum += rgLane[c];
    return fSum / static_cast<float>(nBW * nHeight);
}
#endif

// Sum of squared differences row by row; stops after the row whose running sum passes dBound.
float PatchDistanceScalar(const float* pReference, const float* pCandidate, int nBW, int nHeight, int nStride,
                          double dBound)
{
    float fSum = 0;
    for (int k = 0; k < nHeight; k++)
    {
        const float* a = pReference + static_cast<ptrdiff_t>(k) * nStride;
        const float* b = pCandidate + static_cast<ptrdiff_t>(k) * nStride;
        for (int c = 0; c < nBW; c++)
        {
            const float d = a[c] - b[c];
            fSum += d * d;
        }
        if (fSum > dBound)
            break;
    }
    return fSum / static_cast<float>(nBW * nHeight);
}

double CandidateWeight(double dDistance, double dFullWeightUpTo)
{
    const double dExponent = (dDistance - dFullWeightUpTo) / WEIGHT_FALL;
    if (dExponent <= 0)
        return 1.0;
    if (dExponent > WEIGHT_EXPONENT_LIMIT)
        return 0.0;
    // WEIGHT_BASE^-x as a single-precision exponential, several times quicker than pow: the weight is summed in
    // single precision anyway.
    static const float s_fLogBase = static_cast<float>(std::log(WEIGHT_BASE));
    return std::exp(static_cast<float>(-dExponent) * s_fLogBase);
}
} // namespace

float PatchDistanceSSE(const float* pReference, const float* pCandidate, int nBW, int nHeight, int nStride)
{
#ifdef TREVIX_NLM_SSE2
    __m128 acc0 = _mm_setzero_ps();
    __m128 acc1 = _mm_setzero_ps();
    const bool bTwoGroups = nBW > 4;
    for (int k = 0; k < nHeight; k++)
    {
        const float* a = pReference + static_cast<ptrdiff_t>(k) * nStride;
        const float* b = pCandidate + static_cast<ptrdiff_t>(k) * nStride;
        const __m128 d0 = _mm_sub_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
        acc0 = _mm_add_ps(acc0, _mm_mul_ps(d0, d0));
        if (bTwoGroups)
        {
            const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(a + 4), _mm_loadu_ps(b + 4));
            acc1 = _mm_add_ps(acc1, _mm_mul_ps(d1, d1));
        }
    }
    float rgLane[8];
    _mm_storeu_ps(rgLane, acc0);
    _mm_storeu_ps(rgLane + 4, acc1);
    float fSum = 0;
    for (int c = 0; c < nBW; c++)
        fSum += rgLane[c];
    return fSum / static_cast<float>(nBW * nHeight);
#else
    return PatchDistanceScalarLanes(pReference, pCandidate, nBW, nHeight, nStride);
#endif
}

bool GetImageAverageMap(const CHalvicImage16* pImage, int nComponent, CChannel16* pMap, int n)
{
    if (pImage == nullptr || pImage->m_pBits == nullptr || pMap == nullptr || n < 1 || nComponent < 0 ||
        nComponent > 3)
        return false;
    const int W = static_cast<int>(pImage->m_nWidth), H = static_cast<int>(pImage->m_nHeight);
    if (!pMap->Create(W, H))
        return false;
    std::vector<uint32_t> rgColumn;
    try
    {
        rgColumn.assign(static_cast<size_t>(W), 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    auto sample = [&](int x, int y) {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(pImage->GetBuffer(x, y));
        return static_cast<uint32_t>(p[nComponent]);
    };
    for (int k = 0; k < std::min(n, H); k++)
        for (int x = 0; x < W; x++)
            rgColumn[x] += sample(x, k);
    for (int y = 0; y < H; y++)
    {
        if (y > 0)
        {
            for (int x = 0; x < W; x++)
                rgColumn[x] -= sample(x, y - 1);
            if (y + n - 1 < H)
                for (int x = 0; x < W; x++)
                    rgColumn[x] += sample(x, y + n - 1);
        }
        const uint32_t nRows = static_cast<uint32_t>(std::min(n, H - y));
        uint16_t* pOut = pMap->GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const int xEnd = std::min(x + n, W);
            uint32_t nSum = 0;
            for (int i = x; i < xEnd; i++)
                nSum += rgColumn[i];
            pOut[x] = static_cast<uint16_t>(nSum / (static_cast<uint32_t>(xEnd - x) * nRows));
        }
    }
    return true;
}

CNoiseReductionNLM::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_nAmount = AMOUNT_DEFAULT;
    m_bCleanColor = 1;
}

CNoiseReductionNLM::CNoiseReductionNLM() = default;

CNoiseReductionNLM::~CNoiseReductionNLM() = default;

CNoiseReductionNLM::LUMA_SETUP CNoiseReductionNLM::DecideLumaSetup(uint32_t nLongSide, int nAmount)
{
    nAmount = std::clamp(nAmount, AMOUNT_MIN, AMOUNT_MAX);
    LUMA_SETUP s;
    s.nBlockSize = std::clamp(static_cast<int>(nLongSide / 1000), 2, BLOCK_SIZE_MAX);
    s.nPatchMargin = std::max(1, std::min(nAmount / 40 + 1, 3) - (s.nBlockSize - 1) / 2);
    s.nSearchRadius = std::min(nAmount / 15 + 6, SEARCH_RADIUS_MAX);
    return s;
}

template <class VALUE>
bool CNoiseReductionNLM::FillPlane(const CHalvicImage16* pImage, VALUE value)
{
    if (!m_GrayPlane.Create(pImage->m_nWidth, pImage->m_nHeight))
        return false;
    const CPixel16* pSrc = pImage->m_pBits;
    float* pPlane = m_GrayPlane.m_pData;
    for (uint32_t i = 0; i < pImage->m_nTotalPixel; i++)
        pPlane[i] = static_cast<float>(value(pSrc[i]));
    // The vector comparison reads past the last patch row into these.
    std::fill(pPlane + pImage->m_nTotalPixel, pPlane + pImage->m_nTotalPixel + 16, 0.0f);
    return true;
}

bool CNoiseReductionNLM::PrepareYChannel()
{
    return CheckSource() && FillPlane(m_pSrcImage, [](const CPixel16& p) { return p.GetGray2(); });
}

bool CNoiseReductionNLM::PrepareLumaPlane(const CHalvicImage16* pYuv)
{
    // Y sits in the red slot of the YUV form.
    return FillPlane(pYuv, [](const CPixel16& p) { return p.r; });
}

double CNoiseReductionNLM::GetNoiseLevel(CHalvicImage16* pImage)
{
    // The given image is measured; it becomes the source when none is set yet.
    CHalvicImage16* pSaved = m_pSrcImage;
    if (pImage != nullptr)
        m_pSrcImage = pImage;
    const bool bGrey = PrepareYChannel();
    if (pSaved != nullptr)
        m_pSrcImage = pSaved;
    if (!bGrey)
        return 0;
    const int W = static_cast<int>(m_GrayPlane.m_nWidth), H = static_cast<int>(m_GrayPlane.m_nHeight);
    const int nCW = W / CELL, nCH = H / CELL;
    std::vector<uint16_t> rgCell;
    try
    {
        rgCell.resize(static_cast<size_t>(nCW) * nCH);
    }
    catch (const std::bad_alloc&)
    {
        m_GrayPlane.Free();
        return 0;
    }
    for (int j = 0; j < nCH; j++)
        for (int i = 0; i < nCW; i++)
        {
            double dSum = 0;
            for (int k = 0; k < CELL; k++)
            {
                const float* pRow = m_GrayPlane.GetBuffer(i * CELL, j * CELL + k);
                for (int c = 0; c < CELL; c++)
                    dSum += pRow[c];
            }
            const double dMean = std::clamp(dSum / (CELL * CELL), 0.0, 65535.0);
            rgCell[static_cast<size_t>(j) * nCW + i] = static_cast<uint16_t>(dMean);
        }
    double dSumSigmaW = 0, dSumW = 0;
    for (int j = 0; j < nCH && CELL * j < H - CELL; j++)
        for (int i = 0; i < nCW && CELL * i < W - CELL; i++)
        {
            const int c = rgCell[static_cast<size_t>(j) * nCW + i];
            int nPenalty = 0;
            if (i > 0)
                nPenalty += std::abs(c - rgCell[static_cast<size_t>(j) * nCW + i - 1]);
            if (i + 1 < nCW)
                nPenalty += std::abs(c - rgCell[static_cast<size_t>(j) * nCW + i + 1]);
            if (j > 0)
                nPenalty += std::abs(c - rgCell[static_cast<size_t>(j - 1) * nCW + i]);
            if (j + 1 < nCH)
                nPenalty += std::abs(c - rgCell[static_cast<size_t>(j + 1) * nCW + i]);
            nPenalty += std::max(0, std::abs(c - MID_GREY) / BRIGHTNESS_STEP - BRIGHTNESS_FREE_STEPS);
            double dSquares = 0;
            for (int k = 0; k < CELL; k++)
            {
                const float* pRow = m_GrayPlane.GetBuffer(i * CELL, j * CELL + k);
                for (int x = 0; x < CELL; x++)
                {
                    const float d = pRow[x] - static_cast<float>(c);
                    dSquares += static_cast<double>(d) * d;
                }
            }
            const double dSigma = std::sqrt(dSquares / (CELL * CELL));
            const double w = std::pow(WEIGHT_BASE, -static_cast<double>(nPenalty));
            dSumSigmaW += dSigma * w;
            dSumW += w;
        }
    m_GrayPlane.Free();
    if (dSumSigmaW > 0)
        m_dNoiseLevel = dSumSigmaW / dSumW;
    return m_dNoiseLevel;
}

int CNoiseReductionNLM::AutoGetAmount(CHalvicImage16* pImage)
{
    const double dLevel = GetNoiseLevel(pImage);
    return std::min(static_cast<int>(AUTO_BASE + AUTO_PER_LEVEL * dLevel), AUTO_MAX);
}

bool CNoiseReductionNLM::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    const int nAmount = std::clamp(m_Param.m_nAmount, AMOUNT_MIN, AMOUNT_MAX);
    const bool bLuma = m_Param.m_bColorOnly == 0;
    const bool bColor = m_Param.m_bCleanColor != 0 || m_Param.m_bColorOnly != 0;
    // The plane is allocated before the destination (which may be the source) is changed, so that running out of
    // memory leaves it alone.
    if (bLuma && !m_GrayPlane.Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight))
        return false;
    CHalvicImage16* pDst = m_pDstImage;
    if (pDst != m_pSrcImage && !pDst->DuplicateFrom(m_pSrcImage))
        return false;
    pDst->ToYUV();
    // The luminance pass compares and averages the picture's own Y (a colour-only run does not need it): averaging
    // another grey and storing it as Y shifted the brightness of every coloured photo, by the grey's difference
    // from Y (a level or two on greens and warm tones).
    if (bLuma && !PrepareLumaPlane(pDst))
        return false;
    SetProgress(PROGRESS_GREY);

    if (bLuma)
    {
        const LUMA_SETUP setup = DecideLumaSetup(std::max(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight), nAmount);
        m_nBlockSize = setup.nBlockSize;
        m_nPatchMargin = setup.nPatchMargin;
        m_nSearchRadius = setup.nSearchRadius;
        if (!GetImageAverageMap(pDst, 2, &m_AverageMap, 2 * m_nPatchMargin + m_nBlockSize))
            return false;
        m_CPU = CCPU();
        m_pLumaImage = pDst;
        TempModifyProgressRange(PROGRESS_GREY, PROGRESS_LUMA_END);
        const bool bOk = RunRowStrips(static_cast<int>(pDst->m_nHeight),
                                      uint64_t(pDst->m_nTotalPixel) * LUMA_WORK_FACTOR, m_nBlockSize);
        RecoverPreviousProg();
        m_GrayPlane.Free();
        m_AverageMap.Free();
        if (!bOk)
            return false;
    }
    SetProgress(PROGRESS_LUMA_END);
    // An abort seen here still hands back an RGB picture: the caller may keep what is done so far.
    if (!AssertAbort() && bColor && !SmartUVClean())
        return false;
    pDst->ToRGB();
    SetProgress(100);
    return true;
}

bool CNoiseReductionNLM::ProcessRows(int nFrom, int nTo)
{
    if (AssertAbort())
        return true;
    if (InColorPass())
    {
        CleanColorRows(nFrom, nTo);
        return true;
    }
    CHalvicImage16* pImage = m_pLumaImage;
    const int W = static_cast<int>(pImage->m_nWidth);
    const int B = m_nBlockSize;
    for (int y = nFrom; y < nTo; y += B)
    {
        for (int x = 0; x < W; x += B)
            ProcessBlock(pImage, x, y, std::min(x + B, W) - x, std::min(y + B, nTo) - y);
        if (AssertAbort())
            return true;
    }
    return true;
}

void CNoiseReductionNLM::ProcessBlock(CHalvicImage16* pImage, int x, int y, int nBlockW, int nBlockH) const
{
    const int W = static_cast<int>(pImage->m_nWidth), H = static_cast<int>(pImage->m_nHeight);
    const int r = m_nPatchMargin, S = m_nSearchRadius, B = m_nBlockSize;
    const int L = std::max(0, x - r), T = std::max(0, y - r);
    const int pw = std::min(x + B + r, W) - L, ph = std::min(y + B + r, H) - T;
    const int N = pw * ph;
    const int nRef = m_AverageMap.Get(L, T);
    const float* pRefPatch = m_GrayPlane.GetBuffer(L, T);
    const bool bVector = m_CPU.m_bSSE2;

    CANDIDATE rgCandidate[CANDIDATES_MAX];
    int nCandidates = 0;
    double dBest = NOT_COMPARED, dBound = NOT_COMPARED;
    const int yFirst = std::max(0, T - S), yLast = std::min(T + S, H - ph - 1);
    const int xFirst = std::max(0, L - S), xLast = std::min(L + S, W - pw - 1);
    for (int cy = yFirst; cy <= yLast; cy++)
        for (int cx = xFirst; cx <= xLast; cx++)
        {
            const int dx = cx - L, dy = cy - T;
            double dDistance;
            if (dx == 0 && dy == 0)
                dDistance = 0;
            else if (std::abs(static_cast<int>(m_AverageMap.Get(cx, cy)) - nRef) >= MEAN_REJECT)
                dDistance = NOT_COMPARED;
            else if (bVector)
                dDistance = PatchDistanceSSE(pRefPatch, m_GrayPlane.GetBuffer(cx, cy), pw, ph, W);
            else
                dDistance = PatchDistanceScalar(pRefPatch, m_GrayPlane.GetBuffer(cx, cy), pw, ph, W, dBound);
            if (dDistance > 0 && dDistance < dBest)
            {
                dBest = dDistance;
                dBound = dBest * N * BOUND_FACTOR;
            }
            rgCandidate[nCandidates++] = CANDIDATE{dx, dy, dDistance};
        }

    const double dFullWeightUpTo = FULL_WEIGHT_FACTOR * dBest;
    float rgSum[BLOCK_SIZE_MAX * BLOCK_SIZE_MAX] = {};
    double dWeightSum = 0;
    for (int n = 0; n < nCandidates; n++)
    {
        const CANDIDATE& cand = rgCandidate[n];
        const double w = CandidateWeight(cand.dDistance, dFullWeightUpTo);
        dWeightSum += w;
        if (w <= 0)
            continue;
        const float fW = static_cast<float>(w);
        for (int k = 0; k < nBlockH; k++)
        {
            const float* pGrey = m_GrayPlane.GetBuffer(x + cand.dx, y + k + cand.dy);
            float* pSum = rgSum + k * BLOCK_SIZE_MAX;
            for (int c = 0; c < nBlockW; c++)
                pSum[c] += pGrey[c] * fW;
        }
    }
    // No candidate at all (a picture no larger than one patch): the block keeps its luminance.
    if (dWeightSum <= 0)
        return;
    for (int k = 0; k < nBlockH; k++)
    {
        CPixel16* pOut = pImage->GetBuffer(x, y + k);
        for (int c = 0; c < nBlockW; c++)
        {
            const double v = std::clamp(rgSum[k * BLOCK_SIZE_MAX + c] / dWeightSum, 0.0, 65535.0);
            pOut[c].r = static_cast<uint16_t>(v);
        }
    }
}

bool CNoiseReductionNLM::SmartUVClean()
{
    const bool bOk = CleanColor(m_pDstImage, &m_LumaCopy);
    m_LumaCopy.Free();
    return bOk;
}

SCHEME_STEP_ALGORITHM(29, CNoiseReductionNLM);
