// Mask morphology. The disc of Expand and Shrink is cut into row chords: for each source row a sparse table of
// running maxima (minima) over 1, 2, 4, ... columns answers the chord of any width with two reads, and each source
// row is folded into the output rows within reach as soon as its table is built. That costs O(r) a pixel instead of
// the O(r^2) of scanning the disc, with exactly the same values; the quick square variants use the same engine with
// square chords, equal to their repeated 3 x 3 steps.
#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
constexpr uint8_t FULL = 255;
// Source rows between abort polls inside a strip.
constexpr int ABORT_POLL_ROWS = 64;

// floor(log2(n)) for n >= 1.
int FloorLog2(int n)
{
    int k = 0;
    while ((2 << k) <= n)
        k++;
    return k;
}

// Half-widths of the disc's rows dy = -r..r: the largest dx with sqrt(dx^2 + dy^2) <= r, computed in double as the
// disc test is.
std::vector<int> BuildDiscChords(int r)
{
    std::vector<int> rgHalf(static_cast<size_t>(2 * r + 1), 0);
    for (int dy = -r; dy <= r; dy++)
    {
        auto inDisc = [&](int64_t dx) { return std::sqrt(static_cast<double>(dx * dx + int64_t(dy) * dy)) <= r; };
        int w = static_cast<int>(std::sqrt(static_cast<double>(int64_t(r) * r - int64_t(dy) * dy)));
        while (w < r && inDisc(w + 1))
            w++;
        while (w > 0 && !inDisc(w))
            w--;
        rgHalf[dy + r] = w;
    }
    return rgHalf;
}

// The strips of one morphology run: output rows of the region, each strip reading the source rows within reach.
class CMorphRows : public CRowStripAlgorithm
{
public:
    const CChannel8* m_pSrc = nullptr;
    CChannel8* m_pDst = nullptr;
    CRectI m_rcRegion;
    const int* m_rgHalf = nullptr; // chord half-widths of rows -m_nReach..m_nReach
    int m_nReach = 0;              // rows above and below
    int m_nPad = 0;                // the widest half-width
    int m_nLevels = 1;             // sparse-table levels: chords up to 2 m_nPad + 1 columns
    bool m_bMax = true;

    // Writes every row of the region; false on a failure or when the job's abort left rows unwritten. The pool
    // clears the abort when the strip run ends, so the strips count the rows they wrote instead.
    bool Run()
    {
        m_nPad = *std::max_element(m_rgHalf, m_rgHalf + 2 * m_nReach + 1);
        m_nLevels = FloorLog2(2 * m_nPad + 1) + 1;
        return RunRowStrips(m_rcRegion.height, static_cast<uint64_t>(m_rcRegion.width) * m_rcRegion.height) &&
               m_nRowsDone.load() == m_rcRegion.height;
    }

    // The pool's strip progress stays silent: mask operations report none.
    void OnFinishTask(ALGORITHM_TASK* /*pTask*/) override {}

