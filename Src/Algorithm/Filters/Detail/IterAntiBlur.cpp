// Planes are unsigned 16-bit; differences travel offset by 32768 and every result is clamped to 0..65535. The
// convolutions replicate the plane's edges; strips (128 rows when tiled) see mirrored rows beyond the image.
#include "Src/Algorithm/Filters/Detail/IterAntiBlur.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"
#include "Src/Algorithm/PatternProcess.h"

static_assert(sizeof(CIterAntiBlur::_PARAM_) == 56, "the anti-blur record is 56 bytes");
static_assert(offsetof(CIterAntiBlur::_PARAM_, m_pMask) == 8 && offsetof(CIterAntiBlur::_PARAM_, m_nMaskWidth) == 16 &&
                  offsetof(CIterAntiBlur::_PARAM_, m_nDivisor) == 32 &&
                  offsetof(CIterAntiBlur::_PARAM_, m_nLimitMode) == 44,
              "anti-blur record offsets");

namespace
{
constexpr int OFFSET = 32768;
constexpr int LEVEL_MAX = 65535;
constexpr int TILE_ROWS = 128;
// Refinement rounds of the luma and of the colour differences.
constexpr int REFINE_ROUNDS = 8;
constexpr int REFINE_ROUNDS_COLOR = 4;
// Widening of the local range by limit mode: percent of the range kept.
constexpr int LIMIT_AS_COMPUTED = 100;
constexpr int LIMIT_WIDENED = 90;
constexpr int LIMIT_FIXED = 60;
constexpr uint16_t FIXED_RANGE = 0xFF00;
// Strong edges: the top 8 % of the gradient levels, never below level 7.
constexpr int EDGE_SHARE_PERCENT = 8;
constexpr int EDGE_LEVEL_MIN = 7;
// The ring map: edge strength subtracted one and a half times, then stretched and quadrupled.
constexpr int RING_GAIN = 4;
constexpr int RING_SATURATION = 16384;
// The ring smoothing kernel: 1 2 1 / 2 2 2 / 1 2 1.
constexpr int RING_BLUR_SUM = 14;
constexpr uint16_t EDGE_BORDER = 0x8080;
// Colour slots in YUV: luma (red), then the two colour differences (green, blue).
constexpr int SLOTS[3] = {2, 1, 0};

inline uint16_t Clamp16(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}

// out = a - b + 32768.
void GetDifImage(const CChannel16& a, const CChannel16& b, CChannel16& out)
{
    for (uint32_t i = 0; i < a.m_nTotalPixel; i++)
        out.m_pBits[i] = Clamp16(int(a.m_pBits[i]) - b.m_pBits[i] + OFFSET);
}

// target = target + d - 32768.
void AddDifImage(CChannel16& target, const CChannel16& d)
{
    for (uint32_t i = 0; i < target.m_nTotalPixel; i++)
        target.m_pBits[i] = Clamp16(int(target.m_pBits[i]) + d.m_pBits[i] - OFFSET);
}

// lo and hi of a range widened to l percent: lo = l lo / 100, hi = 65535 - l (65535 - hi) / 100.
void ExpandMinMax(int& lo, int& hi, int l)
{
    lo = l * lo / 100;
    hi = (l * hi - l * LEVEL_MAX + 100 * LEVEL_MAX) / 100;
}

// The same, clamped into the widened local range of the map. The map keeps the range's ends to 256 levels (the
// high byte of each); the range read back covers both ends' steps whole, lo at the bottom of its step and hi at the
// top of its own, so it always holds the true range and clamping into it pulls no channel down. (Taking hi at
// the bottom of its step clamped every flat area down to a multiple of 256: in the dark levels of linear light,
// several 8-bit levels, and most in the colour difference that carries red.)
void AddDifImage(const CChannel16& map, CChannel16& target, const CChannel16& d, int l)
{
    for (uint32_t i = 0; i < target.m_nTotalPixel; i++)
    {
        int lo = (map.m_pBits[i] & 0xFF) << 8, hi = (map.m_pBits[i] & 0xFF00) | 0xFF;
        ExpandMinMax(lo, hi, l);
        int v = target.m_pBits[i] + d.m_pBits[i] - OFFSET;
        v = std::max(std::min(v, hi), lo);
        target.m_pBits[i] = Clamp16(v);
    }
}

// The percentage of the limit mode, or 0 when the refinement rounds add nothing.
int LimitPercent(int nMode)
{
    switch (nMode)
    {
    case 2: return LIMIT_AS_COMPUTED;
    case 1: return LIMIT_WIDENED;
    case 0: return LIMIT_FIXED;
    default: return 0;
    }
}

// The four range planes of the local range map: max and min over the whole window, and over its pixels off
// strong edges.
enum RANGE_PLANE
{
    HARD_MAX,
    HARD_MIN,
    SOFT_MAX,
    SOFT_MIN,
    RANGE_PLANES,
};

// pMax[x] and pMin[x] (each when given) = max and min of p over columns [x - nAnchor, x - nAnchor + nWidth) cut to
// [0, W). Columns whose window lies wholly inside the row take the row shifted by each window offset in turn.
void WindowAlongRow(const uint16_t* p, int W, int nAnchor, int nWidth, uint16_t* pMax, uint16_t* pMin)
{
    auto cut = [&](int x) {
        const int x0 = std::max(0, x - nAnchor), x1 = std::min(W, x - nAnchor + nWidth);
        uint16_t nMax = 0, nMin = LEVEL_MAX;
        for (int xx = x0; xx < x1; xx++)
        {
            nMax = std::max(nMax, p[xx]);
            nMin = std::min(nMin, p[xx]);
        }
        if (pMax != nullptr)
            pMax[x] = nMax;
        if (pMin != nullptr)
            pMin[x] = nMin;
    };
    const int xFirst = std::min(W, nAnchor), xEnd = std::max(xFirst, W - nWidth + nAnchor + 1);
    for (int x = 0; x < xFirst; x++)
        cut(x);
    for (uint16_t* pOut : {pMax, pMin})
    {
        if (pOut == nullptr || xEnd == xFirst)
            continue;
        const bool bMax = pOut == pMax;
        std::copy(p + xFirst - nAnchor, p + xEnd - nAnchor, pOut + xFirst);
        for (int k = 1; k < nWidth; k++)
        {
            const uint16_t* pShifted = p + k - nAnchor;
            if (bMax)
                for (int x = xFirst; x < xEnd; x++)
                    pOut[x] = std::max(pOut[x], pShifted[x]);
            else
                for (int x = xFirst; x < xEnd; x++)
                    pOut[x] = std::min(pOut[x], pShifted[x]);
        }
    }
    for (int x = xEnd; x < W; x++)
        cut(x);
}

// pOut[x] = max (bMax) or min at column x of rows [y0, y1) kept in p, row r in slot r mod nSlots of W values.
void WindowDownColumns(const uint16_t* p, int W, int nSlots, int y0, int y1, bool bMax, uint16_t* pOut)
{
    const uint16_t* pFirst = p + size_t(y0 % nSlots) * W;
    std::copy(pFirst, pFirst + W, pOut);
    for (int y = y0 + 1; y < y1; y++)
    {
        const uint16_t* pRow = p + size_t(y % nSlots) * W;
        if (bMax)
            for (int x = 0; x < W; x++)
                pOut[x] = std::max(pOut[x], pRow[x]);
        else
            for (int x = 0; x < W; x++)
                pOut[x] = std::min(pOut[x], pRow[x]);
    }
}

bool CreateLike(CChannel16& c, const CChannel16& like)
{
    return c.Create(like.m_nWidth, like.m_nHeight);
}

// Edge strength: the larger of the vertical and horizontal 3 x 3 differences over 3; the border keeps 0x8080.
void BuildEdge(const CChannel16& f, CChannel16& e)
{
    const int W = f.m_nWidth, H = f.m_nHeight;
    std::fill(e.m_pBits, e.m_pBits + e.m_nTotalPixel, EDGE_BORDER);
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
        {
            auto at = [&](int dx, int dy) { return int(*f.GetBuffer(x + dx, y + dy)); };
            const int v = std::abs((at(-1, -1) + at(0, -1) + at(1, -1)) - (at(-1, 1) + at(0, 1) + at(1, 1))) / 3;
            const int h = std::abs((at(-1, -1) + at(-1, 0) + at(-1, 1)) - (at(1, -1) + at(1, 0) + at(1, 1))) / 3;
            *e.GetBuffer(x, y) = Clamp16(std::max(v, h));
        }
}

// C = max(0, C - 3/2 E), stretched to 0..65535 over its own range and quadrupled (saturating).
void AutoLevelRingMap(CChannel16& c, const CChannel16& e)
{
    int nMin = LEVEL_MAX, nMax = 0;
    for (uint32_t i = 0; i < c.m_nTotalPixel; i++)
    {
        const int v = std::max(0, int(c.m_pBits[i]) - int(e.m_pBits[i]) * 3 / 2);
        c.m_pBits[i] = static_cast<uint16_t>(v);
        nMin = std::min(nMin, v);
        nMax = std::max(nMax, v);
    }
    if (nMin >= nMax)
        return;
    for (uint32_t i = 0; i < c.m_nTotalPixel; i++)
    {
        const int v = Clamp16(int64_t(c.m_pBits[i] - nMin) * LEVEL_MAX / (nMax - nMin));
        c.m_pBits[i] = v >= RING_SATURATION ? LEVEL_MAX : static_cast<uint16_t>(RING_GAIN * v);
    }
}

// Blends each inner pixel toward its 1 2 1 / 2 2 2 / 1 2 1 mean by C / 256 out of 255.
bool BlurChannel(CChannel16& f, const CChannel16& c)
{
    CChannel16 f0;
    if (!f0.DuplicateFrom(&f))
        return false;
    const int W = f.m_nWidth, H = f.m_nHeight;
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
        {
            const int w = *c.GetBuffer(x, y) >> 8;
            if (w == 0)
                continue;
            auto at = [&](int dx, int dy) { return int(*f0.GetBuffer(x + dx, y + dy)); };
            const int o = (at(-1, -1) + 2 * at(0, -1) + at(1, -1) + 2 * at(-1, 0) + 2 * at(0, 0) + 2 * at(1, 0) +
                           at(-1, 1) + 2 * at(0, 1) + at(1, 1)) /
                          RING_BLUR_SUM;
            uint16_t* p = f.GetBuffer(x, y);
            *p = static_cast<uint16_t>(((255 - w) * int(*p) + w * o) / 255);
        }
    return true;
}
} // namespace

