// Matting-Laplacian relaxation: 16-bit weights of the unknown pixels, integer Jacobi sweeps on row strips.
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Framework/PlaneSize.h"
#include "Src/Algorithm/Matting/Laplacian/LaplacianWeightRows.h"

namespace
{
// Weights are stored as the Laplacian element times this, rounded.
constexpr double WEIGHT_SCALE = 1000.0;
// Mask value of a fixed pixel.
constexpr uint8_t FIXED = 255;
// Progress after the window statistics, after the weights, and at the end of the sweeps.
constexpr int PROGRESS_STATS = 5;
constexpr int PROGRESS_WEIGHTS = 10;
constexpr int PROGRESS_SWEEPS = 90;
// Alpha levels of the releveling curve.
constexpr uint32_t RELEVEL_HIGH = 60000;
constexpr uint32_t RELEVEL_LOW = 256;
constexpr uint32_t RELEVEL_HIGH_FLOOR = 40000;
constexpr uint32_t RELEVEL_LOW_CEILING = 90;

// The new alpha of one unknown pixel from its weights and the previous alpha, or -1 when the weights cancel out
// (|W| <= A / 10) and the pixel keeps its value. Interior pixels (all 5x5 neighbours inside) read without checks.
int SweepPixel(const int16_t* pW, const uint16_t* pPrev, int x, int y, int w, int h, int nReach)
{
    int64_t S = 0;
    int32_t W = 0, A = 0;
    const bool bInterior = x >= 2 && x < w - 2 && y >= 2 && y < h - 2;
    for (int dy = -nReach; dy <= nReach; ++dy)
    {
        const int ny = y + dy;
        if (!bInterior && (ny < 0 || ny >= h))
            continue;
        const uint16_t* pRow = pPrev + static_cast<ptrdiff_t>(ny) * w;
        const int16_t* pRowW = pW + (dy + 2) * 5 + 2;
        for (int dx = -nReach; dx <= nReach; ++dx)
        {
            const int nx = x + dx;
            if ((dx == 0 && dy == 0) || (!bInterior && (nx < 0 || nx >= w)))
                continue;
            const int32_t wt = pRowW[dx];
            S += static_cast<int64_t>(pRow[nx]) * wt;
            W += wt;
            A += std::abs(wt);
        }
    }
    if (std::abs(W) <= A / 10)
        return -1;
    const int64_t v = (S + W / 2) / W;
    return static_cast<int>(std::clamp<int64_t>(v, 0, 65535));
}

// Sweep code of an unknown pixel: its weight sum W when the fast interior path applies; SWEEP_KEEP when its weights
// cancel out (|W| <= A / 10, A the sum of |weight|) and it keeps its alpha; SWEEP_CHECKED for pixels near the border
// or with very large weights.
constexpr int32_t SWEEP_KEEP = 0;
constexpr int32_t SWEEP_CHECKED = INT32_MIN;
// Below this sum of |weight| the sums of weight x (alpha - 32768) stay within 32 bits.
constexpr int32_t FAST_WEIGHT_LIMIT = 65536;

// The new alpha of an interior pixel with weight sum W (not 0, sum of |weight| below FAST_WEIGHT_LIMIT): the same
// value as SweepPixel. The 24 products are summed as weight x (alpha - 32768) in 32 bits, exact under that limit.
inline int SweepInterior(const int16_t* pW, const uint16_t* pPrev, int x, int y, int w, int32_t W)
{
    // Eight columns are read from every row: the weights past the five of a row are masked off (the weight array
    // has a spare L_MAT at its end), so the three alpha values past them count for nothing.
    const __m128i vFlip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i vRow = _mm_set_epi16(0, 0, 0, -1, -1, -1, -1, -1);
    const __m128i vNoCentre = _mm_set_epi16(0, 0, 0, -1, -1, 0, -1, -1);
    __m128i vAcc = _mm_setzero_si128();
    const uint16_t* pRow = pPrev + static_cast<ptrdiff_t>(y - 2) * w + (x - 2);
    for (int dy = 0; dy < 5; ++dy, pRow += w)
    {
        const __m128i vW = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pW + dy * 5)),
                                         dy == 2 ? vNoCentre : vRow);
        const __m128i vA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pRow));
        vAcc = _mm_add_epi32(vAcc, _mm_madd_epi16(vW, _mm_xor_si128(vA, vFlip)));
    }
    vAcc = _mm_add_epi32(vAcc, _mm_shuffle_epi32(vAcc, _MM_SHUFFLE(1, 0, 3, 2)));
    vAcc = _mm_add_epi32(vAcc, _mm_shuffle_epi32(vAcc, _MM_SHUFFLE(2, 3, 0, 1)));
    const int64_t S = int64_t(_mm_cvtsi128_si32(vAcc)) + int64_t(32768) * W;
    // |S + W / 2| < 2^53 and |W| < 2^16: the double quotient truncates to the integer quotient.
    const double dQ = static_cast<double>(S + W / 2) / W;
    const int64_t v = static_cast<int64_t>(dQ);
    return static_cast<int>(std::clamp<int64_t>(v, 0, 65535));
}

