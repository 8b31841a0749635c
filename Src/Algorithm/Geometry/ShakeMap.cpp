// The shake map's run: input checks, the coarse-to-fine build of the block grid, and the working copies the block
// search reads. The search itself is in ShakeMapSearch.cpp, the fit and the sampling in ShakeMapFit.cpp.
#include "Src/Algorithm/Geometry/ShakeMap.h"

#include <algorithm>
#include <exception>

#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/StripRunner.h"

namespace
{
// The correlation a block's best match must exceed.
constexpr double MATCH_THRESHOLD = 0.8;
// Block side on the level that has no coarse level below it; each full-size block covers the same part of the
// picture as the coarse block of the same column and row.
constexpr int COARSE_BLOCK = 8;
// Unguided search radius in per cent of the long side, and its least value.
constexpr int UNGUIDED_RADIUS_PERCENT = 8;
constexpr int UNGUIDED_RADIUS_MIN = 2;
// Largest sampling step of a guided search, and the block side that earns one more step.
constexpr int GUIDED_STEP_MAX = 3;
constexpr int GUIDED_STEP_BLOCK = 20;
constexpr int PROGRESS_COARSE_DONE = 50;
constexpr int PROGRESS_BLOCKS_DONE = 90;
constexpr int PROGRESS_DONE = 100;

bool HasPixels(const CHalvicImage8* p) { return p != nullptr && p->m_pBits != nullptr; }

// The photo shrunk by the whole factor s with box means of s x s pixels: (width / s) x (height / s), each pixel the
// mean of exactly the block it covers.
bool ShrinkByFactor(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int s)
{
    const int w = static_cast<int>(pSrc->m_nWidth) / s;
    const int h = static_cast<int>(pSrc->m_nHeight) / s;
    return FastSubSampleResize(pSrc, pDst, w, h, s, CRectI(0, 0, w * s, h * s));
}
} // namespace

CShakeMap::CShakeMap() = default;

CShakeMap::~CShakeMap() = default;

CShakeMap::SEARCH_PLAN CShakeMap::PlanSearch(int nLongSide, bool bTripod)
{
    SEARCH_PLAN plan;
    // The smallest whole factor s with nLongSide / s <= SHAKE_MAP_COARSE_SIDE (integer division).
    while (nLongSide / plan.nScale > SHAKE_MAP_COARSE_SIDE)
        plan.nScale++;
    plan.nBlock = COARSE_BLOCK * plan.nScale;
    plan.nRadius = bTripod ? 1 : std::max(UNGUIDED_RADIUS_MIN, nLongSide * UNGUIDED_RADIUS_PERCENT / 100);
    plan.nGuidedRadius = plan.nScale / 2 + 1;
    plan.nGuidedStep = std::min(GUIDED_STEP_MAX, std::max(1, plan.nBlock / GUIDED_STEP_BLOCK));
    return plan;
}

bool CShakeMap::DoAlgorithm()
{
    if (m_pParam == nullptr)
        return false;
    // A memory-only record without a size field: always taken whole.
    m_Param = *static_cast<const SHAKE_MAP_PARAM*>(m_pParam);
    CHalvicImage8* pRef = m_Param.pRef;
    CHalvicImage8* pImage = m_Param.pImage;
    if (!HasPixels(pRef) || !HasPixels(pImage) || pRef->m_nWidth < uint32_t(SHAKE_MAP_MIN_SIDE) ||
        pRef->m_nHeight < uint32_t(SHAKE_MAP_MIN_SIDE) || pRef->m_nWidth > uint32_t(SHAKE_MAP_MAX_WIDTH) ||
        pImage->m_nWidth != pRef->m_nWidth || pImage->m_nHeight != pRef->m_nHeight)
        return false;

    const SHAKE_MAP kept = m_map.m_Result;
    bool bOk = false;
    try
    {
        bOk = BuildMarchMap(pRef, pImage, true);
    }
    catch (const std::exception&)
    {
        bOk = false;
    }
    if (bOk)
    {
        SetProgress(PROGRESS_DONE);
        return true;
    }
    // An aborted run is no alignment, not even on a tripod.
    if (m_Param.bTripod && !AssertAbort())
    {
        m_map.m_Result = kept;
        return true;
    }
    return false;
}