CIterAntiBlur::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
    m_bTiled = 1;
    m_nLimitMode = 1;
}

CIterAntiBlur::CIterAntiBlur() = default;
CIterAntiBlur::~CIterAntiBlur() = default;

void CIterAntiBlur::PrepareReverseMask()
{
    const int w = m_Param.m_nMaskWidth, h = m_Param.m_nMaskHeight;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++)
            m_rgReverseMask[i * w + j] = m_Param.m_pMask[(h - 1 - i) * w + (w - 1 - j)];
    m_nReverseAnchorX = w - m_Param.m_nAnchorX - 1;
    m_nReverseAnchorY = h - m_Param.m_nAnchorY - 1;
}

bool CIterAntiBlur::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    const _PARAM_& p = m_Param;
    if (p.m_pMask == nullptr || p.m_nMaskWidth < 1 || p.m_nMaskHeight < 1 || p.m_nMaskWidth > MAX_KERNEL_SIDE ||
        p.m_nMaskHeight > MAX_KERNEL_SIDE || p.m_nAnchorX < 0 || p.m_nAnchorX >= p.m_nMaskWidth ||
        p.m_nAnchorY < 0 || p.m_nAnchorY >= p.m_nMaskHeight || p.m_nDivisor == 0)
        return false;
    PrepareReverseMask();
    m_nBorderMode = BORDER_MIRROR;
    const int H = static_cast<int>(m_pSrcImage->m_nHeight);
    const bool bSplit = p.m_bTiled ? SplitToTasks(std::max(p.m_nAnchorX, p.m_nAnchorY) + 1, TILE_ROWS)
                                   : SplitToTasks(0, H);
    if (!bSplit)
        return false;
    return RunTasks();
}

