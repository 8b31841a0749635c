// Morphology of 8-bit masks: feathering, growing and shrinking by a Euclidean disc, the band along a mask's edge and
// quick square growing and shrinking. Every operation reads a source channel and writes another channel, which it
// creates at the source's size. Called directly on the calling thread; large masks are shared out to the helper
// pool. No progress of its own; a run cut short by the job's abort reports false.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CChannel8;

// Mask operations need no record and no state: the algorithm base only carries them to the helper pool.
class CChannelOP : public CAlgorithm
{
public:
    CChannelOP() = default;
    ~CChannelOP() override = default;

    // Gaussian blur of the mask with standard deviation dRadius pixels; below 0.1 a copy.
    bool Feather(const CChannel8* pSrc, CChannel8* pDst, double dRadius);
    // Grey dilation by the disc of radius r (pixels at a Euclidean distance of at most r, clipped to the channel).
    // r = 0 copies; a negative r counts as 0.
    bool Expand(const CChannel8* pSrc, CChannel8* pDst, int r);
    // Grey erosion by the same disc; neighbours outside the channel are left out, so a mask touching the border
    // does not shrink from it. A mask whose bounding box is narrower or lower than 2 r gives an all-0 destination
    // (kept whatever bFreeIfEmpty says); otherwise an all-0 result releases the destination's plane when
    // bFreeIfEmpty is true.
    bool Shrink(const CChannel8* pSrc, CChannel8* pDst, int r, bool bFreeIfEmpty);
    // |grown by r / 2 - shrunk by r - r / 2|: a band about r wide along the mask's edge. A result without any set
    // pixel releases the destination's plane.
    bool Edge(const CChannel8* pSrc, CChannel8* pDst, int r);
    // n steps of 3 x 3 dilation (erosion), that is the (2 n + 1)-square; neighbours outside the channel left out.
    bool QuickExpand(const CChannel8* pSrc, CChannel8* pDst, int n);
    bool QuickShrink(const CChannel8* pSrc, CChannel8* pDst, int n);

    // Bounding box of the set (non-zero) pixels; without any: (width, height, -width, -height), that is left at the
    // width, top at the height and right and bottom at 0.
    static CRectI GetMaskBoundary(const CChannel8* pMask);

private:
    // The two quick operations: the (2 n + 1)-square, maximum (bMax) or minimum.
    bool QuickSquare(const CChannel8* pSrc, CChannel8* pDst, int n, bool bMax);
    // Dilation (bMax) or erosion of the source rectangle rcRegion by the shape whose row dy (-nReach..nReach) spans
    // columns -rgHalf[dy + nReach]..rgHalf[dy + nReach], written into the same rectangle of pDst.
    bool Morph(const CChannel8* pSrc, CChannel8* pDst, const CRectI& rcRegion, const int* rgHalf, int nReach,
               bool bMax);
};