bool CShakeMap::BuildMarchMap(CHalvicImage8* pRef, CHalvicImage8* pImage, bool bTop)
{
    if (!HasPixels(pRef) || !HasPixels(pImage) || pImage->m_nWidth != pRef->m_nWidth ||
        pImage->m_nHeight != pRef->m_nHeight)
        return false;
    m_pImage = pImage;
    const int nLongSide = static_cast<int>(pRef->GetLongSide());
    if (m_nRefLongSide == 0)
        m_nRefLongSide = nLongSide;

    // The coarse level: both photos shrunk by s to a long side of at most SHAKE_MAP_COARSE_SIDE, aligned by an
    // unguided search; its matches then guide a narrow search here.
    const SEARCH_PLAN plan = PlanSearch(nLongSide, m_Param.bTripod != 0);
    const int s = plan.nScale;
    CShakeMap coarse;
    if (s > 1)
    {
        CHalvicImage8 smallRef, smallImage;
        if (!ShrinkByFactor(pRef, &smallRef, s) || !ShrinkByFactor(pImage, &smallImage, s))
            return false;
        coarse.m_Param = m_Param;
        if (!coarse.BuildMarchMap(&smallRef, &smallImage, false))
            return false;
    }

    SHAKE_MAP start;
    if (s > 1)
    {
        start = coarse.m_map.m_Result;
        start.c *= s;
        start.f *= s;
    }
    if (bTop)
        SetProgress(PROGRESS_COARSE_DONE);

    if (!PrepareChannel(pRef, pImage, plan.nBlock) ||
        !m_map.Create(static_cast<int>(pRef->m_nWidth), static_cast<int>(pRef->m_nHeight), plan.nBlock))
        return false;
    if (s > 1 ? !MatchBlocks(&coarse, s, plan.nGuidedRadius, plan.nGuidedStep)
              : !MatchBlocks(nullptr, 1, plan.nRadius, 1))
        return false;

    m_rgNodes.clear();
    for (int row = 0; row < m_map.m_nRows; row++)
        for (int col = 0; col < m_map.m_nCols; col++)
        {
            const CShakeMapData::MAP_RECT* pRect = m_map.GetRect(col, row);
            if (pRect->nState != CShakeMapData::STATE_MATCHED)
                continue;
            MAP_NODE node;
            node.nCol = col;
            node.nRow = row;
            node.rect = pRect->rect;
            node.dx = pRect->dx + m_rgSubX[size_t(row) * m_map.m_nCols + col];
            node.dy = pRect->dy + m_rgSubY[size_t(row) * m_map.m_nCols + col];
            node.dScore = pRect->dScore;
            m_rgNodes.push_back(node);
        }
    if (bTop)
        SetProgress(PROGRESS_BLOCKS_DONE);
    if (m_rgNodes.empty())
        return false;
    m_nFitCount = static_cast<int>(m_rgNodes.size());

    if (s == 1)
    {
        if (!CaculateMatrix(m_map.m_nCols, m_map.m_nRows))
            return false;
    }
    else
        m_map.m_Result = start;
    // Each refit uses the better half of the blocks, judged against the map before it.
    for (int nPass = 0; nPass < 2; nPass++)
    {
        SelectNodeByMap(static_cast<int>(m_rgNodes.size()) / 2);
        if (!CaculateMatrix(m_map.m_nCols, m_map.m_nRows))
            return false;
    }
    m_map.m_Result.bValid = 1;
    return true;
}

bool CShakeMap::MatchBlocks(const CShakeMap* pCoarse, int nScale, int nRadius, int nStep)
{
    if (pCoarse == nullptr)
        BuildWindowSums();
    const int nBlock = m_map.m_nBlockSize;
    m_rgSubX.assign(size_t(m_map.m_nCols) * m_map.m_nRows, 0.0);
    m_rgSubY.assign(m_rgSubX.size(), 0.0);
    // A match is found to the whole pixel; its fraction comes from the block's brightness pattern, so that the
    // whole-pixel steps of many blocks do not add up to a bias of the fitted slopes.
    auto refine = [&](int col, int row, const CShakeMapData::MAP_RECT* pRect) {
        if (pRect->nState == CShakeMapData::STATE_MATCHED)
        {
            const size_t i = size_t(row) * m_map.m_nCols + col;
            RefineMatch(*pRect, m_rgSubX[i], m_rgSubY[i]);
        }
    };
    // Blocks are independent and each writes only its own cell, so rows of blocks run as strips with the result
    // of one pass.
    const bool bRan = RunStrips(m_map.m_nRows, [&](int row) {
        for (int col = 0; col < m_map.m_nCols; col++)
        {
            CShakeMapData::MAP_RECT* pRect = m_map.GetRect(col, row);
            pRect->rect = CRectI(col * nBlock, row * nBlock, nBlock, nBlock);
            pRect->nState = CShakeMapData::STATE_UNMATCHED;
            pRect->dx = pRect->dy = pRect->dLum = pRect->dScore = 0;
            if (pCoarse == nullptr)
            {
                MarchBlock(pRect, nullptr, nRadius, MATCH_THRESHOLD, 1);
                refine(col, row, pRect);
                continue;
            }
            if (col >= pCoarse->m_map.m_nCols || row >= pCoarse->m_map.m_nRows)
                continue;
            const CShakeMapData::MAP_RECT* pCoarseRect = pCoarse->m_map.GetRect(col, row);
            if (pCoarseRect->nState != CShakeMapData::STATE_MATCHED)
                continue;
            const CPointI centre(static_cast<int>(pRect->rect.x + pCoarseRect->dx * nScale + 0.5),
                                 static_cast<int>(pRect->rect.y + pCoarseRect->dy * nScale + 0.5));
            MarchBlock(pRect, &centre, nRadius, MATCH_THRESHOLD, nStep);
            refine(col, row, pRect);
        }
        return true;
    });
    return bRan && !AssertAbort();
}