// The stored weights: every Laplacian element times 1000 rounded, entry 12 the negated sum of the others.
void Quantize(const double* rgWeights, CLaplasianMattingOptimize::L_MAT* pOut)
{
    int nSum = 0;
    for (int i = 0; i < MattingLaplacian::NEIGHBOURS; ++i)
    {
        if (i == MattingLaplacian::CENTRE)
            continue;
        const int v = static_cast<int>(rgWeights[i] * WEIGHT_SCALE + 0.5);
        pOut->w[i] = static_cast<int16_t>(v);
        nSum += pOut->w[i];
    }
    pOut->w[MattingLaplacian::CENTRE] = static_cast<int16_t>(std::clamp(-nSum, -32768, 32767));
}

// Quantize and SweepCode over the unknown pixels of row y (weights 25 a pixel at pRow + x * 25), into consecutive
// L_MATs and codes; the same values, in a form the compiler vectorises.
TREVIX_CLONES_AVX2 void QuantizeRow(const double* pRow, const uint8_t* pMask, int w, int y, int h,
                                    CLaplasianMattingOptimize::L_MAT* pMat, int32_t* pCode)
{
    constexpr int N = MattingLaplacian::NEIGHBOURS, C = MattingLaplacian::CENTRE;
    const bool bInnerRow = y >= 2 && y < h - 2;
    for (int x = 0; x < w; ++x)
    {
        if (pMask[x] == FIXED)
            continue;
        const double* pIn = pRow + static_cast<size_t>(x) * N;
        int16_t rgQ[N];
        for (int i = 0; i < N; ++i)
            rgQ[i] = static_cast<int16_t>(static_cast<int>(pIn[i] * WEIGHT_SCALE + 0.5));
        rgQ[C] = 0;
        int32_t nSum = 0, nAbs = 0;
        for (int i = 0; i < N; ++i)
        {
            nSum += rgQ[i];
            nAbs += std::abs(int32_t(rgQ[i]));
        }
        rgQ[C] = static_cast<int16_t>(std::clamp(-nSum, -32768, 32767));
        std::memcpy(pMat->w, rgQ, sizeof(rgQ));
        ++pMat;
        // The fast path reads alpha up to 5 columns right of the pixel in the row 2 below: inside the plane.
        const bool bFast = bInnerRow && x >= 2 && x < w - 2 && (y < h - 3 || x < w - 5);
        if (!bFast || nAbs >= FAST_WEIGHT_LIMIT)
            *pCode++ = SWEEP_CHECKED;
        else
            *pCode++ = std::abs(nSum) <= nAbs / 10 ? SWEEP_KEEP : nSum;
    }
}
} // namespace

CLaplasianMattingOptimize::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(_PARAM_);
}

CLaplasianMattingOptimize::CLaplasianMattingOptimize() = default;

CLaplasianMattingOptimize::~CLaplasianMattingOptimize()
{
    Free();
}

bool CLaplasianMattingOptimize::HasMatchingPlanes() const
{
    const CChannel16* pAlpha = m_param.pchAlpha;
    const CChannel8* pMask = m_param.pchUnknown;
    if (pAlpha == nullptr || pMask == nullptr || pAlpha->m_pBits == nullptr || pMask->m_pBits == nullptr)
        return false;
    if (!SameSize(*pAlpha, *pMask))
        return false;
    const CHalvicImage16* pRef = m_param.pRefImg;
    return pRef == nullptr || (pRef->m_pBits != nullptr && SameSize(*pRef, *pAlpha));
}

bool CLaplasianMattingOptimize::DoAlgorithm()
{
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    if (m_param.nIterations <= 0)
        return true;
    if (!HasMatchingPlanes() || CallocLMatrix() == 0)
        return false;
    const bool bWeights = m_param.pRefImg != nullptr ? CreateMatrixByColor() : CreateMatrixByGray();
    CChannel16* pAlpha = m_param.pchAlpha;
    if (!bWeights || !m_chAlphaPrev.Create(pAlpha->m_nWidth, pAlpha->m_nHeight))
    {
        Free();
        return false;
    }

    const int n = m_param.nIterations;
    bool bOk = true;
    for (int i = 0; i < n && bOk; ++i)
    {
        std::memcpy(m_chAlphaPrev.m_pBits, pAlpha->m_pBits, pAlpha->m_nbyteSize);
        const int nFrom = PROGRESS_WEIGHTS + i * PROGRESS_SWEEPS / n;
        const int nTo = PROGRESS_WEIGHTS + (i + 1) * PROGRESS_SWEEPS / n;
        TempModifyProgressRange(nFrom, nTo);
        bOk = RunPhase(PHASE::SWEEP);
        RecoverPreviousProg();
        // An aborted job keeps the sweeps already done and reports failure, so no caller takes it as finished.
        if (ReportAndCheckAbort(nTo))
            bOk = false;
    }
    Free();
    return bOk;
}

