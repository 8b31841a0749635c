// Every weight of the kernel stack is an 8-bit level and every sum an integer, so the mean under a kernel does not
// depend on the order in which it is added up. The strips use that: each kernel row is cut into runs of equal
// weight, and a run's pixels are summed from per-row prefix sums of the work image (of every column, or of every
// other column where the kernel samples with a step of 2) instead of pixel by pixel. The prefix sums wrap at 32 bits;
// a run holds at most 128 pixels of at most 65535, so the difference of two wrapped sums is still the exact run sum.
#include "Src/Algorithm/Filters/LensBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Src/Algorithm/Filters/CurveFactory.h"
#include "Src/Algorithm/Filters/RotateMask.h"

static_assert(sizeof(void*) == 8, "the lens blur record holds 64-bit pointers");
static_assert(sizeof(CLensBlur::_PARAM_) == 40, "the lens blur record is 40 bytes");
static_assert(offsetof(CLensBlur::_PARAM_, m_pAperture) == 8 && offsetof(CLensBlur::_PARAM_, m_dRadius) == 16 &&
                  offsetof(CLensBlur::_PARAM_, m_dAngle) == 24 && offsetof(CLensBlur::_PARAM_, m_nHighlight) == 32,
              "lens blur record offsets");

namespace
{
constexpr int SIDE = CLensBlur::APERTURE_SIDE;
constexpr int LEVEL_MAX = 65535;
constexpr int HALF_LEVEL = 32768;
// The highlight threshold drops by this many levels per unit of boost.
constexpr int64_t BOOST_STEP = 200;
// Rows between two abort polls of a single-task run.
constexpr int POLL_ROWS = 100;
// Prefix columns before column 0: two zero entries, so a run starting at column 0 reads its "before" sum inside.
constexpr int PREFIX_LEAD = 2;
constexpr int CHANNELS = 4;

// The whole part of the radius, for the kernel stack: 0..64.
int HalfDiameter(double dRadius)
{
    return dRadius >= 1 ? static_cast<int>(std::min(std::trunc(dRadius), CLensBlur::MAX_DIAMETER / 2.0)) : 0;
}

// The kernel rows a strip reads around a row: trunc(2 radius), 0..128.
int WindowRows(double dRadius)
{
    return dRadius > 0 ? static_cast<int>(std::min(std::trunc(2 * dRadius), double(CLensBlur::MAX_DIAMETER))) : 0;
}

inline int StepOf(int nDiameter)
{
    return nDiameter > CLensBlur::SPARSE_SAMPLES_ABOVE ? 2 : 1;
}

// Strip heights: the framework's automatic size, made even, so that every strip starts on an even image row and the
// 2 x 2 blocks of the wide kernels lie alike whatever the number of strips. 0 (one task) for small pictures.
int EvenStripRows(uint32_t nWidth, uint32_t nHeight)
{
    if (static_cast<uint64_t>(nWidth) * nHeight < STRIP_MIN_PIXELS)
        return 0;
    uint64_t nRows = std::max<uint64_t>(2, STRIP_OWN_PIXELS / nWidth);
    nRows -= nRows % 2;
    return static_cast<int>(std::min<uint64_t>(nRows, nHeight));
}

// Prefix sums of the four components of the work image's rows, for a window of rows kept in a ring: entry
// (c + PREFIX_LEAD) of a row holds the sum of columns c, c - step, c - 2 step, .. down to 0.
class CPrefixRing
{
public:
    bool Init(int nWidth, int nSlots, int nStep)
    {
        m_nStride = static_cast<size_t>(nWidth + PREFIX_LEAD) * CHANNELS;
        m_nSlots = nSlots;
        m_nStep = nStep;
        try
        {
            m_rg.assign(m_nStride * nSlots, 0);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        return true;
    }
    bool Empty() const { return m_rg.empty(); }
    const uint32_t* Row(int y) const { return m_rg.data() + static_cast<size_t>(y % m_nSlots) * m_nStride; }
    void Fill(const CHalvicImage16& img, int y)
    {
        uint32_t* pQ = m_rg.data() + static_cast<size_t>(y % m_nSlots) * m_nStride;
        const uint16_t* pPx = reinterpret_cast<const uint16_t*>(img.GetBuffer(0, y));
        const int W = static_cast<int>(img.m_nWidth);
        const int nBack = m_nStep * CHANNELS;
        uint32_t* pOut = pQ + PREFIX_LEAD * CHANNELS;
        for (int i = 0; i < W * CHANNELS; i++)
            pOut[i] = pOut[i - nBack] + pPx[i];
    }

private:
    std::vector<uint32_t> m_rg;
    size_t m_nStride = 0;
    int m_nSlots = 1;
    int m_nStep = 1;
};

struct SUMS
{
    uint64_t c[CHANNELS] = {};
    uint64_t w = 0;
};

// Adds w times the sum of columns a..b (both sampled) of the prefix row.
inline void AddRun(SUMS& s, const uint32_t* pQ, int a, int b, int nStep, uint32_t w)
{
    const uint32_t* pB = pQ + static_cast<size_t>(b + PREFIX_LEAD) * CHANNELS;
    const uint32_t* pA = pQ + static_cast<ptrdiff_t>(a - nStep + PREFIX_LEAD) * CHANNELS;
    for (int ch = 0; ch < CHANNELS; ch++)
        s.c[ch] += static_cast<uint64_t>(w) * static_cast<uint32_t>(pB[ch] - pA[ch]);
}

// Writes the weighted mean into pOut when the weights add up to more than the minimum.
inline void PutMean(const SUMS& s, CPixel16* pOut)
{
    if (s.w <= CLensBlur::MIN_WEIGHT)
        return;
    uint16_t* p = reinterpret_cast<uint16_t*>(pOut);
    for (int ch = 0; ch < CHANNELS; ch++)
        p[ch] = static_cast<uint16_t>(std::min<uint64_t>(s.c[ch] / s.w, LEVEL_MAX));
}
} // namespace

CLensBlur::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

CLensBlur::CLensBlur() = default;
CLensBlur::~CLensBlur() = default;

void CLensBlur::MakeHighlightCurve(int nHighlight, uint16_t* pCurve)
{
    const int64_t T = LEVEL_MAX - BOOST_STEP * nHighlight;
    for (int v = 0; v < CURVE_ENTRIES; v++)
    {
        int64_t out;
        if (v < HALF_LEVEL)
            out = v;
        else if (v >= T)
            out = LEVEL_MAX;
        else
            out = (v - HALF_LEVEL) * int64_t(HALF_LEVEL - 1) / (T - HALF_LEVEL) + HALF_LEVEL;
        pCurve[v] = static_cast<uint16_t>(out);
    }
}

bool CLensBlur::DoAlgorithm()
{
    if (!CheckSourceAndDest() || m_pParam == nullptr)
        return false;
    std::memcpy(static_cast<void*>(&m_Param), m_pParam, sizeof(m_Param));
    const CChannel8* pAperture = m_Param.m_pAperture;
    const CChannel8* pDepth = m_Param.m_pDepth;
    if (pAperture == nullptr || pAperture->m_pBits == nullptr || pAperture->m_nWidth < uint32_t(SIDE) ||
        pAperture->m_nHeight < uint32_t(SIDE))
        return false;
    if (pDepth != nullptr && (pDepth->m_pBits == nullptr || pDepth->m_nWidth != m_pSrcImage->m_nWidth ||
                              pDepth->m_nHeight != m_pSrcImage->m_nHeight))
        return false;
    if (!std::isfinite(m_Param.m_dRadius) || !std::isfinite(m_Param.m_dAngle))
        return false;
    if (!PrepareMask())
        return false;

    std::vector<uint16_t> rgCurve;
    try
    {
        rgCurve.resize(CURVE_ENTRIES);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    MakeHighlightCurve(m_Param.m_nHighlight, rgCurve.data());
    if (!m_Image.DuplicateFrom(m_pSrcImage))
        return false;
    CCurveFactory curves;
    for (int nComponent = 0; nComponent < 3; nComponent++)
        curves.ApplyCurve(rgCurve.data(), &m_Image, nComponent);

    const bool bOk = SplitToTasks(0, EvenStripRows(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight)) && RunTasks();
    m_Image.Free();
    return bOk;
}

bool CLensBlur::PrepareMask()
{
    CChannel8 turned;
    if (!RotateMask(m_Param.m_pAperture, &turned, m_Param.m_dAngle))
        return false;
    int n = HalfDiameter(m_Param.m_dRadius);
    m_nMaskSize = 2 * n;
    if (m_Param.m_pDepth == nullptr)
        n = 1;
    if (!m_Mask.Create(SIDE, static_cast<uint32_t>(n * SIDE)))
        return false;
    for (int L = 0; L < n; L++)
    {
        const int d = m_nMaskSize - 2 * L;
        const int c = (SIDE - d) / 2;
        std::memset(m_Mask.GetBuffer(0, L * SIDE), 0, size_t(SIDE) * SIDE);
        for (int j = 0; j < d; j++)
        {
            const int y0 = static_cast<int>(j * double(SIDE) / d);
            const int y1 = std::min(static_cast<int>((j + 0.5) * SIDE / d), SIDE - 1);
            for (int k = 0; k < d; k++)
            {
                const int x0 = static_cast<int>(k * double(SIDE) / d);
                const int x1 = std::min(static_cast<int>((k + 0.5) * SIDE / d), SIDE - 1);
                const int sum = turned.Get(x0, y0) + turned.Get(x1, y0) + turned.Get(x0, y1) + turned.Get(x1, y1);
                m_Mask.Set(c + k, L * SIDE + c + j, static_cast<uint8_t>(sum / 4));
            }
        }
    }
    try
    {
        BuildRuns();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void CLensBlur::BuildRuns()
{
    const int nLevels = m_Param.m_pDepth == nullptr ? 1 : m_nMaskSize / 2;
    m_rgLevels.assign(nLevels, LEVEL_RUNS());
    for (int L = 0; L < nLevels; L++)
    {
        LEVEL_RUNS& level = m_rgLevels[L];
        const int d = m_nMaskSize - 2 * L;
        if (d < 2)
            continue;
        const int c = (SIDE - d) / 2;
        level.nDiameter = d;
        level.nStep = StepOf(d);
        for (int nPhase = 0; nPhase < level.nStep; nPhase++)
            for (int ky = 0; ky < d; ky += level.nStep)
            {
                const uint8_t* pRow = m_Mask.GetBuffer(c, L * SIDE + c + ky);
                for (int k = nPhase; k < d; k += level.nStep)
                {
                    const uint8_t w = pRow[k];
                    if (w == 0)
                        continue;
                    std::vector<KERNEL_RUN>& rgRuns = level.rgRuns[nPhase];
                    if (!rgRuns.empty() && rgRuns.back().ky == ky && rgRuns.back().w == w &&
                        rgRuns.back().k1 + level.nStep == k)
                        rgRuns.back().k1 = static_cast<int16_t>(k);
                    else
                        rgRuns.push_back({static_cast<int16_t>(ky), static_cast<int16_t>(k), static_cast<int16_t>(k), w});
                    if (nPhase == 0)
                        level.nTotalWeight += w;
                }
            }
    }
}

bool CLensBlur::DoProcess(ALGORITHM_TASK* pTask)
{
    CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    if (pDst != pSrc && !pDst->DuplicateFrom(pSrc))
        return false;
    if (m_nMaskSize < 2 || m_rgLevels.empty())
        return true;
    const int W = static_cast<int>(m_Image.m_nWidth), H = static_cast<int>(m_Image.m_nHeight);
    const int nRows = pTask->nDstTo - pTask->nDstFrom;
    const int D = WindowRows(m_Param.m_dRadius);
    const int nAbove = D / 2, nBelow = D - nAbove;
    const CChannel8* pDepth = m_Param.m_pDepth;

    // The rings of prefix rows each step needs: step 1 for diameters up to 64, step 2 above.
    CPrefixRing rgRing[2];
    const bool bNeedStep1 = pDepth != nullptr || m_nMaskSize <= SPARSE_SAMPLES_ABOVE;
    const bool bNeedStep2 = m_nMaskSize > SPARSE_SAMPLES_ABOVE;
    if ((bNeedStep1 && !rgRing[0].Init(W, D, 1)) || (bNeedStep2 && !rgRing[1].Init(W, D, 2)))
        return false;
    // Row table: entry t holds the prefix rows of image row y - above + t, or null outside the image.
    std::vector<const uint32_t*> rgTable[2];
    rgTable[0].assign(D, nullptr);
    rgTable[1].assign(D, nullptr);

    const bool bSingleTask = !HaveMultipleTasks();
    int nFilled = std::max(0, pTask->nDstFrom - nAbove); // the next image row to fill into the rings
    for (int i = 0; i < nRows; i++)
    {
        if (bSingleTask && i % POLL_ROWS == 0)
        {
            if (AssertAbort())
                break;
            SetProgress(i * 100 / nRows);
        }
        const int y = pTask->nDstFrom + i;
        for (; nFilled <= std::min(H - 1, y + nBelow - 1); nFilled++)
            for (int s = 0; s < 2; s++)
                if (!rgRing[s].Empty())
                    rgRing[s].Fill(m_Image, nFilled);
        for (int s = 0; s < 2; s++)
            if (!rgRing[s].Empty())
                for (int t = 0; t < D; t++)
                {
                    const int yy = y - nAbove + t;
                    rgTable[s][t] = yy >= 0 && yy < H ? rgRing[s].Row(yy) : nullptr;
                }

        CPixel16* pOutRow = pDst->GetBuffer(0, i);
        const uint8_t* pDepthRow = pDepth != nullptr ? pDepth->GetBuffer(0, y) : nullptr;
        for (int x = 0; x < W; x++)
        {
            // Depths of 0 and 1 keep the pixel; an odd depth blurs like the next even one.
            int m = pDepthRow != nullptr ? pDepthRow[x] : m_nMaskSize;
            if (m < 2)
                continue;
            m = std::min(m + (m & 1), m_nMaskSize);
            if (m < 2)
                continue;
            if (m > BLOCKS_ABOVE)
            {
                if (x & 1)
                {
                    pOutRow[x] = pOutRow[x - 1];
                    continue;
                }
                if (i & 1)
                {
                    pOutRow[x] = pDst->GetBuffer(x, i - 1)[0];
                    continue;
                }
            }
            const LEVEL_RUNS& level = m_rgLevels[pDepth != nullptr ? (m_nMaskSize - m) / 2 : 0];
            const int nStep = level.nStep;
            const uint32_t* const* pTable = rgTable[nStep - 1].data() + (nAbove - m / 2);
            const int nBase = x - m / 2;
            SUMS sums;
            if (nBase >= 0 && nBase + m <= W && y - m / 2 >= 0 && y + m / 2 <= H)
            {
                // The whole kernel lies inside the picture.
                for (const KERNEL_RUN& run : level.rgRuns[0])
                    AddRun(sums, pTable[run.ky], nBase + run.k0, nBase + run.k1, nStep, run.w);
                sums.w = level.nTotalWeight;
            }
            else
            {
                const int x0 = std::max(0, nBase), x1 = std::min(W, nBase + m);
                const int nPhase = (x0 - nBase) % nStep;
                const int kLo = x0 - nBase;
                int kHi = x1 - nBase - 1;
                kHi -= ((kHi - nPhase) % nStep + nStep) % nStep;
                for (const KERNEL_RUN& run : level.rgRuns[nPhase])
                {
                    const uint32_t* pQ = pTable[run.ky];
                    if (pQ == nullptr)
                        continue;
                    const int k0 = std::max<int>(run.k0, kLo), k1 = std::min<int>(run.k1, kHi);
                    if (k0 > k1)
                        continue;
                    AddRun(sums, pQ, nBase + k0, nBase + k1, nStep, run.w);
                    sums.w += static_cast<uint64_t>(run.w) * ((k1 - k0) / nStep + 1);
                }
            }
            PutMean(sums, &pOutRow[x]);
        }
    }
    return true;
}