bool CIterAntiBlur::DoProcess(ALGORITHM_TASK* pTask)
{
    if (AssertAbort())
        return true;
    CHalvicImage16* pSrc = pTask->pSrcBlock;
    CHalvicImage16* pDst = pTask->pDstBlock;
    if (pDst != pSrc && !pDst->DuplicateFrom(pSrc))
        return false;
    pDst->ToYUV();
    for (int nSlot : SLOTS)
    {
        const bool bLuma = nSlot == SLOTS[0];
        CChannel16 g, f;
        if (!g.DuplicateFrom(pDst, nSlot))
            return false;
        const int n = bLuma ? m_Param.m_nIterations : m_Param.m_nIterations / 3;
        if (!DeblurringChannel(&g, &f, n))
            return false;
        // Only the last colour difference gets the ring pass, as the enlarger's results were tuned with.
        if (nSlot == SLOTS[2] && !RemoveRingArtifacts(&f))
            return false;
        uint16_t* pOut = reinterpret_cast<uint16_t*>(pDst->m_pBits) + nSlot;
        for (uint32_t i = 0; i < f.m_nTotalPixel; i++)
            pOut[4 * i] = f.m_pBits[i];
        if (AssertAbort())
            break;
    }
    pDst->ToRGB();
    return true;
}