    bool ProcessRows(int nFrom, int nTo) override
    {
        const int nWidth = static_cast<int>(m_pSrc->m_nWidth);
        const int nHeight = static_cast<int>(m_pSrc->m_nHeight);
        const int nCols = m_rcRegion.width;
        const int nSpan = nCols + 2 * m_nPad;
        const int x0 = m_rcRegion.x;
        const int yA = m_rcRegion.y + nFrom;
        const int yB = m_rcRegion.y + nTo;
        const uint8_t nNeutral = m_bMax ? 0 : FULL;
        std::vector<uint8_t> rgTable(static_cast<size_t>(m_nLevels) * nSpan);
        std::vector<uint8_t> rgAcc(static_cast<size_t>(nCols) * (nTo - nFrom), nNeutral);

        // Columns of the source row that the padded span covers.
        const int xSpanFrom = x0 - m_nPad;
        const int xCopyFrom = std::max(0, xSpanFrom);
        const int xCopyTo = std::min(nWidth, x0 + nCols + m_nPad);
        const int syFrom = std::max(0, yA - m_nReach);
        const int syTo = std::min(nHeight, yB + m_nReach);
        for (int sy = syFrom; sy < syTo; sy++)
        {
            if ((sy - syFrom) % ABORT_POLL_ROWS == 0 && AssertAbort())
                return true;
            uint8_t* pLevel0 = rgTable.data();
            std::memset(pLevel0, nNeutral, static_cast<size_t>(nSpan));
            if (xCopyTo > xCopyFrom)
                std::memcpy(pLevel0 + (xCopyFrom - xSpanFrom), m_pSrc->GetBuffer(xCopyFrom, sy),
                            static_cast<size_t>(xCopyTo - xCopyFrom));
            for (int k = 1; k < m_nLevels; k++)
            {
                const uint8_t* pPrev = rgTable.data() + static_cast<size_t>(k - 1) * nSpan;
                uint8_t* pCur = rgTable.data() + static_cast<size_t>(k) * nSpan;
                const int nHalfRun = 1 << (k - 1);
                const int nCount = nSpan - (1 << k) + 1;
                if (m_bMax)
                    for (int i = 0; i < nCount; i++)
                        pCur[i] = std::max(pPrev[i], pPrev[i + nHalfRun]);
                else
                    for (int i = 0; i < nCount; i++)
                        pCur[i] = std::min(pPrev[i], pPrev[i + nHalfRun]);
            }
            const int yFrom = std::max(yA, sy - m_nReach);
            const int yTo = std::min(yB, sy + m_nReach + 1);
            for (int y = yFrom; y < yTo; y++)
            {
                const int w = m_rgHalf[sy - y + m_nReach];
                const int k = FloorLog2(2 * w + 1);
                const uint8_t* pLevel = rgTable.data() + static_cast<size_t>(k) * nSpan;
                const uint8_t* pA = pLevel + (m_nPad - w);
                const uint8_t* pB = pLevel + (m_nPad + w - (1 << k) + 1);
                uint8_t* pOut = rgAcc.data() + static_cast<size_t>(y - yA) * nCols;
                if (m_bMax)
                    for (int i = 0; i < nCols; i++)
                        pOut[i] = std::max(pOut[i], std::max(pA[i], pB[i]));
                else
                    for (int i = 0; i < nCols; i++)
                        pOut[i] = std::min(pOut[i], std::min(pA[i], pB[i]));
            }
        }
        for (int y = yA; y < yB; y++)
            std::memcpy(m_pDst->GetBuffer(x0, y), rgAcc.data() + static_cast<size_t>(y - yA) * nCols,
                        static_cast<size_t>(nCols));
        m_nRowsDone += nTo - nFrom;
        return true;
    }

private:
    std::atomic<int> m_nRowsDone{0};
};

bool HasAnySet(const CChannel8* pChannel)
{
    const uint8_t* p = pChannel->m_pBits;
    return std::any_of(p, p + pChannel->m_nbyteSize, [](uint8_t v) { return v != 0; });
}

// Creates pDst at pSrc's size, all 0.
bool CreateZero(const CChannel8* pSrc, CChannel8* pDst)
{
    if (!pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    std::memset(pDst->m_pBits, 0, pDst->m_nbyteSize);
    return true;
}

// A reach beyond width + height covers the whole channel from every pixel, so larger ones give the same result.
int ClampReach(int n, const CChannel8* pChannel)
{
    const int64_t nMax = static_cast<int64_t>(pChannel->m_nWidth) + pChannel->m_nHeight;
    return static_cast<int>(std::clamp<int64_t>(n, 0, nMax));
}

bool IsUsable(const CChannel8* pSrc, const CChannel8* pDst)
{
    return pSrc != nullptr && pSrc->m_pBits != nullptr && pDst != nullptr && pDst != pSrc;
}

// The rectangle grown by n on every side and clipped to the channel.
CRectI WidenInside(const CRectI& rc, int n, const CChannel8* pChannel)
{
    CRectI rcWide(rc.x - n, rc.y - n, rc.width + 2 * n, rc.height + 2 * n);
    CorrectRect(&rcWide, 0, 0, static_cast<int>(pChannel->m_nWidth), static_cast<int>(pChannel->m_nHeight));
    return rcWide;
}
} // namespace

