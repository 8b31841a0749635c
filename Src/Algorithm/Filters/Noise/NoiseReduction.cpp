// The block pass works on the shared YUV work image in place: a block's reference patch includes the M rows above and
// the M columns left of its written square, which earlier blocks have already filtered, and its last rows and columns
// are written later by the blocks below and to the right. Two blocks can touch the same pixels only when they are at
// most m_nWaveReach blocks apart in both directions; the wavefront keeps every such pair in the order of the single
// top-down sweep (see ProcessRows).
#include "Src/Algorithm/Filters/Noise/NoiseReduction.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

static_assert(sizeof(CNoiseReduction::_PARAM_) == 20, "the block-matching record is 20 bytes");
static_assert(offsetof(CNoiseReduction::_PARAM_, m_nAmount) == 4 &&
                  offsetof(CNoiseReduction::_PARAM_, m_bCleanColor) == 8 &&
                  offsetof(CNoiseReduction::_PARAM_, m_bSkipLuma) == 12 &&
                  offsetof(CNoiseReduction::_PARAM_, m_nMode) == 16,
              "block-matching record offsets");

namespace
{
// Strengths beyond these would keep more matches than the list holds (K = a / 10 + 1 <= 20).
constexpr int AMOUNT_MIN = 0;
constexpr int AMOUNT_MAX = 199;

// Progress points of a run.
constexpr int PROGRESS_RECORD = 1;
constexpr int PROGRESS_EDGES = 5;
constexpr int PROGRESS_BLOCKS_END_WITH_COLOR = 60;
constexpr int PROGRESS_BLOCKS_END = 90;

// Patches are 5 x 5.
constexpr int PATCH = 5;
constexpr int PATCH_PIXELS = PATCH * PATCH;

// Match weights: one more for every 100 of difference below the worst match plus the best.
constexpr int WEIGHT_STEP = 100;
// Edge damping: the written change falls from the full mean on flat pixels to S percent on edges of strength
// 256 x EDGE_STEP and more.
constexpr int EDGE_STEP = 40;
constexpr int EDGE_SCALE = 256;
constexpr int FULL_SHARE = 100;

constexpr int LEVEL_MAX = 65535;

// Edge directions: 1 the edge runs across (top and bottom differ), 2 up and down, 3 and 4 the diagonals; each
// direction's crossing one.
constexpr uint8_t DIR_ACROSS = 1;
constexpr uint8_t DIR_UPDOWN = 2;
constexpr uint8_t DIR_FALLING = 3;
constexpr uint8_t DIR_RISING = 4;

// Waiting for the row above: a few quick yields (it is usually a block or two away), then short sleeps so a helper
// that waits on a loaded machine leaves the processor to the one it waits for.
constexpr int WAIT_YIELDS = 64;
constexpr auto WAIT_SLEEP = std::chrono::microseconds(20);

struct MATCH
{
    int nDiff;
    int cx;
    int cy;
};

uint16_t ClampLevel(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, LEVEL_MAX));
}
} // namespace

CNoiseReduction::_PARAM_::_PARAM_()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    nSize = sizeof(*this);
}

CNoiseReduction::CNoiseReduction() = default;

CNoiseReduction::~CNoiseReduction() = default;

CNoiseReduction::STRENGTH_SETUP CNoiseReduction::DecideStrength(int nAmount)
{
    const int a = std::clamp(nAmount, AMOUNT_MIN, AMOUNT_MAX);
    STRENGTH_SETUP s;
    s.nMatches = std::min(a / 10 + 1, MATCHES_MAX);
    s.nColorRadius = a / 15 + 3;
    s.nColorTolerance = 140 * a + 3000;
    s.nEdgeStrength = 60 * a / 100 + 40;
    return s;
}

CNoiseReduction::BLOCK_SETUP CNoiseReduction::DecideBlocks(uint8_t nMode)
{
    switch (nMode)
    {
    case 0: return BLOCK_SETUP{2, 3, 1, false};
    case 2: return BLOCK_SETUP{2, 2, 0, true};
    default: return BLOCK_SETUP{1, 4, 1, false};
    }
}