uint32_t CLaplasianMattingOptimize::CallocLMatrix()
{
    Free();
    m_nUnknown = 0;
    const CChannel8* pMask = m_param.pchUnknown;
    if (pMask == nullptr || pMask->m_pBits == nullptr)
        return 0;
    const uint8_t* p = pMask->m_pBits;
    const uint8_t* pEnd = p + pMask->m_nbyteSize;
    uint32_t nCount = 0;
    for (; p < pEnd; ++p)
        nCount += *p != FIXED;
    if (nCount == 0)
        return 0;
    // One spare element: the sweeps read eight weights a row, past the last row of the last element.
    m_pMatrix = new (std::nothrow) L_MAT[nCount + 1];
    if (m_pMatrix == nullptr)
        return 0;
    m_pMatrix[nCount] = L_MAT{};
    try
    {
        m_rgSweepCode.resize(nCount);
    }
    catch (const std::bad_alloc&)
    {
        Free();
        return 0;
    }
    m_nUnknown = nCount;
    return nCount;
}

bool CLaplasianMattingOptimize::CreateMatrixByColor()
{
    const CHalvicImage16* pRef = m_param.pRefImg;
    const CChannel8* pMask = m_param.pchUnknown;
    if (pRef == nullptr || pRef->m_pBits == nullptr || pMask == nullptr || m_pMatrix == nullptr ||
        pMask->m_nbyteSize != pRef->m_nTotalPixel)
        return false;
    const uint32_t w = pRef->m_nWidth, h = pRef->m_nHeight;
    if (!m_chMean.Create(w, h) || !m_chSpread.Create(w, h))
        return false;
    if (!RunPhase(PHASE::STATS))
        return false;
    SetProgress(PROGRESS_STATS);

    // The row table first (a running count), so the strips can fill their rows' weights independently.
    try
    {
        m_rgpRowMat.assign(h, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    L_MAT* pMat = m_pMatrix;
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* pRow = pMask->GetBuffer(0, static_cast<int>(y));
        uint32_t nRow = 0;
        for (uint32_t x = 0; x < w; ++x)
            nRow += pRow[x] != FIXED;
        if (nRow != 0)
            m_rgpRowMat[y] = pMat;
        pMat += nRow;
    }
    if (pMat - m_pMatrix != static_cast<ptrdiff_t>(m_nUnknown) || !RunPhase(PHASE::WEIGHTS))
        return false;
    SetProgress(PROGRESS_WEIGHTS);
    return true;
}

bool CLaplasianMattingOptimize::CreateMatrixByGray()
{
    return false;
}

void CLaplasianMattingOptimize::GetLMatValue_Color(int x, int y, L_MAT* pOut, int /*nWidth*/, int /*nHeight*/) const
{
    double rgWeights[MattingLaplacian::NEIGHBOURS];
    MattingLaplacian::ComputeWeights(*m_param.pRefImg, m_chMean, m_chSpread, x, y, m_param.bSingleWindow != 0,
                                     rgWeights);
    Quantize(rgWeights, pOut);
}

bool CLaplasianMattingOptimize::RunPhase(PHASE ePhase)
{
    m_ePhase = ePhase;
    const CChannel16* pAlpha = m_param.pchAlpha;
    return RunRowStrips(static_cast<int>(pAlpha->m_nHeight), pAlpha->m_nTotalPixel);
}

bool CLaplasianMattingOptimize::ProcessRows(int nFrom, int nTo)
{
    switch (m_ePhase)
    {
    case PHASE::STATS:
        // A pixel's single-window weights read its own window only: the windows of fixed pixels are not needed.
        if (m_param.bSingleWindow)
            MattingLaplacian::BuildWindowStatsWhere(*m_param.pRefImg, *m_param.pchUnknown, FIXED, m_chMean,
                                                    m_chSpread, nFrom, nTo);
        else
            MattingLaplacian::BuildWindowStats(*m_param.pRefImg, m_chMean, m_chSpread, nFrom, nTo);
        return true;
    case PHASE::WEIGHTS:
    {
        const CChannel8* pMask = m_param.pchUnknown;
        const int w = static_cast<int>(pMask->m_nWidth), h = static_cast<int>(pMask->m_nHeight);
        CLaplacianWeightRows rows(*m_param.pRefImg, m_chMean, m_chSpread, m_param.bSingleWindow != 0);
        std::vector<double> rgRow;
        try
        {
            rgRow.resize(static_cast<size_t>(w) * MattingLaplacian::NEIGHBOURS);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (int y = nFrom; y < nTo; ++y)
        {
            L_MAT* pMat = m_rgpRowMat[y];
            if (pMat == nullptr)
                continue;
            const uint8_t* pRow = pMask->GetBuffer(0, y);
            if (!rows.Row(y, pRow, FIXED, rgRow.data()))
                return false;
            QuantizeRow(rgRow.data(), pRow, w, y, h, pMat, m_rgSweepCode.data() + (pMat - m_pMatrix));
        }
        return true;
    }
    case PHASE::SWEEP:
        SweepRows(nFrom, nTo);
        return true;
    }
    return false;
}

void CLaplasianMattingOptimize::SweepRows(int nFrom, int nTo)
{
    const CChannel8* pMask = m_param.pchUnknown;
    CChannel16* pAlpha = m_param.pchAlpha;
    const int w = static_cast<int>(pMask->m_nWidth), h = static_cast<int>(pMask->m_nHeight);
    // Single-window weights are 0 outside the 3x3 core: leaving them out changes no sum.
    const int nReach = m_param.bSingleWindow ? 1 : 2;
    for (int y = nFrom; y < nTo; ++y)
    {
        const L_MAT* pMat = m_rgpRowMat[y];
        if (pMat == nullptr)
            continue;
        const uint8_t* pRow = pMask->GetBuffer(0, y);
        uint16_t* pOut = pAlpha->GetBuffer(0, y);
        const int32_t* pCode = m_rgSweepCode.data() + (pMat - m_pMatrix);
        for (int x = 0; x < w; ++x)
        {
            if (pRow[x] == FIXED)
                continue;
            const int32_t nCode = *pCode++;
            const int16_t* pW = (pMat++)->w;
            if (nCode == SWEEP_KEEP)
                continue;
            const int v = nCode == SWEEP_CHECKED ? SweepPixel(pW, m_chAlphaPrev.m_pBits, x, y, w, h, nReach)
                                                 : SweepInterior(pW, m_chAlphaPrev.m_pBits, x, y, w, nCode);
            if (v >= 0)
                pOut[x] = static_cast<uint16_t>(v);
        }
    }
}

void CLaplasianMattingOptimize::StatisticAlpha()
{
    m_nHighCount = m_nLowCount = 0;
    const CChannel16* pAlpha = m_param.pchAlpha;
    if (pAlpha == nullptr || pAlpha->m_pBits == nullptr)
        return;
    for (uint32_t i = 0; i < pAlpha->m_nTotalPixel; ++i)
    {
        const uint16_t v = pAlpha->m_pBits[i];
        m_nHighCount += v > RELEVEL_HIGH;
        m_nLowCount += v < RELEVEL_LOW;
    }
}

void CLaplasianMattingOptimize::RelevelAlpha()
{
    CChannel16* pAlpha = m_param.pchAlpha;
    if (pAlpha == nullptr || pAlpha->m_pBits == nullptr)
        return;
    std::vector<uint32_t> rgHist(65536, 0);
    for (uint32_t i = 0; i < pAlpha->m_nTotalPixel; ++i)
        ++rgHist[pAlpha->m_pBits[i]];
    uint32_t hi = 65535;
    uint64_t nSum = 0;
    while (nSum < m_nHighCount && hi > RELEVEL_HIGH_FLOOR)
        nSum += rgHist[hi--];
    hi = std::min(hi, RELEVEL_HIGH);
    uint32_t lo = 0;
    nSum = 0;
    while (nSum < m_nLowCount && lo < RELEVEL_LOW_CEILING)
        nSum += rgHist[lo++];
    for (uint32_t i = 0; i < pAlpha->m_nTotalPixel; ++i)
    {
        const uint32_t v = pAlpha->m_pBits[i];
        uint32_t r;
        if (v <= lo)
            r = lo == 0 ? 0 : v * RELEVEL_LOW / lo;
        else if (v < hi)
            r = RELEVEL_LOW + (v - lo) * (RELEVEL_HIGH - RELEVEL_LOW) / (hi - lo);
        else
            r = RELEVEL_HIGH + (v - hi) * (65535 - RELEVEL_HIGH) / (65535 - hi);
        pAlpha->m_pBits[i] = static_cast<uint16_t>(r);
    }
}

void CLaplasianMattingOptimize::Free()
{
    delete[] m_pMatrix;
    m_pMatrix = nullptr;
    m_rgSweepCode = std::vector<int32_t>();
}
