// Exemplar-based inpainting. The hole's bounding box is cut into a grid of B x B blocks; the block with the most
// context (known pixels near the hole, and everything filled so far) in its window is filled first, from the known
// window within four block sizes whose context pixels differ least, searched on a shrunk copy first when blocks are
// large; the window is pasted with edges that fade over the border. Filled pixels become context, so the fill grows
// inwards from the hole's rim. Pixels whose mask value is 0 are never written.
#include "Src/Algorithm/Inpaint/ImageInpainting.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Src/Algorithm/Matting/PixelMask/ChannelOP.h"

namespace
{
// Mask values from this up mark pixels to fill; lower non-zero values only weight the paste.
constexpr uint8_t HOLE_THRESHOLD = 128;
constexpr uint8_t FULL = 255;
// Role codes in the alpha of a block window: a context pixel to compare, a pixel to fill, a pixel outside the
// picture (only windows of blocks 8 and 9 wide can reach one pixel past the edge).
constexpr uint16_t ROLE_COMPARE = 255;
constexpr uint16_t ROLE_FILL = 128;
constexpr uint16_t ROLE_OUTSIDE = 0;
constexpr uint16_t OPAQUE = 65535;
// The ring width is B / 5 within these bounds.
constexpr int BORDER_DIVISOR = 5;
constexpr int MIN_BORDER = 2;
constexpr int MAX_BORDER = 8;
// Feather radius of the hole that gives the context ring: about the ring width.
constexpr double RING_FEATHER_DIVISOR = 1.3;
// Feather radius of the mask with bFeather: a quarter of the ring width.
constexpr double MASK_FEATHER_DIVISOR = 4.0;
// Blocks of at least this side search on a copy shrunk by 2; above the second, by 3.
constexpr int COARSE_MIN_BLOCK = 12;
constexpr int COARSE3_ABOVE_BLOCK = 24;
// The search reaches this many block sides around the block.
constexpr int SEARCH_BLOCKS = 4;
// With bIgnoreBlank only blocks on the mask's soft edge are filled: where the mask feathered by this radius lies
// strictly between the two values.
constexpr double EDGE_FEATHER_RADIUS = 8.0;
constexpr uint8_t EDGE_LOW = 16;
constexpr uint8_t EDGE_HIGH = 250;
// Progress checkpoints of the run.
constexpr int PROGRESS_CHECKED = 1;
constexpr int PROGRESS_CHANNELS = 3;
constexpr int PROGRESS_COPIED = 4;
constexpr int PROGRESS_BLOCKED = 5;
constexpr int PROGRESS_EXTENDED = 10;
// DecideBestRadius: a mask is thicker than a radius when its feather still reaches this value somewhere; the radius
// doubles from the first up to the limit, then bisects.
constexpr uint8_t THICK_VALUE = 230;
constexpr int RADIUS_FIRST = 8;
constexpr int RADIUS_LIMIT = 64;

// Twice the limit without overflowing: what a comparison returns once its sum has passed the limit.
int OverLimit(int nLimit)
{
    return nLimit > INT_MAX / 2 ? INT_MAX : 2 * nLimit;
}

bool HasValueAtLeast(const CChannel8& ch, uint8_t nValue)
{
    const uint8_t* p = ch.m_pBits;
    const size_t n = static_cast<size_t>(ch.m_nWidth) * ch.m_nHeight;
    for (size_t i = 0; i < n; i++)
        if (p[i] >= nValue)
            return true;
    return false;
}

// rc cut to the picture W x H (width or height 0 when nothing is left).
CRectI ClipToPicture(const CRectI& rc, int W, int H)
{
    CRectI rcClipped = rc;
    CorrectRect(&rcClipped, 0, 0, W, H);
    rcClipped.width = std::max(0, rcClipped.width);
    rcClipped.height = std::max(0, rcClipped.height);
    return rcClipped;
}
} // namespace

bool CImageInpainting::IsOutside(int x, int y) const
{
    return x < m_nMargin || y < m_nMargin || x >= m_nWidth - m_nMargin || y >= m_nHeight - m_nMargin;
}