bool CNoiseReduction::DoAlgorithm()
{
    if (!CheckSourceAndDest() || !CopyParamRecord(m_Param, m_pParam))
        return false;
    SetProgress(PROGRESS_RECORD);
    const STRENGTH_SETUP strength = DecideStrength(m_Param.m_nAmount);
    m_nMatches = strength.nMatches;
    m_nColorRadius = strength.nColorRadius;
    m_nColorTolerance = strength.nColorTolerance;
    m_nEdgeStrength = strength.nEdgeStrength;
    const BLOCK_SETUP blocks = DecideBlocks(m_Param.m_nMode);
    m_nMargin = blocks.nMargin;
    m_nSearchRadius = blocks.nSearchRadius;
    m_nMinDistance = blocks.nMinDistance;
    m_bHalfSize = blocks.bHalfSize;

    CHalvicImage16* pDst = m_pDstImage;
    const CHalvicImage16* pSrc = m_pSrcImage;
    // The work image is taken from the source before the destination (which may be the source) changes.
    if (pSrc->m_nWidth < SIDE_MIN && pSrc->m_nHeight < SIDE_MIN)
        return pDst == pSrc || pDst->DuplicateFrom(pSrc);
    if (!m_WorkImage.DuplicateFrom(pSrc))
        return false;
    if (pDst != pSrc && !pDst->DuplicateFrom(pSrc))
        return false;
    m_WorkImage.ToYUV();
    if (AssertAbort())
        return true;
    if (!m_LumaChannel.DuplicateFrom(&m_WorkImage, 2) || !BuildEdge() || !PrepareSmallSrc())
        return false;
    if (AssertAbort())
        return true;
    m_nMatchLimit = INT_MAX;
    SetProgress(PROGRESS_EDGES);

    const bool bColor = m_Param.m_bCleanColor != 0;
    if (m_Param.m_bSkipLuma == 0)
    {
        TempModifyProgressRange(PROGRESS_EDGES, bColor ? PROGRESS_BLOCKS_END_WITH_COLOR : PROGRESS_BLOCKS_END);
        const bool bOk = RunBlockPass();
        RecoverPreviousProg();
        if (!bOk)
            return false;
    }
    m_EdgeMap.Free();
    if (bColor)
    {
        SetProgress(PROGRESS_BLOCKS_END_WITH_COLOR);
        if (!SmartUVClean())
            return false;
    }
    m_LumaChannel.Free();

    // V, U and Y into the destination's b, g and r; its alpha stays the source's.
    for (uint32_t i = 0; i < pDst->m_nTotalPixel; i++)
    {
        const CPixel16 w = m_WorkImage.m_pBits[i];
        CPixel16& d = pDst->m_pBits[i];
        d.b = w.b;
        d.g = w.g;
        d.r = w.r;
    }
    m_WorkImage.Free();
    pDst->ToRGB();
    SetProgress(100);
    return true;
}

