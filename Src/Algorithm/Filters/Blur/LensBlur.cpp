// Every weight of the kernel stack is an 8-bit level and every sum an integer, so the mean under a kernel does not
// depend on the order in which it is added up. The strips use that: each kernel row is cut into runs of equal
// weight, and a run's pixels are summed from per-row prefix sums of the boosted source (of every column, or of every
// other column where the kernel samples with a step of 2) instead of pixel by pixel. The prefix sums wrap at 32 bits;
// a run holds at most 128 pixels of at most 65535, so the difference of two wrapped sums is still the exact run sum.
// The highlight curve is applied as a strip builds its prefix rows, so no boosted copy of the photo is made. Without
// a depth mask every pixel shares one kernel, and the pixels clear of the left and right edges are summed a whole
// row at a time.
#include "Src/Algorithm/Filters/Blur/LensBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Lib/ImageCore/TargetClones.h"
#include "Src/Algorithm/Filters/Blur/RotateMask.h"
#include "Src/Algorithm/Filters/CurveFactory.h"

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
// Pixels whose sums a row of equal kernels gathers at once.
constexpr int ROW_CHUNK = 512;
} // namespace

// One run of equal, non-zero weights along a kernel row: sampled columns k0, k0 + step, .., k1, with the prefix
// entries (relative to the kernel's left column) whose difference is the run's sum.
struct KERNEL_RUN
{
    int16_t k0;
    int16_t k1;
    uint32_t w;
    int32_t nBefore; // (k0 - step + PREFIX_LEAD) * CHANNELS
    int32_t nLast;   // (k1 + PREFIX_LEAD) * CHANNELS
};

// One term of a kernel row's sum written over its prefix entries: the row's sum is the sum of c times the entry at
// nOffset (relative to the kernel's left column). A run of weight w adds w at its last entry and takes w at the
// entry before it; where one run ends just before the next begins, the two meet in one term. c is kept modulo 2^32,
// like the prefix sums, and the row's total is exact because it fits in 32 bits.
struct KERNEL_TERM
{
    int32_t nOffset;
    uint32_t c;
};

// Kernel row ky: its runs [nFirst, nEnd), its terms [nFirstTerm, nEndTerm) and the sum of its weights.
struct KERNEL_ROW
{
    int ky;
    uint32_t nFirst;
    uint32_t nEnd;
    uint32_t nFirstTerm;
    uint32_t nEndTerm;
    uint64_t nWeight;
};

// The runs of one level for the sampled columns of each phase (0: even offsets from the kernel's left edge, 1: odd
// ones; only a step of 2 has phase 1), row by row, and the sum of the phase-0 weights.
struct LENS_KERNEL
{
    int nDiameter = 0;
    int nStep = 1;
    std::vector<KERNEL_RUN> rgRuns[2];
    std::vector<KERNEL_TERM> rgTerms; // of phase 0, for kernels that lie inside the picture
    std::vector<KERNEL_ROW> rgRows[2];
    uint64_t nTotalWeight = 0;
};