int CImageInpainting::GetPixelDif(CPixel16 p, CPixel16 q)
{
    return (std::abs(int(p.r) - int(q.r)) + std::abs(int(p.g) - int(q.g)) + std::abs(int(p.b) - int(q.b))) / 100;
}

bool CImageInpainting::DoAlgorithm()
{
    try
    {
        m_bDestinationWritten = false;
        if (m_pParam == nullptr || !CheckSource() || m_pDstImage == nullptr ||
            (m_pDstImage == m_pSrcImage && !m_bInPlace))
            return false;
        // A memory-only record without a size field: always taken whole.
        std::memcpy(static_cast<void*>(&m_param), m_pParam, sizeof(m_param));
        const CChannel8* pMask = m_param.pMask;
        if (pMask == nullptr || pMask->m_pBits == nullptr || m_param.nBlockSize < INPAINT_MIN_BLOCK_SIZE ||
            m_param.nBlockSize > INPAINT_MAX_BLOCK_SIZE)
            return false;
        m_nWidth = static_cast<int>(m_pSrcImage->m_nWidth);
        m_nHeight = static_cast<int>(m_pSrcImage->m_nHeight);
        m_bExtended = false;
        m_nScale = 1;

        GetBoundingBox();
        m_nBorder = m_param.nBlockSize / BORDER_DIVISOR;
        if (!NormalRangeValidCheck())
            return false;
        if (m_nCount == 0)
            return m_pDstImage->DuplicateFrom(m_pSrcImage);
        if (!BorderCheck())
            return RunExtended();

        SetProgress(PROGRESS_CHECKED);
        m_nBorder = std::clamp(m_nBorder, MIN_BORDER, MAX_BORDER);
        // The hole is what the caller marked: feathering softens the edge outwards, it never hands a marked pixel
        // back as picture to blend with.
        if (!m_Hole.DuplicateFrom(m_param.pMask))
            return false;
        if (m_param.bFeather)
        {
            CChannelOP op;
            CChannel8 feathered;
            if (!op.Feather(m_param.pMask, &feathered, m_nBorder / MASK_FEATHER_DIVISOR) ||
                !m_param.pMask->DuplicateFrom(&feathered))
                return false;
        }
        if (!InitChannel())
            return false;
        SetProgress(PROGRESS_CHANNELS);
        if (m_pDstImage != m_pSrcImage && !m_pDstImage->DuplicateFrom(m_pSrcImage))
            return false;
        m_bDestinationWritten = true;
        SetProgress(PROGRESS_COPIED);
        if (!CreateCoarse() || !Blocking())
            return false;
        SetProgress(PROGRESS_BLOCKED);

        II_BLOCK* pBlock = ScanBlocks(true);
        if (m_param.bIgnoreBlank && !PeekOutBoundaryBlocks())
            return false;
        const int64_t nBlocks = static_cast<int64_t>(m_rgBlocks.size());
        int64_t nHandled = 0;
        while (pBlock != nullptr)
        {
            if (!ProcessBlock(pBlock))
            {
                if (!m_param.bIgnoreBlank)
                    return false;
                pBlock->bSkip = true;
            }
            pBlock->bDone = true;
            ++nHandled;
            const int nPercent = PROGRESS_BLOCKED + static_cast<int>((100 - PROGRESS_BLOCKED) * nHandled / nBlocks);
            if (ReportAndCheckAbort(nPercent))
                return true; // what is filled so far stays
            pBlock = ScanBlocks(false);
            if (pBlock == nullptr)
                pBlock = ScanBlocks(true);
        }
        if (m_param.bIgnoreBlank)
            FillIgnoreBlank();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void CImageInpainting::GetBoundingBox()
{
    const CChannel8* pMask = m_param.pMask;
    const int W = static_cast<int>(pMask->m_nWidth), H = static_cast<int>(pMask->m_nHeight);
    int l = W, t = H, r = 0, b = 0;
    int64_t n = 0;
    for (int y = 0; y < H; y++)
    {
        const uint8_t* p = pMask->GetBuffer(0, y);
        int nFirst = -1, nLast = -1;
        for (int x = 0; x < W; x++)
            if (p[x] != 0)
            {
                if (nFirst < 0)
                    nFirst = x;
                nLast = x;
                ++n;
            }
        if (nFirst < 0)
            continue;
        l = std::min(l, nFirst);
        r = std::max(r, nLast + 1);
        t = std::min(t, y);
        b = y + 1;
    }
    m_nCount = n;
    m_rcBound = n == 0 ? CRectI() : CRectI(l, t, r - l, b - t);
}

bool CImageInpainting::NormalRangeValidCheck() const
{
    const CChannel8* pMask = m_param.pMask;
    if (static_cast<int>(pMask->m_nWidth) != m_nWidth || static_cast<int>(pMask->m_nHeight) != m_nHeight)
        return false;
    // At most a third of the picture, in 64 bits: large pictures overflow int.
    return m_param.bIgnoreBlank || static_cast<int64_t>(m_nWidth) * m_nHeight >= 3 * m_nCount;
}

bool CImageInpainting::BorderCheck() const
{
    // The border before it is clamped: the margin a block window needs around the box.
    const int m = m_nBorder + m_param.nBlockSize / 2;
    return m_rcBound.x >= m && m_rcBound.Right() <= m_nWidth - m && m_rcBound.y >= m &&
           m_rcBound.Bottom() <= m_nHeight - m;
}

bool CImageInpainting::ExtendCavas(int nMargin, CHalvicImage16* pImage, CChannel8* pMask) const
{
    const int64_t nW = static_cast<int64_t>(m_nWidth) + 2 * nMargin;
    const int64_t nH = static_cast<int64_t>(m_nHeight) + 2 * nMargin;
    if (nW > INT_MAX || nH > INT_MAX || !pImage->Create(static_cast<uint32_t>(nW), static_cast<uint32_t>(nH)) ||
        !pMask->Create(static_cast<uint32_t>(nW), static_cast<uint32_t>(nH)))
        return false;
    std::fill(pImage->m_pBits, pImage->m_pBits + pImage->m_nTotalPixel, CPixel16(0, 0, 0, OPAQUE));
    std::memset(pMask->m_pBits, 0, static_cast<size_t>(nW) * nH);
    for (int y = 0; y < m_nHeight; y++)
    {
        std::memcpy(pImage->GetBuffer(nMargin, nMargin + y), m_pSrcImage->GetBuffer(0, y),
                    sizeof(CPixel16) * m_nWidth);
        std::memcpy(pMask->GetBuffer(nMargin, nMargin + y), m_param.pMask->GetBuffer(0, y), m_nWidth);
    }
    return true;
}

bool CImageInpainting::RunExtended()
{
    const int B = m_param.nBlockSize;
    CHalvicImage16 imgExtended;
    CChannel8 maskExtended;
    if (!ExtendCavas(B, &imgExtended, &maskExtended))
        return false;
    SetProgress(PROGRESS_EXTENDED);

    CImageInpainting nested;
    INPAINT_PARAM record = m_param;
    record.pMask = &maskExtended;
    // The extended canvas is this run's own copy: the nested run fills it in place rather than copying 8 bytes a
    // pixel of the whole canvas once more.
    nested.m_pSrcImage = &imgExtended;
    nested.m_pDstImage = &imgExtended;
    nested.m_bInPlace = true;
    nested.m_pParam = &record;
    nested.m_nMargin = B;
    nested.SetProgressInfo(this, PROGRESS_EXTENDED, 100);
    const bool bOk = nested.DoAlgorithm();
    m_bExtended = true;
    m_nBorder = nested.m_nBorder;
    m_nScale = nested.m_nScale;

    // The nested run fills the canvas only once its checks have passed; before that, nothing changes here.
    if (!nested.m_bDestinationWritten)
        return false;
    // The result, filled or partly filled, is cut back to the picture: the caller's image keeps its size even
    // when the run failed part-way.
    if (!m_pDstImage->Create(m_nWidth, m_nHeight))
        return false;
    for (int y = 0; y < m_nHeight; y++)
        std::memcpy(m_pDstImage->GetBuffer(0, y), imgExtended.GetBuffer(B, B + y), sizeof(CPixel16) * m_nWidth);
    // A feathered mask goes back to the caller as in the plain path.
    if (m_param.bFeather)
        for (int y = 0; y < m_nHeight; y++)
            std::memcpy(m_param.pMask->GetBuffer(0, y), maskExtended.GetBuffer(B, B + y), m_nWidth);
    return bOk;
}

bool CImageInpainting::InitChannel()
{
    if (!m_Known.Create(m_nWidth, m_nHeight))
        return false;
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    uint8_t* pKnown = m_Known.m_pBits;
    uint8_t* pHole = m_Hole.m_pBits;
    for (size_t i = 0; i < n; i++)
    {
        const bool bHole = pHole[i] >= HOLE_THRESHOLD;
        pKnown[i] = bHole ? 0 : FULL;
        pHole[i] = bHole ? FULL : 0;
    }
    CChannelOP op;
    if (!op.Feather(&m_Hole, &m_Ring, m_nBorder / RING_FEATHER_DIVISOR))
        return false;
    uint8_t* pRing = m_Ring.m_pBits;
    for (size_t i = 0; i < n; i++)
        pRing[i] = (pHole[i] == 0 && pRing[i] > 0) ? FULL : 0;
    // The black margin of an extended canvas is no context: a block beside it waits until picture around it is
    // filled, instead of going first and finding no window of picture to copy.
    if (m_nMargin > 0)
        for (int y = 0; y < m_nHeight; y++)
        {
            uint8_t* pRow = m_Ring.GetBuffer(0, y);
            for (int x = 0; x < m_nWidth; x++)
                if (IsOutside(x, y))
                    pRow[x] = 0;
        }
    return true;
}

bool CImageInpainting::CreateCoarse()
{
    const int B = m_param.nBlockSize;
    m_nScale = B < COARSE_MIN_BLOCK ? 1 : (B > COARSE3_ABOVE_BLOCK ? 3 : 2);
    if (m_nScale == 1)
        return true;
    if (!m_bmpCoarse.Create(m_nWidth / m_nScale, m_nHeight / m_nScale))
        return false;
    UpdateCoraseBitmap(CRectI(0, 0, m_nWidth, m_nHeight));
    return true;
}

void CImageInpainting::UpdateCoraseBitmap(const CRectI& rc)
{
    const int s = m_nScale;
    const int nCoarseW = static_cast<int>(m_bmpCoarse.m_nWidth), nCoarseH = static_cast<int>(m_bmpCoarse.m_nHeight);
    const int x0 = std::max(0, rc.x / s - 1), x1 = std::min(nCoarseW, rc.Right() / s + 2);
    const int y0 = std::max(0, rc.y / s - 1), y1 = std::min(nCoarseH, rc.Bottom() / s + 2);
    const uint32_t nArea = static_cast<uint32_t>(s * s);
    for (int j = y0; j < y1; j++)
    {
        CPixel16* pOut = m_bmpCoarse.GetBuffer(0, j);
        for (int i = x0; i < x1; i++)
        {
            uint32_t b = 0, g = 0, r = 0, a = 0;
            for (int dy = 0; dy < s; dy++)
            {
                const CPixel16* p = m_pDstImage->GetBuffer(i * s, j * s + dy);
                const uint8_t* pKnown = m_Known.GetBuffer(i * s, j * s + dy);
                for (int dx = 0; dx < s; dx++)
                {
                    // A pixel still to fill counts as black: what the hole held must not steer the search.
                    if (pKnown[dx] == 0)
                        continue;
                    b += p[dx].b;
                    g += p[dx].g;
                    r += p[dx].r;
                    a += p[dx].a;
                }
            }
            pOut[i] = CPixel16(static_cast<uint16_t>(r / nArea), static_cast<uint16_t>(g / nArea),
                               static_cast<uint16_t>(b / nArea), static_cast<uint16_t>(a / nArea));
        }
    }
}

bool CImageInpainting::Blocking()
{
    const int B = m_param.nBlockSize;
    const int bw = m_rcBound.width, bh = m_rcBound.height;
    m_nBlockCols = (bw + B - 1) / B;
    m_nBlockRows = (bh + B - 1) / B;
    const int nLeft = m_rcBound.x - (m_nBlockCols * B - bw) / 2;
    const int nTop = m_rcBound.y - (m_nBlockRows * B - bh) / 2;
    m_rgBlocks.clear();
    m_rgBlocks.reserve(static_cast<size_t>(m_nBlockCols) * m_nBlockRows);
    for (int row = 0; row < m_nBlockRows; row++)
        for (int col = 0; col < m_nBlockCols; col++)
        {
            II_BLOCK block;
            block.rc = CRectI(nLeft + col * B, nTop + row * B, B, B);
            m_rgBlocks.push_back(block);
        }

    m_nSide = B + 2 * m_nBorder;
    const int S = m_nSide;
    if (!m_bmpBlock.Create(S, S) || !m_BlendMask.Create(S, S))
        return false;
    // Solid over the block and one pixel beyond it, fading to 0 over the border.
    std::vector<int> rgWeight(S);
    for (int k = 0; k < S; k++)
        rgWeight[k] = k < m_nBorder ? k * FULL / m_nBorder : (k > m_nBorder + B ? (S - k) * FULL / m_nBorder : FULL);
    for (int j = 0; j < S; j++)
        for (int i = 0; i < S; i++)
            m_BlendMask.Set(i, j, static_cast<uint8_t>(rgWeight[j] * rgWeight[i] / FULL));
    m_rgPatch.resize(static_cast<size_t>(S) * S);
    return true;
}

CRectI CImageInpainting::BlockWindow(const II_BLOCK* pBlock) const
{
    return CRectI(pBlock->rc.x - m_nBorder, pBlock->rc.y - m_nBorder, m_nSide, m_nSide);
}

II_BLOCK* CImageInpainting::ScanBlocks(bool bRecount)
{
    II_BLOCK* pBest = nullptr;
    int nBest = 0;
    for (II_BLOCK& block : m_rgBlocks)
    {
        if (block.bDone)
            continue;
        int n = block.nPriority;
        if (bRecount)
        {
            const CRectI rc = ClipToPicture(BlockWindow(&block), m_nWidth, m_nHeight);
            n = 0;
            bool bAllKnown = true;
            for (int y = rc.y; y < rc.Bottom(); y++)
            {
                const uint8_t* pRing = m_Ring.GetBuffer(rc.x, y);
                const uint8_t* pKnown = m_Known.GetBuffer(rc.x, y);
                uint8_t nAllKnown = FULL;
                for (int x = 0; x < rc.width; x++)
                {
                    n += pRing[x] != 0;
                    nAllKnown &= pKnown[x];
                }
                bAllKnown = bAllKnown && nAllKnown == FULL;
            }
            block.nPriority = n;
            if (bAllKnown)
            {
                block.bDone = true; // nothing to fill
                block.nPriority = 0;
                continue;
            }
        }
        if (n > nBest && !block.bSkip)
        {
            nBest = n;
            pBest = &block;
        }
    }
    return pBest;
}

bool CImageInpainting::PeekOutBoundaryBlocks()
{
    CChannelOP op;
    CChannel8 work;
    if (!op.Feather(m_param.pMask, &work, EDGE_FEATHER_RADIUS))
        return false;
    for (II_BLOCK& block : m_rgBlocks)
    {
        if (block.bDone || block.bSkip)
            continue;
        const CRectI rc = ClipToPicture(block.rc, m_nWidth, m_nHeight);
        bool bOnEdge = false;
        for (int y = rc.y; y < rc.Bottom() && !bOnEdge; y++)
        {
            const uint8_t* p = work.GetBuffer(rc.x, y);
            for (int x = 0; x < rc.width; x++)
                if (p[x] > EDGE_LOW && p[x] < EDGE_HIGH)
                {
                    bOnEdge = true;
                    break;
                }
        }
        block.bSkip = !bOnEdge;
    }
    return true;
}

void CImageInpainting::FillIgnoreBlank()
{
    for (int y = m_rcBound.y; y < m_rcBound.Bottom(); y++)
    {
        const uint8_t* pKnown = m_Known.GetBuffer(0, y);
        CPixel16* pDst = m_pDstImage->GetBuffer(0, y);
        for (int x = m_rcBound.x; x < m_rcBound.Right(); x++)
            if (pKnown[x] == 0)
                pDst[x] = CPixel16(0, 0, 0, OPAQUE);
    }
}

void CImageInpainting::COMPARE_SET::Clear()
{
    rgOffset.clear();
    rgX.clear();
    rgY.clear();
    rgR.clear();
    rgG.clear();
    rgB.clear();
}

void CImageInpainting::CollectCompared(const CHalvicImage16& bmpBlock, int nStride, COMPARE_SET& set)
{
    set.Clear();
    const int nW = static_cast<int>(bmpBlock.m_nWidth), nH = static_cast<int>(bmpBlock.m_nHeight);
    for (int j = 0; j < nH; j++)
    {
        const CPixel16* p = bmpBlock.GetBuffer(0, j);
        for (int i = 0; i < nW; i++)
            if (p[i].a == ROLE_COMPARE)
            {
                set.rgOffset.push_back(j * nStride + i);
                set.rgX.push_back(i);
                set.rgY.push_back(j);
                set.rgR.push_back(p[i].r);
                set.rgG.push_back(p[i].g);
                set.rgB.push_back(p[i].b);
            }
    }
}

bool CImageInpainting::PrepareBlock(const II_BLOCK* pBlock)
{
    const CRectI rcWindow = BlockWindow(pBlock);
    const int S = m_nSide;
    for (int j = 0; j < S; j++)
    {
        const int ty = rcWindow.y + j;
        CPixel16* pOut = m_bmpBlock.GetBuffer(0, j);
        for (int i = 0; i < S; i++)
        {
            const int tx = rcWindow.x + i;
            if (IsOutside(tx, ty))
            {
                pOut[i] = CPixel16(0, 0, 0, ROLE_OUTSIDE);
                continue;
            }
            CPixel16 px = *m_pDstImage->GetBuffer(tx, ty);
            if (m_Ring.Get(tx, ty) != 0)
                px.a = ROLE_COMPARE;
            else if (m_Known.Get(tx, ty) == 0)
                px = CPixel16(0, 0, 0, ROLE_FILL); // what the hole held takes no part, not even in the shrunk copy
            pOut[i] = px;
        }
    }
    CollectCompared(m_bmpBlock, m_nWidth, m_compare);
    if (m_nScale > 1)
    {
        const int nCoarseSide = S / m_nScale;
        if (!m_resizer.FastBilinearResize(&m_bmpBlock, &m_bmpBlockCoarse, nCoarseSide, nCoarseSide))
            return false;
        CollectCompared(m_bmpBlockCoarse, static_cast<int>(m_bmpCoarse.m_nWidth), m_compareCoarse);
    }
    return true;
}

bool CImageInpainting::BuildUnknownTable(const CRectI& rc)
{
    m_rcUnknownTable = ClipToPicture(rc, m_nWidth, m_nHeight);
    const int w = m_rcUnknownTable.width, h = m_rcUnknownTable.height;
    m_rgUnknownTable.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; y++)
    {
        const uint8_t* pKnown = m_Known.GetBuffer(m_rcUnknownTable.x, m_rcUnknownTable.y + y);
        const int32_t* pAbove = &m_rgUnknownTable[static_cast<size_t>(y) * (w + 1)];
        int32_t* pRow = &m_rgUnknownTable[static_cast<size_t>(y + 1) * (w + 1)];
        int32_t nRun = 0;
        const int ty = m_rcUnknownTable.y + y;
        for (int x = 0; x < w; x++)
        {
            nRun += pKnown[x] == 0 || IsOutside(m_rcUnknownTable.x + x, ty);
            pRow[x + 1] = pAbove[x + 1] + nRun;
        }
    }
    return true;
}

bool CImageInpainting::IsWindowKnown(int x, int y) const
{
    const int S = m_nSide;
    const CRectI& rcT = m_rcUnknownTable;
    if (x >= rcT.x && y >= rcT.y && x + S <= rcT.Right() && y + S <= rcT.Bottom())
    {
        const size_t nStride = static_cast<size_t>(rcT.width) + 1;
        const size_t l = x - rcT.x, t = y - rcT.y;
        const int32_t* pTop = &m_rgUnknownTable[t * nStride];
        const int32_t* pBottom = &m_rgUnknownTable[(t + S) * nStride];
        return pBottom[l + S] - pBottom[l] - pTop[l + S] + pTop[l] == 0;
    }
    if (x < 0 || y < 0 || x + S > m_nWidth || y + S > m_nHeight)
        return false;
    for (int j = 0; j < S; j++)
    {
        const uint8_t* pKnown = m_Known.GetBuffer(x, y + j);
        for (int i = 0; i < S; i++)
            if (pKnown[i] == 0 || IsOutside(x + i, y + j))
                return false;
    }
    return true;
}

int CImageInpainting::SumDifference(const COMPARE_SET& set, const CPixel16* pBase, int nStep, int nLimit)
{
    int64_t nSum = 1;
    const size_t n = set.rgOffset.size();
    for (size_t k = 0; k < n; k++)
    {
        if (nStep > 1 && (set.rgX[k] % nStep != 0 || set.rgY[k] % nStep != 0))
            continue;
        const CPixel16 p = pBase[set.rgOffset[k]];
        nSum += (std::abs(set.rgR[k] - int(p.r)) + std::abs(set.rgG[k] - int(p.g)) + std::abs(set.rgB[k] - int(p.b))) /
                100;
        if (nSum > nLimit)
            return OverLimit(nLimit);
    }
    return static_cast<int>(nSum);
}

int CImageInpainting::ComparePosition(int x, int y, int nStep, int nLimit) const
{
    if (!IsWindowKnown(x, y))
        return 0;
    return SumDifference(m_compare, m_pDstImage->GetBuffer(x, y), std::max(1, nStep), nLimit);
}

int CImageInpainting::ComparePositionInCoarse(int x, int y, int nLimit) const
{
    if (!IsWindowKnown(x, y))
        return 0;
    const int cx = x / m_nScale, cy = y / m_nScale;
    const int nSide = static_cast<int>(m_bmpBlockCoarse.m_nWidth);
    if (cx + nSide > static_cast<int>(m_bmpCoarse.m_nWidth) || cy + nSide > static_cast<int>(m_bmpCoarse.m_nHeight))
        return 0;
    return SumDifference(m_compareCoarse, m_bmpCoarse.GetBuffer(cx, cy), 1, nLimit);
}

bool CImageInpainting::ProcessBlock(II_BLOCK* pBlock)
{
    if (!PrepareBlock(pBlock))
        return false;
    const int B = m_param.nBlockSize, S = m_nSide, s = m_nScale;
    CRectI rcArea = pBlock->rc;
    DeflateRect(&rcArea, -SEARCH_BLOCKS * B, -SEARCH_BLOCKS * B, -SEARCH_BLOCKS * B, -SEARCH_BLOCKS * B);
    rcArea = ClipToPicture(rcArea, m_nWidth, m_nHeight);
    // The refinement looks up to s pixels beyond the coarse candidates.
    CRectI rcTable = rcArea;
    DeflateRect(&rcTable, -s, -s, -s, -s);
    BuildUnknownTable(rcTable);

    int nBest = INT_MAX;
    int bx = -1, by = -1;
    for (int y = rcArea.y; y < rcArea.Bottom() - S; y += s)
        for (int x = rcArea.x; x < rcArea.Right() - S; x += s)
        {
            const int d = s == 1 ? ComparePosition(x, y, 1, nBest) : ComparePositionInCoarse(x, y, nBest);
            if (d > 0 && d < nBest)
            {
                nBest = d;
                bx = x;
                by = y;
            }
        }
    if (bx < 0)
        return false;
    if (s > 1)
    {
        nBest = INT_MAX;
        int rx = bx, ry = by;
        const int x1 = std::min(bx + s + 1, m_nWidth - S), y1 = std::min(by + s + 1, m_nHeight - S);
        for (int y = std::max(0, by - s); y < y1; y++)
            for (int x = std::max(0, bx - s); x < x1; x++)
            {
                const int d = ComparePosition(x, y, 1, nBest);
                if (d > 0 && d < nBest)
                {
                    nBest = d;
                    rx = x;
                    ry = y;
                }
            }
        bx = rx;
        by = ry;
    }
    PasteBlock(bx, by, pBlock);
    return true;
}

void CImageInpainting::PasteBlock(int x, int y, const II_BLOCK* pBlock)
{
    const int S = m_nSide;
    // The source window is taken whole first: it may overlap the pixels being written.
    for (int j = 0; j < S; j++)
        std::memcpy(&m_rgPatch[static_cast<size_t>(j) * S], m_pDstImage->GetBuffer(x, y + j), sizeof(CPixel16) * S);
    const CRectI rcWindow = BlockWindow(pBlock);
    const CRectI rcTarget = ClipToPicture(rcWindow, m_nWidth, m_nHeight);
    const CChannel8* pMask = m_param.pMask;
    for (int ty = rcTarget.y; ty < rcTarget.Bottom(); ty++)
    {
        const int j = ty - rcWindow.y;
        const uint8_t* pMaskRow = pMask->GetBuffer(0, ty);
        const uint8_t* pBlend = m_BlendMask.GetBuffer(0, j);
        const CPixel16* pSource = &m_rgPatch[static_cast<size_t>(j) * S];
        CPixel16* pTarget = m_pDstImage->GetBuffer(0, ty);
        uint8_t* pKnown = m_Known.GetBuffer(0, ty);
        uint8_t* pRing = m_Ring.GetBuffer(0, ty);
        for (int tx = rcTarget.x; tx < rcTarget.Right(); tx++)
        {
            const int i = tx - rcWindow.x;
            // The fading edge blends the paste into picture that is there already. A pixel still to fill holds
            // only what is being removed: blending that in would make it known context and copy it on, so it is
            // left for its own block, whose square replaces it outright whatever its mask value.
            const bool bUnfilled = pKnown[tx] == 0;
            if (bUnfilled && pBlend[i] < FULL)
                continue;
            const uint32_t w = bUnfilled ? FULL : uint32_t(pMaskRow[tx]) * pBlend[i] / FULL;
            if (w == 0)
                continue;
            CPixel16& t = pTarget[tx];
            const CPixel16& src = pSource[i];
            t.r = static_cast<uint16_t>((w * src.r + (FULL - w) * t.r) / FULL);
            t.g = static_cast<uint16_t>((w * src.g + (FULL - w) * t.g) / FULL);
            t.b = static_cast<uint16_t>((w * src.b + (FULL - w) * t.b) / FULL);
            pKnown[tx] = FULL;
            pRing[tx] = FULL;
        }
    }
    // The coarse copy follows the whole pasted window, whose fading edge reaches past the block.
    if (m_nScale > 1)
        UpdateCoraseBitmap(rcTarget);
}

int CImageInpainting::DecideBestRadius(const CChannel8* pMask)
{
    if (pMask == nullptr || pMask->m_pBits == nullptr)
        return RADIUS_FIRST;
    CChannel8 binary, feathered;
    if (!binary.DuplicateFrom(pMask))
        return RADIUS_FIRST;
    const size_t n = static_cast<size_t>(binary.m_nWidth) * binary.m_nHeight;
    for (size_t i = 0; i < n; i++)
        binary.m_pBits[i] = binary.m_pBits[i] >= HOLE_THRESHOLD ? FULL : 0;
    CChannelOP op;
    // True when the mask is still thicker than radius r; a failed feather ends the search.
    bool bFailed = false;
    auto isThicker = [&](int r) {
        if (!op.Feather(&binary, &feathered, r))
        {
            bFailed = true;
            return false;
        }
        return HasValueAtLeast(feathered, THICK_VALUE);
    };
    int r = RADIUS_FIRST;
    bool bThicker = isThicker(r);
    while (bThicker && r < RADIUS_LIMIT)
    {
        r *= 2;
        bThicker = isThicker(r);
        if (bFailed)
            return r;
    }
    if (r == RADIUS_FIRST)
        return r;
    int lo = r / 2, hi = r;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        const bool bMidThicker = isThicker(mid);
        if (bFailed)
            return mid;
        if (bMidThicker)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}
