// Refines a 16-bit alpha plane inside an unknown region with Jacobi relaxation sweeps over matting-Laplacian weights
// built once per run from the photo. Runs on the worker (or the caller's thread); the weight build and the sweeps run
// as row strips on the helper pool. The record's planes belong to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Matting/Laplacian/MattingLaplacianWeights.h"

class CHalvicImage16;

class CLaplasianMattingOptimize : public CRowStripAlgorithm
{
public:
    // In-memory record (it holds pointers). The constructor zero-fills it and sets only the size; callers fill the
    // rest. The conjugate-gradient solver takes the same record.
    struct _PARAM_
    {
        uint16_t nSize;              // 56
        CHalvicImage16* pRefImg;     // the photo, the alpha plane's size; null: the grey variant (not provided)
        CChannel16* pRefCh;          // grey reference; only consulted without pRefImg
        uint8_t bSingleWindow;       // 0: every 3x3 window shared by both pixels (5x5); 1: the pixel's own window (3x3)
        CChannel16* pchAlpha;        // alpha 0..65535, refined in place
        CChannel8* pchUnknown;       // 255 fixed, below 255 solved; the alpha plane's size
        int32_t nIterations;         // sweeps (budget of steps for the CG solver); 0 does nothing and succeeds
        _PARAM_();
    };
    static_assert(sizeof(_PARAM_) == 56, "the solver record is 56 bytes");

    // The 25 weights of one unknown pixel towards its 5x5 neighbourhood, entry (dy + 2) * 5 + (dx + 2), the
    // Laplacian element times 1000 rounded; 0 outside the image and, in single-window mode, outside the 3x3 core.
    // Entry 12 holds the negated sum of the others (not read by the sweeps).
    struct L_MAT
    {
        int16_t w[MattingLaplacian::NEIGHBOURS];
    };

    CLaplasianMattingOptimize();
    ~CLaplasianMattingOptimize() override;

    // The whole run; true when every sweep succeeded. False (alpha untouched) without unknown pixels, without a
    // reference image, for planes of different sizes or when memory runs out; an aborted job stops after the
    // current sweep with false.
    bool DoAlgorithm() override;

    // Counts the unknown pixels, replaces the weight array by one L_MAT each; the count, or 0 when there is none or
    // the memory cannot be had.
    uint32_t CallocLMatrix();
    // Window statistics, every unknown pixel's weights and the row table, from pRefImg; false when a work channel
    // cannot be created or the mask does not match the image.
    bool CreateMatrixByColor();
    // The grey-reference variant is not provided: always false.
    bool CreateMatrixByGray();
    // One pixel's weights from the window statistics already built.
    void GetLMatValue_Color(int x, int y, L_MAT* pOut, int nWidth, int nHeight) const;
    // Alpha statistics for RelevelAlpha: values above 60000 and below 256.
    void StatisticAlpha();
    // Stretches the alpha plane with the three-segment curve taken from the last StatisticAlpha.
    void RelevelAlpha();
    // Releases the weight array.
    void Free();

    uint32_t m_nUnknown = 0;
    uint32_t m_nHighCount = 0;
    uint32_t m_nLowCount = 0;

protected:
    // Strip phases of ProcessRows.
    enum class PHASE
    {
        STATS,
        WEIGHTS,
        SWEEP,
    };
    bool ProcessRows(int nFrom, int nTo) override;
    // One integer sweep over rows [nFrom, nTo): reads m_chAlphaPrev, writes pchAlpha. Derived solvers replace it.
    virtual void SweepRows(int nFrom, int nTo);
    // Runs ProcessRows in phase ePhase over every row of the alpha plane on the helper pool.
    bool RunPhase(PHASE ePhase);
    // Both planes of the record present and of the reference image's size.
    bool HasMatchingPlanes() const;

    _PARAM_ m_param;
    CChannel16 m_chMean;
    CChannel16 m_chSpread;
    L_MAT* m_pMatrix = nullptr;            // one per unknown pixel in raster order; owned
    // Per unknown pixel, beside its L_MAT: how the integer sweeps treat it (its weight sum for the fast interior
    // path, 0 when its weights cancel out, INT32_MIN for the checked path). Filled with the weights.
    std::vector<int32_t> m_rgSweepCode;
    std::vector<L_MAT*> m_rgpRowMat;       // per row: its first L_MAT, null without unknown pixels
    CChannel16 m_chAlphaPrev;
    PHASE m_ePhase = PHASE::STATS;
};