CRectI CChannelOP::GetMaskBoundary(const CChannel8* pMask)
{
    const int nWidth = static_cast<int>(pMask->m_nWidth);
    const int nHeight = static_cast<int>(pMask->m_nHeight);
    int nLeft = nWidth, nTop = nHeight, nRight = 0, nBottom = 0;
    if (pMask->m_pBits != nullptr)
        for (int y = 0; y < nHeight; y++)
        {
            const uint8_t* pRow = pMask->GetBuffer(0, y);
            int x = 0;
            while (x < nWidth && pRow[x] == 0)
                x++;
            if (x == nWidth)
                continue;
            int xLast = nWidth - 1;
            while (pRow[xLast] == 0)
                xLast--;
            nLeft = std::min(nLeft, x);
            nRight = std::max(nRight, xLast + 1);
            nTop = std::min(nTop, y);
            nBottom = y + 1;
        }
    return CRectI(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

bool CChannelOP::Morph(const CChannel8* pSrc, CChannel8* pDst, const CRectI& rcRegion, const int* rgHalf,
                       int nReach, bool bMax)
{
    if (rcRegion.width <= 0 || rcRegion.height <= 0)
        return true;
    CMorphRows rows;
    rows.m_pSrc = pSrc;
    rows.m_pDst = pDst;
    rows.m_rcRegion = rcRegion;
    rows.m_rgHalf = rgHalf;
    rows.m_nReach = nReach;
    rows.m_bMax = bMax;
    // A run cut short by the job's abort has left rows unwritten: never report it as a result.
    return rows.Run();
}

bool CChannelOP::Feather(const CChannel8* pSrc, CChannel8* pDst, double dRadius)
{
    if (!IsUsable(pSrc, pDst))
        return false;
    CGaussBlur blur;
    return blur.GaussBlurMask(pSrc, pDst, dRadius);
}

bool CChannelOP::Expand(const CChannel8* pSrc, CChannel8* pDst, int r)
{
    if (!IsUsable(pSrc, pDst) || !pDst->DuplicateFrom(pSrc))
        return false;
    r = ClampReach(r, pSrc);
    const CRectI rcBox = GetMaskBoundary(pSrc);
    if (r == 0 || rcBox.width <= 0)
        return true;
    try
    {
        const std::vector<int> rgHalf = BuildDiscChords(r);
        // Only the box widened by r can change; a pixel at 255 stays 255 since it belongs to its own disc.
        return Morph(pSrc, pDst, WidenInside(rcBox, r, pSrc), rgHalf.data(), r, true);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool CChannelOP::Shrink(const CChannel8* pSrc, CChannel8* pDst, int r, bool bFreeIfEmpty)
{
    if (!IsUsable(pSrc, pDst))
        return false;
    r = ClampReach(r, pSrc);
    const CRectI rcBox = GetMaskBoundary(pSrc);
    if (!CreateZero(pSrc, pDst))
        return false;
    if (rcBox.width < 2 * r || rcBox.height < 2 * r || rcBox.width <= 0)
        return true; // too small to survive: all 0, the plane kept
    try
    {
        const std::vector<int> rgHalf = BuildDiscChords(r);
        // Outside the box every pixel is 0, and so is the minimum over the disc of an unset pixel.
        if (!Morph(pSrc, pDst, rcBox, rgHalf.data(), r, false))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (bFreeIfEmpty && !HasAnySet(pDst))
        pDst->Free();
    return true;
}

bool CChannelOP::Edge(const CChannel8* pSrc, CChannel8* pDst, int r)
{
    if (!IsUsable(pSrc, pDst))
        return false;
    r = ClampReach(r, pSrc);
    const int a = r / 2;
    const int b = r - a;
    CChannel8 chGrown, chShrunk;
    if (!(a > 0 ? Expand(pSrc, &chGrown, a) : chGrown.DuplicateFrom(pSrc)))
        return false;
    if (!(b > 0 ? Shrink(pSrc, &chShrunk, b, true) : chShrunk.DuplicateFrom(pSrc)))
        return false;
    if (!pDst->Create(pSrc->m_nWidth, pSrc->m_nHeight))
        return false;
    const uint8_t* pE = chGrown.m_pBits;
    const uint8_t* pS = chShrunk.m_pBits; // null: released as empty, counts as all 0
    uint8_t* pD = pDst->m_pBits;
    bool bAny = false;
    for (uint32_t i = 0; i < pDst->m_nbyteSize; i++)
    {
        const int s = pS != nullptr ? pS[i] : 0;
        const int d = std::abs(static_cast<int>(pE[i]) - s);
        pD[i] = static_cast<uint8_t>(d);
        bAny = bAny || d != 0;
    }
    if (!bAny)
        pDst->Free();
    return true;
}

bool CChannelOP::QuickExpand(const CChannel8* pSrc, CChannel8* pDst, int n)
{
    return QuickSquare(pSrc, pDst, n, true);
}

bool CChannelOP::QuickShrink(const CChannel8* pSrc, CChannel8* pDst, int n)
{
    return QuickSquare(pSrc, pDst, n, false);
}

bool CChannelOP::QuickSquare(const CChannel8* pSrc, CChannel8* pDst, int n, bool bMax)
{
    if (!IsUsable(pSrc, pDst) || !pDst->DuplicateFrom(pSrc))
        return false;
    n = ClampReach(n, pSrc);
    const CRectI rcBox = GetMaskBoundary(pSrc);
    if (n == 0 || rcBox.width <= 0)
        return true;
    try
    {
        // Growing reaches n beyond the box; shrinking changes only the box, since outside it the mask is 0.
        const std::vector<int> rgHalf(static_cast<size_t>(2 * n + 1), n);
        return Morph(pSrc, pDst, bMax ? WidenInside(rcBox, n, pSrc) : rcBox, rgHalf.data(), n, bMax);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