bool CNoiseReduction::BuildEdge()
{
    const int W = static_cast<int>(m_LumaChannel.m_nWidth), H = static_cast<int>(m_LumaChannel.m_nHeight);
    CChannel16 original;
    std::vector<uint8_t> rgDirection;
    try
    {
        rgDirection.assign(static_cast<size_t>(W) * H, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (!m_EdgeMap.Create(W, H) || !original.DuplicateFrom(&m_LumaChannel))
        return false;
    std::fill(m_EdgeMap.m_pBits, m_EdgeMap.m_pBits + m_EdgeMap.m_nTotalPixel, uint16_t(0));

    for (int y = 1; y < H - 1; y++)
    {
        const uint16_t* pUp = original.GetBuffer(0, y - 1);
        const uint16_t* pMid = original.GetBuffer(0, y);
        const uint16_t* pDown = original.GetBuffer(0, y + 1);
        uint16_t* pEdge = m_EdgeMap.GetBuffer(0, y);
        uint8_t* pDir = &rgDirection[static_cast<size_t>(y) * W];
        CPixel16* pWork = m_WorkImage.GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            const int NW = pUp[x - 1], N = pUp[x], NE = pUp[x + 1];
            const int w = pMid[x - 1], E = pMid[x + 1];
            const int SW = pDown[x - 1], S = pDown[x], SE = pDown[x + 1];
            int nMax = std::abs((NW + N + NE) - (SW + S + SE));
            uint8_t nDir = DIR_ACROSS;
            const int b = std::abs((NW + w + SW) - (NE + E + SE));
            if (b > nMax)
                nMax = b, nDir = DIR_UPDOWN;
            const int c = std::abs((NW + w + N) - (E + SE + S));
            if (c > nMax)
                nMax = c, nDir = DIR_FALLING;
            const int d = std::abs((NE + N + E) - (SW + S + w));
            if (d > nMax)
                nMax = d, nDir = DIR_RISING;
            const uint16_t nStrength = static_cast<uint16_t>(std::min(nMax, LEVEL_MAX));
            pEdge[x] = nStrength;
            pWork[x].a = nStrength;
            pDir[x] = nDir;
        }
    }

    // Each interior pixel becomes the mean of itself and its two neighbours along its edge, leaving out a neighbour
    // whose own edge crosses this one.
    for (int y = 1; y < H - 1; y++)
    {
        CPixel16* pWork = m_WorkImage.GetBuffer(0, y);
        uint16_t* pOut = m_LumaChannel.GetBuffer(0, y);
        for (int x = 1; x < W - 1; x++)
        {
            const uint8_t nDir = rgDirection[static_cast<size_t>(y) * W + x];
            int dx = 0, dy = 0;
            uint8_t nCrossing = 0;
            switch (nDir)
            {
            case DIR_ACROSS: dx = 1, dy = 0, nCrossing = DIR_UPDOWN; break;
            case DIR_UPDOWN: dx = 0, dy = 1, nCrossing = DIR_ACROSS; break;
            case DIR_FALLING: dx = 1, dy = -1, nCrossing = DIR_RISING; break; // NE and SW
            default: dx = -1, dy = -1, nCrossing = DIR_FALLING; break;        // NW and SE
            }
            int nSum = original.Get(x, y), n = 1;
            for (const int s : {1, -1})
            {
                const int nx = x + s * dx, ny = y + s * dy;
                if (rgDirection[static_cast<size_t>(ny) * W + nx] == nCrossing)
                    continue;
                nSum += original.Get(nx, ny);
                n++;
            }
            const uint16_t nMean = static_cast<uint16_t>(nSum / n);
            pOut[x] = nMean;
            pWork[x].r = nMean;
        }
    }
    return true;
}

bool CNoiseReduction::PrepareSmallSrc()
{
    if (!m_bHalfSize)
        return true;
    return PrepareSmall2(&m_EdgeMap) && PrepareSmall2(&m_LumaChannel);
}

bool CNoiseReduction::PrepareSmall2(CChannel16* pChannel)
{
    const int w = static_cast<int>(pChannel->m_nWidth / 2), h = static_cast<int>(pChannel->m_nHeight / 2);
    if (w == 0 || h == 0)
    {
        pChannel->Free();
        return true;
    }
    CChannel16 small;
    if (!small.Create(w, h))
        return false;
    for (int y = 0; y < h; y++)
    {
        const uint16_t* p0 = pChannel->GetBuffer(0, 2 * y);
        const uint16_t* p1 = pChannel->GetBuffer(0, 2 * y + 1);
        uint16_t* pOut = small.GetBuffer(0, y);
        for (int x = 0; x < w; x++)
            pOut[x] = static_cast<uint16_t>((p0[2 * x] + p0[2 * x + 1] + p1[2 * x] + p1[2 * x + 1]) >> 2);
    }
    return pChannel->DuplicateFrom(&small);
}

void CNoiseReduction::GetSrcXY(int* x, int* y) const
{
    if (m_bHalfSize)
    {
        *x /= 2;
        *y /= 2;
    }
}

bool CNoiseReduction::SmartUVClean()
{
    return CleanColor(&m_WorkImage, &m_LumaChannel);
}

bool CNoiseReduction::RunBlockPass()
{
    const int W = static_cast<int>(m_WorkImage.m_nWidth), H = static_cast<int>(m_WorkImage.m_nHeight);
    const int c = PATCH - 2 * m_nMargin;
    // Blocks at x = 0, c, 2c, ... below W - 5, and the same down the picture.
    m_nBlocksX = W > PATCH ? (W - PATCH + c - 1) / c : 0;
    m_nBlockRows = H > PATCH ? (H - PATCH + c - 1) / c : 0;
    if (m_nBlocksX == 0 || m_nBlockRows == 0)
        return true;
    // A block reads its 5 x 5 patch and writes the inner c x c square; the block k steps away writes inside the
    // patch while k c < 5 - M.
    m_nWaveReach = (PATCH - m_nMargin + c - 1) / c - 1;
    m_rgBlocksDone.reset(new std::atomic<int>[m_nBlockRows]);
    for (int r = 0; r < m_nBlockRows; r++)
        m_rgBlocksDone[r].store(0, std::memory_order_relaxed);
    // Every block row is a task of its own: a wavefront row waits for the one above, so taller strips would run
    // their rows one after another; a row is worth a strip of its own on any picture this pass runs on.
    const bool bOk = RunRowStrips(m_nBlockRows, static_cast<uint64_t>(m_nBlockRows) * STRIP_OWN_PIXELS, 1);
    m_rgBlocksDone.reset();
    return bOk;
}

bool CNoiseReduction::ProcessRows(int nFrom, int nTo)
{
    if (InColorPass())
    {
        CleanColorRows(nFrom, nTo);
        return true;
    }
    // Block bx of row r may start once row r - 1 has finished its blocks up to bx + reach: then every block that
    // comes earlier in the single sweep and can touch the same pixels has finished (rows further up are further
    // ahead, as each row waited in the same way), and none that comes later has started (the rows below wait for
    // this one, and this row runs left to right). The release and acquire of the counters order the pixel writes.
    const int c = PATCH - 2 * m_nMargin;
    for (int r = nFrom; r < nTo; r++)
    {
        const int y = r * c;
        for (int bx = 0; bx < m_nBlocksX; bx++)
        {
            WaitForBlocks(r - 1, std::min(bx + m_nWaveReach + 1, m_nBlocksX));
            ProcessBlock(bx * c, y);
            m_rgBlocksDone[r].store(bx + 1, std::memory_order_release);
        }
        if (AssertAbort())
        {
            EndRowsUnprocessed(r + 1, nTo);
            return true;
        }
    }
    return true;
}

bool CNoiseReduction::PrepareTaskBlock(ALGORITHM_TASK* pTask, CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock)
{
    if (CNoiseColorPass::PrepareTaskBlock(pTask, pSrcBlock, pDstBlock))
        return true;
    // The strip will not run: the rows below must not wait for it.
    if (!InColorPass() && m_rgBlocksDone)
        EndRowsUnprocessed(pTask->nDstFrom, pTask->nDstTo);
    return false;
}

void CNoiseReduction::WaitForBlocks(int nRow, int nBlocks) const
{
    if (nRow < 0)
        return;
    const std::atomic<int>& done = m_rgBlocksDone[nRow];
    for (int nTry = 0; done.load(std::memory_order_acquire) < nBlocks; nTry++)
    {
        if (nTry < WAIT_YIELDS)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(WAIT_SLEEP);
    }
}

void CNoiseReduction::EndRowsUnprocessed(int nFrom, int nTo)
{
    for (int r = std::max(nFrom, 0); r < std::min(nTo, m_nBlockRows); r++)
    {
        WaitForBlocks(r - 1, m_nBlocksX);
        m_rgBlocksDone[r].store(m_nBlocksX, std::memory_order_release);
    }
}

void CNoiseReduction::ProcessBlock(int x, int y)
{
    const int M = m_nMargin, c = PATCH - 2 * M, R = m_nSearchRadius, K = m_nMatches;
    int sx = x, sy = y;
    GetSrcXY(&sx, &sy);
    const int cw = static_cast<int>(m_LumaChannel.m_nWidth), ch = static_cast<int>(m_LumaChannel.m_nHeight);

    // The reference patch as it stands now: its top rows and left columns were filtered by earlier blocks.
    int rgRefY[PATCH_PIXELS], rgRefEdge[PATCH_PIXELS];
    for (int j = 0; j < PATCH; j++)
    {
        const CPixel16* p = m_WorkImage.GetBuffer(x, y + j);
        for (int i = 0; i < PATCH; i++)
        {
            rgRefY[j * PATCH + i] = p[i].r;
            rgRefEdge[j * PATCH + i] = p[i].a;
        }
    }

    MATCH rgMatch[MATCHES_MAX];
    int n = 0;
    int nLimit = m_nMatchLimit;
    const int cxFirst = std::max(0, sx - R), cxEnd = std::min(sx + R, cw - PATCH);
    const int cyFirst = std::max(0, sy - R), cyEnd = std::min(sy + R, ch - PATCH);
    for (int cy = cyFirst; cy < cyEnd; cy++)
        for (int cx = cxFirst; cx < cxEnd; cx++)
        {
            if (std::abs(cx - sx) + std::abs(cy - sy) <= m_nMinDistance)
                continue;
            int nDiff = 0;
            for (int j = 0; j < PATCH; j++)
            {
                const uint16_t* pLuma = m_LumaChannel.GetBuffer(cx, cy + j);
                const uint16_t* pEdge = m_EdgeMap.GetBuffer(cx, cy + j);
                const int* pRefY = rgRefY + j * PATCH;
                const int* pRefEdge = rgRefEdge + j * PATCH;
                for (int i = 0; i < PATCH; i++)
                    nDiff += std::abs(pRefY[i] - pLuma[i]) + std::abs(pRefEdge[i] - pEdge[i]);
                if (nDiff > nLimit)
                    break;
            }
            if (nDiff >= nLimit)
                continue;
            // Sorted ascending, after equal differences; a full list drops its last entry.
            int nAt = n;
            while (nAt > 0 && rgMatch[nAt - 1].nDiff > nDiff)
                nAt--;
            if (n < K)
                n++;
            else if (nAt >= n)
                continue;
            for (int k = n - 1; k > nAt; k--)
                rgMatch[k] = rgMatch[k - 1];
            rgMatch[nAt] = MATCH{nDiff, cx, cy};
            if (n == K)
                nLimit = rgMatch[n - 1].nDiff;
        }
    if (n == 0)
        return;

    // Weights grow by one for every WEIGHT_STEP of difference below the worst plus the best; the pixel itself
    // weighs as much as the best match.
    int rgWeight[MATCHES_MAX];
    const int T = rgMatch[n - 1].nDiff + rgMatch[0].nDiff + 1;
    int64_t nWeightSum = 0;
    for (int p = 0; p < n; p++)
    {
        rgWeight[p] = (T - rgMatch[p].nDiff) / WEIGHT_STEP + 1;
        nWeightSum += rgWeight[p];
    }
    nWeightSum += rgWeight[0];

    const int S = m_nEdgeStrength;
    for (int j = 0; j < c; j++)
    {
        CPixel16* pOut = m_WorkImage.GetBuffer(x + M, y + M + j);
        for (int i = 0; i < c; i++)
        {
            const int Y = pOut[i].r;
            // Sums of up to 21 weights of up to 33 000 times 16-bit levels: 64 bits.
            int64_t nSum = static_cast<int64_t>(rgWeight[0]) * Y;
            for (int p = 0; p < n; p++)
                nSum += static_cast<int64_t>(rgWeight[p]) * m_LumaChannel.Get(rgMatch[p].cx + M + i, rgMatch[p].cy + M + j);
            const int nMean = static_cast<int>(nSum / nWeightSum);
            const int t = std::clamp(EDGE_SCALE - pOut[i].a / EDGE_STEP, 0, EDGE_SCALE);
            const int l = (S * (EDGE_SCALE - t) + FULL_SHARE * t) >> 8;
            pOut[i].r = ClampLevel(Y + (nMean - Y) * l / FULL_SHARE);
        }
    }
}