bool CIterAntiBlur::DeblurringChannel(const CChannel16* pObserved, CChannel16* pResult, int nIterations) const
{
    const _PARAM_& p = m_Param;
    CPatternProcess k, kt;
    if (!k.SetPattern(p.m_pMask, p.m_nDivisor, p.m_nMaskWidth, p.m_nMaskHeight, p.m_nAnchorX, p.m_nAnchorY) ||
        !kt.SetPattern(m_rgReverseMask, p.m_nDivisor, p.m_nMaskWidth, p.m_nMaskHeight, m_nReverseAnchorX,
                       m_nReverseAnchorY))
        return false;
    const CChannel16& g = *pObserved;
    CChannel16& f = *pResult;
    CChannel16 t1, t2, t3, t4, m;
    if (!f.DuplicateFrom(&g) || !CreateLike(t1, g) || !CreateLike(t2, g) || !CreateLike(t3, g) ||
        !CreateLike(t4, g) || !CreateMinMaxMap(&g, &m))
        return false;
    // The residual of one blur, then its deconvolution starting from the blurred observation.
    if (!k.Apply(&f, &t1))
        return false;
    GetDifImage(g, t1, t2);
    for (int i = 0; i < nIterations; i++)
    {
        if (!k.Apply(&t1, &t3))
            return false;
        GetDifImage(t2, t3, t4);
        if (!kt.Apply(&t4, &t3))
            return false;
        AddDifImage(t1, t3);
        if (AssertAbort())
            return true;
    }
    AddDifImage(f, t1);
    const int l = LimitPercent(p.m_nLimitMode);
    if (l == 0)
        return true;
    const int nRounds = nIterations < p.m_nIterations ? REFINE_ROUNDS_COLOR : REFINE_ROUNDS;
    for (int r = 0; r < nRounds; r++)
    {
        if (!k.Apply(&f, &t1))
            return false;
        GetDifImage(g, t1, t2);
        if (!kt.Apply(&t2, &t1))
            return false;
        AddDifImage(m, f, t1, l);
    }
    return true;
}

