// Iterative anti-blur: undoes a known blur by a small integer kernel (at most 32 x 32). In YUV, the luma gets the
// full number of residual iterations and the colour differences a third; refinement rounds keep each pixel inside a
// local range taken from the blurred input so edges do not overshoot, and a last pass smooths the rings left around
// strong edges. Its caller is the 3x enlarger; the record lives in memory only (it points at the caller's kernel).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CIterAntiBlur : public CAlgorithm
{
public:
    static constexpr int MAX_KERNEL_SIDE = 32;

    // 56 bytes, in memory only.
    struct _PARAM_
    {
        uint16_t nSize;          // 56
        uint8_t rgReserved0[6];  // zero
        const int32_t* m_pMask;  // the caller's kernel: width x height weights, row by row
        int32_t m_nMaskWidth;    // 1..32
        int32_t m_nMaskHeight;   // 1..32
        int32_t m_nAnchorX;      // kernel column over the output pixel, 0..width - 1
        int32_t m_nAnchorY;      // kernel row over the output pixel, 0..height - 1
        int32_t m_nDivisor;      // divisor of the kernel sums, normally the kernel's sum; not 0
        int32_t m_nIterations;   // residual iterations for the luma; the colour differences take a third
        int32_t m_bTiled;        // non-zero (default): strips of 128 rows; 0: the whole image as one task
        int32_t m_nLimitMode;    // 2: the local range as computed, 1 (default): widened by 10 %, 0: 0..65382 only,
                                 // other values: the refinement rounds change nothing
        int32_t nReserved;       // zero
        uint8_t rgReserved1[4];  // zero

        _PARAM_();
    };

    CIterAntiBlur();
    ~CIterAntiBlur() override;

    // The destination (created at the source's size) becomes the deblurred source; alpha is kept. False, with the
    // destination untouched, without images or record, for a size field below 2, a kernel missing, wider or higher
    // than 32, an anchor outside it or a divisor of 0; false also when memory runs out.
    bool DoAlgorithm() override;
    // One strip (or the whole image): the YUV loop on the task's blocks.
    bool DoProcess(ALGORITHM_TASK* pTask) override;

    // Fills m_rgReverseMask with the kernel turned by 180 degrees and the turned anchors.
    void PrepareReverseMask();
    // Deconvolves the observed plane into pResult with nIterations residual iterations. False when memory runs out.
    bool DeblurringChannel(const CChannel16* pObserved, CChannel16* pResult, int nIterations) const;
    // The local range map of an observed plane: high byte = high byte of the range's maximum, low byte = high byte
    // of its minimum; strong edges (the top 8 % of gradients, at least level 7) are left out of the ranges of their
    // neighbours. Limit mode 0 gives 0xFF00 everywhere.
    bool CreateMinMaxMap(const CChannel16* pObserved, CChannel16* pMap) const;
    // Softens the rings around strong edges of a deconvolved plane in place. False when memory runs out or the
    // kernel's ring mask is empty.
    bool RemoveRingArtifacts(CChannel16* pPlane) const;

    int32_t m_rgReverseMask[MAX_KERNEL_SIDE * MAX_KERNEL_SIDE * 4] = {};
    int m_nReverseAnchorX = 0;
    int m_nReverseAnchorY = 0;
    _PARAM_ m_Param;
};