// The sums of one row of pixels that share one kernel.
struct ROW_SCRATCH
{
    std::vector<uint64_t> rgSums;
    std::vector<uint32_t> rgRowSums;
    bool Init(int nWidth)
    {
        try
        {
            rgSums.resize(static_cast<size_t>(std::min(nWidth, ROW_CHUNK)) * CHANNELS);
            rgRowSums.resize(static_cast<size_t>(std::min(nWidth, ROW_CHUNK)) * CHANNELS);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        return true;
    }
};

namespace
{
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

// Prefix sums of the four components of the work image's rows, for a window of rows kept in a ring: entry
// (c + PREFIX_LEAD) of a row holds the sum of columns c, c - step, c - 2 step, .. down to 0.
class CPrefixRing
{
public:
    // The rows live in rgStorage (grown when too small; its rows are rewritten by Fill but for the leading zeros).
    bool Init(int nWidth, int nSlots, int nStep, std::vector<uint32_t>& rgStorage)
    {
        m_nStride = static_cast<size_t>(nWidth + PREFIX_LEAD) * CHANNELS;
        m_nSlots = nSlots;
        m_nStep = nStep;
        try
        {
            if (rgStorage.size() < m_nStride * nSlots)
                rgStorage.resize(m_nStride * nSlots);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        m_rg = rgStorage.data();
        for (int i = 0; i < nSlots; i++)
            std::fill_n(m_rg + m_nStride * i, PREFIX_LEAD * CHANNELS, 0u);
        return true;
    }
    bool Empty() const { return m_rg == nullptr; }
    const uint32_t* Row(int y) const { return m_rg + static_cast<size_t>(y % m_nSlots) * m_nStride; }
    // Row y of img, its colour components through pCurve, alpha as it is.
    void Fill(const CHalvicImage16& img, int y, const uint16_t* pCurve)
    {
        uint32_t* pOut = m_rg + static_cast<size_t>(y % m_nSlots) * m_nStride + PREFIX_LEAD * CHANNELS;
        const uint32_t* pBack = pOut - m_nStep * CHANNELS;
        const CPixel16* pPx = img.GetBuffer(0, y);
        const int W = static_cast<int>(img.m_nWidth);
        for (int x = 0; x < W; x++, pOut += CHANNELS, pBack += CHANNELS)
        {
            pOut[0] = pBack[0] + pCurve[pPx[x].b];
            pOut[1] = pBack[1] + pCurve[pPx[x].g];
            pOut[2] = pBack[2] + pCurve[pPx[x].r];
            pOut[3] = pBack[3] + pPx[x].a;
        }
    }

private:
    uint32_t* m_rg = nullptr; // the rows, in the storage given to Init
    size_t m_nStride = 0;
    int m_nSlots = 1;
    int m_nStep = 1;
};

struct SUMS
{
    uint64_t c[CHANNELS] = {};
    uint64_t w = 0;
};

// The sums of a kernel lying wholly inside the picture, its left column at nBase. A row's terms add up in 32 bits:
// its true sum is at most 64 sampled columns of 255 times 65535.
TREVIX_CLONES_AVX2 void SumInside(const LENS_KERNEL& kernel, const uint32_t* const* pTable, int nBase, SUMS& s)
{
    // The four components of a pixel as one vector.
    typedef uint32_t PIXEL_SUMS __attribute__((vector_size(16)));
    const KERNEL_TERM* pTerms = kernel.rgTerms.data();
    for (const KERNEL_ROW& row : kernel.rgRows[0])
    {
        const uint32_t* pQ = pTable[row.ky] + static_cast<ptrdiff_t>(nBase) * CHANNELS;
        PIXEL_SUMS acc = {0, 0, 0, 0};
        for (uint32_t t = row.nFirstTerm; t < row.nEndTerm; t++)
        {
            PIXEL_SUMS v;
            std::memcpy(&v, pQ + pTerms[t].nOffset, sizeof(v));
            acc += pTerms[t].c * v;
        }
        for (int ch = 0; ch < CHANNELS; ch++)
            s.c[ch] += acc[ch];
    }
    s.w = kernel.nTotalWeight;
}

// The sums of a kernel cut by the picture's edges: sampled columns from x0 = max(0, nBase) up to
// min(W, nBase + m), kernel rows outside the picture (null table entries) skipped.
void SumClipped(const LENS_KERNEL& kernel, const uint32_t* const* pTable, int nBase, int W, SUMS& s)
{
    const int m = kernel.nDiameter, nStep = kernel.nStep;
    const int x0 = std::max(0, nBase), x1 = std::min(W, nBase + m);
    const int nPhase = (x0 - nBase) % nStep;
    const int kLo = x0 - nBase;
    int kHi = x1 - nBase - 1;
    kHi -= ((kHi - nPhase) % nStep + nStep) % nStep;
    const KERNEL_RUN* pRuns = kernel.rgRuns[nPhase].data();
    for (const KERNEL_ROW& row : kernel.rgRows[nPhase])
    {
        const uint32_t* pQ = pTable[row.ky];
        if (pQ == nullptr)
            continue;
        for (uint32_t r = row.nFirst; r < row.nEnd; r++)
        {
            const KERNEL_RUN& run = pRuns[r];
            const int k0 = std::max<int>(run.k0, kLo), k1 = std::min<int>(run.k1, kHi);
            if (k0 > k1)
                continue;
            const uint32_t* pB = pQ + static_cast<ptrdiff_t>(nBase + k1 + PREFIX_LEAD) * CHANNELS;
            const uint32_t* pA = pQ + static_cast<ptrdiff_t>(nBase + k0 - nStep + PREFIX_LEAD) * CHANNELS;
            for (int ch = 0; ch < CHANNELS; ch++)
                s.c[ch] += static_cast<uint64_t>(run.w) * static_cast<uint32_t>(pB[ch] - pA[ch]);
            s.w += static_cast<uint64_t>(run.w) * ((k1 - k0) / nStep + 1);
        }
    }
}

// Writes the weighted mean into pOut when the weights add up to more than the minimum.
inline void PutMean(const uint64_t* pSums, uint64_t nWeight, CPixel16* pOut)
{
    if (nWeight <= CLensBlur::MIN_WEIGHT)
        return;
    uint16_t* p = reinterpret_cast<uint16_t*>(pOut);
    for (int ch = 0; ch < CHANNELS; ch++)
        p[ch] = static_cast<uint16_t>(std::min<uint64_t>(pSums[ch] / nWeight, LEVEL_MAX));
}

// The same for many pixels sharing one weight sum: the quotient from the reciprocal, then corrected to the exact
// truncated one (sums stay far below 2^52, so the estimate is off by at most one).
inline void PutMean(const uint64_t* pSums, uint64_t nWeight, double dInverse, CPixel16* pOut)
{
    if (nWeight <= CLensBlur::MIN_WEIGHT)
        return;
    uint16_t* p = reinterpret_cast<uint16_t*>(pOut);
    for (int ch = 0; ch < CHANNELS; ch++)
    {
        uint64_t q = static_cast<uint64_t>(static_cast<double>(pSums[ch]) * dInverse);
        if (q * nWeight > pSums[ch])
            q--;
        else if ((q + 1) * nWeight <= pSums[ch])
            q++;
        p[ch] = static_cast<uint16_t>(std::min<uint64_t>(q, LEVEL_MAX));
    }
}

// pRowSums[i] += the four terms' c times their prefix entries, for nValues consecutive components of a row of
// pixels (pQ: the prefix row at the kernel's left column for the first pixel). Kept out of line, as is the one-term
// pass, so that the loop over the terms is not fused into one the compiler cannot vectorise.
TREVIX_CLONES_AVX2_NOINLINE void AddFourTerms(const KERNEL_TERM* pTerms, const uint32_t* pQ, int nValues,
                                              uint32_t* __restrict pRowSums)
{
    const uint32_t c0 = pTerms[0].c, c1 = pTerms[1].c, c2 = pTerms[2].c, c3 = pTerms[3].c;
    const uint32_t *p0 = pQ + pTerms[0].nOffset, *p1 = pQ + pTerms[1].nOffset;
    const uint32_t *p2 = pQ + pTerms[2].nOffset, *p3 = pQ + pTerms[3].nOffset;
    for (int i = 0; i < nValues; i++)
        pRowSums[i] += c0 * p0[i] + c1 * p1[i] + c2 * p2[i] + c3 * p3[i];
}

TREVIX_CLONES_AVX2_NOINLINE void AddTerm(const KERNEL_TERM& term, const uint32_t* pQ, int nValues,
                                         uint32_t* __restrict pRowSums)
{
    const uint32_t c = term.c;
    const uint32_t* p = pQ + term.nOffset;
    for (int i = 0; i < nValues; i++)
        pRowSums[i] += c * p[i];
}

// Every term of one kernel row, four at a time.
void AddRowTerms(const KERNEL_TERM* pTerms, uint32_t nTerms, const uint32_t* pQ, int nValues, uint32_t* pRowSums)
{
    uint32_t t = 0;
    for (; t + 4 <= nTerms; t += 4)
        AddFourTerms(pTerms + t, pQ, nValues, pRowSums);
    for (; t < nTerms; t++)
        AddTerm(pTerms[t], pQ, nValues, pRowSums);
}

TREVIX_CLONES_AVX2 void WidenRowSums(const uint32_t* pRowSums, int nValues, uint64_t* __restrict pSums)
{
    for (int i = 0; i < nValues; i++)
        pSums[i] += pRowSums[i];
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
    try
    {
        m_rgCurve.resize(CURVE_ENTRIES);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    MakeHighlightCurve(m_Param.m_nHighlight, m_rgCurve.data());

    // Strips write their rows while others still read around them: a run into its own source reads a copy.
    m_pRead = m_pSrcImage;
    if (m_pDstImage == m_pSrcImage)
    {
        if (!m_Image.DuplicateFrom(m_pSrcImage))
            return false;
        m_pRead = &m_Image;
    }
    else if (m_pDstImage->m_pBits == nullptr && !m_pDstImage->DuplicateFrom(m_pSrcImage))
        return false; // a copy first, so rows an abort leaves unprocessed hold the source
    m_pRunDst = m_pDstImage;
    const bool bOk = RunRowStrips(static_cast<int>(m_pSrcImage->m_nHeight), m_pSrcImage->m_nTotalPixel, /*nAlign=*/2);
    m_Image.Free();
    for (std::vector<uint32_t>* pSlot : m_rgRingRows)
        for (int s = 0; s < 2; s++)
            std::vector<uint32_t>().swap(pSlot[s]);
    m_pRead = nullptr;
    m_pRunDst = nullptr;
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
    m_rgLevels.assign(nLevels, LENS_KERNEL());
    for (int L = 0; L < nLevels; L++)
    {
        LENS_KERNEL& kernel = m_rgLevels[L];
        const int d = m_nMaskSize - 2 * L;
        if (d < 2)
            continue;
        const int c = (SIDE - d) / 2;
        const int nStep = StepOf(d);
        kernel.nDiameter = d;
        kernel.nStep = nStep;
        for (int nPhase = 0; nPhase < nStep; nPhase++)
        {
            std::vector<KERNEL_RUN>& rgRuns = kernel.rgRuns[nPhase];
            for (int ky = 0; ky < d; ky += nStep)
            {
                const uint8_t* pRow = m_Mask.GetBuffer(c, L * SIDE + c + ky);
                KERNEL_ROW row = {ky, static_cast<uint32_t>(rgRuns.size()), 0, 0, 0, 0};
                for (int k = nPhase; k < d; k += nStep)
                {
                    const uint8_t w = pRow[k];
                    if (w == 0)
                        continue;
                    row.nWeight += w;
                    if (rgRuns.size() > row.nFirst && rgRuns.back().w == w && rgRuns.back().k1 + nStep == k)
                        rgRuns.back().k1 = static_cast<int16_t>(k);
                    else
                        rgRuns.push_back({static_cast<int16_t>(k), static_cast<int16_t>(k), w,
                                          (k - nStep + PREFIX_LEAD) * CHANNELS, 0});
                }
                row.nEnd = static_cast<uint32_t>(rgRuns.size());
                row.nFirstTerm = static_cast<uint32_t>(kernel.rgTerms.size());
                for (size_t r = row.nFirst; r < row.nEnd; r++)
                {
                    KERNEL_RUN& run = rgRuns[r];
                    run.nLast = (run.k1 + PREFIX_LEAD) * CHANNELS;
                    if (nPhase != 0)
                        continue;
                    std::vector<KERNEL_TERM>& rgTerms = kernel.rgTerms;
                    if (rgTerms.size() > row.nFirstTerm && rgTerms.back().nOffset == run.nBefore)
                        rgTerms.back().c -= run.w;
                    else
                        rgTerms.push_back({run.nBefore, 0u - run.w});
                    rgTerms.push_back({run.nLast, run.w});
                }
                row.nEndTerm = static_cast<uint32_t>(kernel.rgTerms.size());
                if (row.nEnd > row.nFirst)
                    kernel.rgRows[nPhase].push_back(row);
                if (nPhase == 0)
                    kernel.nTotalWeight += row.nWeight;
            }
        }
    }
}

bool CLensBlur::ProcessRows(int nFrom, int nTo)
{
    const CHalvicImage16& read = *m_pRead;
    CHalvicImage16* pDst = m_pRunDst;
    const int W = static_cast<int>(read.m_nWidth), H = static_cast<int>(read.m_nHeight);
    if (pDst != &read)
        std::memcpy(static_cast<void*>(pDst->GetBuffer(0, nFrom)), read.GetBuffer(0, nFrom),
                    sizeof(CPixel16) * static_cast<size_t>(W) * (nTo - nFrom));
    if (m_nMaskSize < 2 || m_rgLevels.empty())
        return true;
    const int D = WindowRows(m_Param.m_dRadius);
    const int nAbove = D / 2, nBelow = D - nAbove;
    const bool bDepth = m_Param.m_pDepth != nullptr;

    // The rings of prefix rows each step needs: step 1 for diameters up to 64, step 2 above; kept in a storage slot
    // of the run that no other strip holds meanwhile.
    const int nSlot = TakeRingSlot();
    struct SLOT_RELEASE
    {
        CLensBlur* pOwner;
        int nSlot;
        ~SLOT_RELEASE() { pOwner->ReleaseRingSlot(nSlot); }
    } release{this, nSlot};
    std::vector<uint32_t> rgOwnRows[2];
    std::vector<uint32_t>* pStorage = nSlot >= 0 ? m_rgRingRows[nSlot] : rgOwnRows;
    CPrefixRing rgRing[2];
    const bool bNeedStep1 = bDepth || m_nMaskSize <= SPARSE_SAMPLES_ABOVE;
    const bool bNeedStep2 = m_nMaskSize > SPARSE_SAMPLES_ABOVE;
    if ((bNeedStep1 && !rgRing[0].Init(W, D, 1, pStorage[0])) || (bNeedStep2 && !rgRing[1].Init(W, D, 2, pStorage[1])))
        return false;
    // Row tables: entry t holds the prefix row of image row y - above + t, or null outside the picture.
    std::vector<const uint32_t*> rgTable[2];
    rgTable[0].assign(D, nullptr);
    rgTable[1].assign(D, nullptr);
    const uint32_t* const* const rgRowTables[2] = {rgTable[0].data(), rgTable[1].data()};
    ROW_SCRATCH scratch;
    if (!bDepth && !scratch.Init(W))
        return false;

    const bool bSingleTask = !HaveMultipleTasks();
    const int nRows = nTo - nFrom;
    int nFilled = std::max(0, nFrom - nAbove); // the next image row to fill into the rings
    for (int i = 0; i < nRows; i++)
    {
        if (bSingleTask && i % POLL_ROWS == 0)
        {
            if (AssertAbort())
                break;
            SetProgress(i * 100 / nRows);
        }
        const int y = nFrom + i;
        for (; nFilled <= std::min(H - 1, y + nBelow - 1); nFilled++)
            for (CPrefixRing& ring : rgRing)
                if (!ring.Empty())
                    ring.Fill(read, nFilled, m_rgCurve.data());
        for (int s = 0; s < 2; s++)
            if (!rgRing[s].Empty())
                for (int t = 0; t < D; t++)
                {
                    const int yy = y - nAbove + t;
                    rgTable[s][t] = yy >= 0 && yy < H ? rgRing[s].Row(yy) : nullptr;
                }
        CPixel16* pOut = pDst->GetBuffer(0, y);
        const CPixel16* pAbove = i > 0 ? pDst->GetBuffer(0, y - 1) : nullptr;
        if (bDepth)
            BlurRowWithDepth(rgRowTables, nAbove, y, (i & 1) != 0, pOut, pAbove);
        else
            BlurRowAlike(rgRowTables, nAbove, (i & 1) != 0, pOut, pAbove, scratch);
    }
    return true;
}

void CLensBlur::BlurRowWithDepth(const uint32_t* const* const rgTables[2], int nAbove, int y, bool bOddRow,
                                 CPixel16* pOut, const CPixel16* pAbove) const
{
    const int W = static_cast<int>(m_pRead->m_nWidth), H = static_cast<int>(m_pRead->m_nHeight);
    const uint8_t* pDepthRow = m_Param.m_pDepth->GetBuffer(0, y);
    for (int x = 0; x < W; x++)
    {
        // Depths of 0 and 1 keep the pixel; an odd depth blurs like the next even one.
        int m = pDepthRow[x];
        if (m < 2)
            continue;
        m = std::min(m + (m & 1), m_nMaskSize);
        if (m > BLOCKS_ABOVE)
        {
            if (x & 1)
            {
                pOut[x] = pOut[x - 1];
                continue;
            }
            if (bOddRow)
            {
                pOut[x] = pAbove[x];
                continue;
            }
        }
        const LENS_KERNEL& kernel = m_rgLevels[(m_nMaskSize - m) / 2];
        const uint32_t* const* pTable = rgTables[kernel.nStep - 1] + (nAbove - m / 2);
        const int nBase = x - m / 2;
        SUMS sums;
        if (nBase >= 0 && nBase + m <= W && y - m / 2 >= 0 && y + m / 2 <= H)
            SumInside(kernel, pTable, nBase, sums);
        else
            SumClipped(kernel, pTable, nBase, W, sums);
        PutMean(sums.c, sums.w, &pOut[x]);
    }
}

void CLensBlur::BlurRowAlike(const uint32_t* const* const rgTables[2], int nAbove, bool bOddRow, CPixel16* pOut,
                             const CPixel16* pAbove, ROW_SCRATCH& scratch) const
{
    const int W = static_cast<int>(m_pRead->m_nWidth);
    const int m = m_nMaskSize, nHalf = m / 2;
    const bool bBlocks = m > BLOCKS_ABOVE;
    // An odd row of blocks: every pixel copies the one above (odd columns copy their left neighbour, which did).
    if (bBlocks && bOddRow)
    {
        std::memcpy(static_cast<void*>(pOut), pAbove, sizeof(CPixel16) * W);
        return;
    }
    const LENS_KERNEL& kernel = m_rgLevels[0];
    const uint32_t* const* pTable = rgTables[kernel.nStep - 1] + (nAbove - nHalf);

    // Columns whose kernel lies inside the picture's width, all at once, kernel row by kernel row.
    const int xFrom = nHalf, xTo = W - nHalf; // inclusive
    const int nInside = xTo - xFrom + 1;
    if (nInside > 0)
    {
        uint64_t nWeight = 0;
        for (const KERNEL_ROW& row : kernel.rgRows[0])
            if (pTable[row.ky] != nullptr)
                nWeight += row.nWeight;
        // Kernel rows whose sums still fit together in 32 bits.
        const uint64_t nRowMax = uint64_t(UINT8_MAX) * LEVEL_MAX * ((m + kernel.nStep - 1) / kernel.nStep);
        const int nRowsAtOnce = static_cast<int>(std::max<uint64_t>(1, UINT32_MAX / nRowMax));
        const double dInverse = 1.0 / static_cast<double>(std::max<uint64_t>(nWeight, 1));
        const KERNEL_TERM* pTerms = kernel.rgTerms.data();
        uint64_t* pSums = scratch.rgSums.data();
        uint32_t* pRowSums = scratch.rgRowSums.data();
        // A chunk of columns at a time, so its sums stay in the nearest cache through all the runs.
        for (int nChunk = 0; nChunk < nInside; nChunk += ROW_CHUNK)
        {
            const int nValues = std::min(ROW_CHUNK, nInside - nChunk) * CHANNELS;
            std::fill_n(pSums, nValues, 0);
            std::fill_n(pRowSums, nValues, 0u);
            int nPending = 0;
            for (const KERNEL_ROW& row : kernel.rgRows[0])
            {
                const uint32_t* pQ = pTable[row.ky];
                if (pQ == nullptr)
                    continue;
                AddRowTerms(pTerms + row.nFirstTerm, row.nEndTerm - row.nFirstTerm,
                            pQ + static_cast<size_t>(nChunk) * CHANNELS, nValues, pRowSums);
                if (++nPending == nRowsAtOnce)
                {
                    WidenRowSums(pRowSums, nValues, pSums);
                    std::fill_n(pRowSums, nValues, 0u);
                    nPending = 0;
                }
            }
            if (nPending > 0)
                WidenRowSums(pRowSums, nValues, pSums);
            for (int j = 0; j < nValues / CHANNELS; j++)
            {
                const int x = xFrom + nChunk + j;
                if (!(bBlocks && (x & 1)))
                    PutMean(pSums + static_cast<size_t>(j) * CHANNELS, nWeight, dInverse, &pOut[x]);
            }
        }
    }
    // The columns near the left and right edges, one by one.
    for (int x = 0; x < W; x++)
    {
        if (x == xFrom && nInside > 0)
            x = xTo + 1;
        if (x >= W)
            break;
        if (bBlocks && (x & 1))
            continue;
        SUMS sums;
        SumClipped(kernel, pTable, x - nHalf, W, sums);
        PutMean(sums.c, sums.w, &pOut[x]);
    }
    if (bBlocks)
        for (int x = 1; x < W; x += 2)
            pOut[x] = pOut[x - 1];
}

int CLensBlur::TakeRingSlot()
{
    uint32_t uBusy = m_uRingSlotsBusy.load();
    for (;;)
    {
        int nFree = 0;
        while (nFree < RING_SLOTS && (uBusy & (1u << nFree)) != 0)
            nFree++;
        if (nFree == RING_SLOTS)
            return -1;
        if (m_uRingSlotsBusy.compare_exchange_weak(uBusy, uBusy | (1u << nFree)))
            return nFree;
    }
}

void CLensBlur::ReleaseRingSlot(int nSlot)
{
    if (nSlot >= 0)
        m_uRingSlotsBusy.fetch_and(~(1u << nSlot));
}