bool CIterAntiBlur::CreateMinMaxMap(const CChannel16* pObserved, CChannel16* pMap) const
{
    const CChannel16& g = *pObserved;
    if (!CreateLike(*pMap, g))
        return false;
    if (m_Param.m_nLimitMode == 0)
    {
        std::fill(pMap->m_pBits, pMap->m_pBits + pMap->m_nTotalPixel, FIXED_RANGE);
        return true;
    }
    const int W = g.m_nWidth, H = g.m_nHeight;
    std::vector<uint8_t> edge(size_t(W) * H, 0);
    int64_t rgHist[256] = {};
    for (int y = 1; y < H - 1; y++)
        for (int x = 1; x < W - 1; x++)
        {
            const int c = *g.GetBuffer(x, y);
            const int d = std::max(std::max(std::abs(c - *g.GetBuffer(x - 1, y)), std::abs(c - *g.GetBuffer(x + 1, y))),
                                   std::max(std::abs(c - *g.GetBuffer(x, y - 1)), std::abs(c - *g.GetBuffer(x, y + 1))));
            edge[size_t(y) * W + x] = static_cast<uint8_t>(d >> 8);
            rgHist[d >> 8]++;
        }
    const int64_t nShare = int64_t(W) * H * EDGE_SHARE_PERCENT / 100;
    int nThreshold = EDGE_LEVEL_MIN;
    int64_t nRunning = 0;
    for (int level = 255; level >= 0; level--)
    {
        nRunning += rgHist[level];
        if (nRunning >= nShare)
        {
            nThreshold = std::max(level, EDGE_LEVEL_MIN);
            break;
        }
    }
    for (uint8_t& e : edge)
        e = e > nThreshold ? 255 : 0;

    // The kernel's window over each pixel, cut at the picture's edges, holds the range: its max and min over every
    // pixel for a strong-edge pixel, otherwise over the pixel itself and the window's pixels off strong edges. Both
    // are window maxima and minima, taken along the rows and then down the columns; a strong-edge pixel counts as 0
    // towards the soft max and as the top level towards the soft min, which leaves both unchanged.
    const int ax = m_Param.m_nAnchorX, ay = m_Param.m_nAnchorY;
    const int kw = m_Param.m_nMaskWidth, kh = m_Param.m_nMaskHeight;
    // The rows' window ranges are kept for the last kh rows only, row r in slot r mod kh.
    std::vector<uint16_t> rgRowRange[RANGE_PLANES], rgRange[RANGE_PLANES], rgSoftMax, rgSoftMin;
    try
    {
        for (std::vector<uint16_t>& plane : rgRowRange)
            plane.resize(size_t(W) * kh);
        for (std::vector<uint16_t>& plane : rgRange)
            plane.resize(static_cast<size_t>(W));
        rgSoftMax.resize(static_cast<size_t>(W));
        rgSoftMin.resize(static_cast<size_t>(W));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    int nRowsDone = 0;
    for (int y = 0; y < H; y++)
    {
        const int y0 = std::max(0, y - ay), y1 = std::min(H, y - ay + kh);
        for (; nRowsDone < y1; nRowsDone++)
        {
            const uint16_t* pRow = g.GetBuffer(0, nRowsDone);
            const uint8_t* pEdge = &edge[size_t(nRowsDone) * W];
            for (int x = 0; x < W; x++)
            {
                rgSoftMax[x] = pEdge[x] ? 0 : pRow[x];
                rgSoftMin[x] = pEdge[x] ? LEVEL_MAX : pRow[x];
            }
            const size_t nSlot = size_t(nRowsDone % kh) * W;
            WindowAlongRow(pRow, W, ax, kw, &rgRowRange[HARD_MAX][nSlot], &rgRowRange[HARD_MIN][nSlot]);
            WindowAlongRow(rgSoftMax.data(), W, ax, kw, &rgRowRange[SOFT_MAX][nSlot], nullptr);
            WindowAlongRow(rgSoftMin.data(), W, ax, kw, nullptr, &rgRowRange[SOFT_MIN][nSlot]);
        }
        for (int k = 0; k < RANGE_PLANES; k++)
        {
            const bool bMax = k == HARD_MAX || k == SOFT_MAX;
            WindowDownColumns(rgRowRange[k].data(), W, kh, y0, y1, bMax, rgRange[k].data());
        }
        const uint16_t* pRow = g.GetBuffer(0, y);
        const uint8_t* pEdge = &edge[size_t(y) * W];
        uint16_t* pOut = pMap->GetBuffer(0, y);
        for (int x = 0; x < W; x++)
        {
            const bool bStrong = pEdge[x] != 0;
            const int nMax = bStrong ? rgRange[HARD_MAX][x] : std::max<int>(pRow[x], rgRange[SOFT_MAX][x]);
            const int nMin = bStrong ? rgRange[HARD_MIN][x] : std::min<int>(pRow[x], rgRange[SOFT_MIN][x]);
            pOut[x] = static_cast<uint16_t>((nMax & 0xFF00) + (nMin >> 8));
        }
    }
    return true;
}

bool CIterAntiBlur::RemoveRingArtifacts(CChannel16* pPlane) const
{
    CChannel16& f = *pPlane;
    CChannel16 e, r, c;
    if (!CreateLike(e, f) || !CreateLike(c, f))
        return false;
    BuildEdge(f, e);

    // The ring just outside the kernel's footprint: its dilation by one, less the dilation by one of that.
    const int kw = m_Param.m_nMaskWidth, kh = m_Param.m_nMaskHeight;
    const int mw = kw + 4, mh = kh + 4;
    CChannel8 footprint, a, b;
    if (!footprint.Create(mw, mh))
        return false;
    std::memset(footprint.m_pBits, 0, footprint.m_nbyteSize);
    for (int y = 0; y < kh; y++)
        for (int x = 0; x < kw; x++)
            footprint.Set(x + 2, y + 2, static_cast<uint8_t>(m_Param.m_pMask[y * kw + x] & 0xFF));
    CChannelOP op;
    if (!op.Expand(&footprint, &a, 1) || !op.Expand(&a, &b, 1))
        return false;
    std::vector<int32_t> ring(size_t(mw) * mh);
    int32_t nSum = 0;
    for (size_t i = 0; i < ring.size(); i++)
    {
        ring[i] = std::max(0, int(b.m_pBits[i]) - int(a.m_pBits[i]));
        nSum += ring[i];
    }
    if (nSum == 0)
        return false;
    CPatternProcess ringKernel;
    if (!ringKernel.SetPattern(ring.data(), nSum, mw, mh, m_Param.m_nAnchorX + 2, m_Param.m_nAnchorY + 2) ||
        !ringKernel.Apply(&e, &c))
        return false;
    for (uint32_t i = 0; i < c.m_nTotalPixel; i++)
        c.m_pBits[i] = Clamp16(int(c.m_pBits[i]) + e.m_pBits[i]);
    AutoLevelRingMap(c, e);
    return BlurChannel(f, c);
}
