// Solves the closed-form matting system (L + 1000 D) x = 1000 D alpha0 on the whole image with restarted conjugate
// gradients, L the matting Laplacian of every pixel and D the fixed pixels. Images above 4 000 000 pixels are solved
// on a grid reduced by an integer factor and the solution is enlarged into the unknown pixels. Runs on the calling
// thread; only the matrix products are split into row strips (their result does not depend on the split). Takes the
// record of CLaplasianMattingOptimize; its planes belong to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"
#include "Src/Algorithm/MatrixCalc/Vector.h"

class CLaplacianOptimizeV2 : public CRowStripAlgorithm
{
public:
    using _PARAM_ = CLaplasianMattingOptimize::_PARAM_;

    // The unscaled Laplacian row of one grid pixel over its 5x5 neighbourhood, entry (dy + 2) * 5 + (dx + 2); entry 12
    // is the negated sum of the others, plus 1000 for a fixed pixel.
    struct L_MAT
    {
        double w[MattingLaplacian::NEIGHBOURS];
    };

    // Largest grid solved without reduction, in pixels.
    static constexpr uint64_t MAX_GRID_PIXELS = 4000000;
    // Strength of the soft constraint that ties a fixed pixel to its alpha.
    static constexpr double FIXED_WEIGHT = 1000.0;
    // Steps between restarts, and the root-mean-square residual over the unknown pixels that counts as converged.
    static constexpr int RESTART_STEPS = 40;
    static constexpr double CONVERGED_RESIDUAL = 300.0;

    CLaplacianOptimizeV2();
    ~CLaplacianOptimizeV2() override;

    // True at once for 0 iterations and when the grid has no unknown pixel (alpha untouched). False (alpha untouched)
    // for a missing reference image, mismatched planes, when memory runs out or when the job is aborted.
    bool DoAlgorithm() override;

    // The reduction factor for an image of nPixels pixels: 1 up to 4 000 000, else the least k >= 2 with
    // k * k * 1 000 000 >= nPixels.
    static int ScaleFor(uint64_t nPixels);

    bool PrepareSmallCopy();
    bool CreateLaplacionMatrix();
    bool CreateMatrixByColor();
    // The grey-reference variant is not provided: always false.
    bool CreateMatrixByGray();
    void GetLMatValue_Color(int x, int y, L_MAT* pOut, int nWidth, int nHeight) const;
    bool InitCGVectors();
    // The solve and the write-back into the unknown pixels; false (nothing written) when the job is aborted.
    bool PerformCGIteractive();
    // y = A x.
    void CalculateVectorMulMatrix(const CVector* x, CVector* y);
    // p' A p.
    double CalculateVectorMulMatrixSelf(const CVector* p);
    void Free();
    // Diagnostic picture of a vector over the solved grid (after a run): grey = element / 256 clamped into 0..255
    // (mode 0), or 255 above 0.001, 0 below -0.001 and 128 between (mode 1); alpha 255; the file type follows the
    // extension. False when there is no grid of the vector's size or the file cannot be written.
    bool DumpVector(const CVector* v, const wchar_t* pszPath, int nMode) const;

    _PARAM_ m_param;
    _PARAM_ m_smallparam;
    int m_nScale = 1;
    CHalvicImage16 m_imgSmall;
    CChannel16 m_chRefSmall;
    CChannel8 m_chUnknownSmall;
    CChannel16 m_chAlphaSmall;
    uint32_t m_dwVecSize = 0;
    int32_t m_nUnknown = 0;
    // The Laplacian rows of the grid pixels in raster order, m_nStride doubles each; owned. Full windows give
    // symmetric rows (the weight of i towards j is that of j towards i bit for bit), so a row keeps entries 0..12 and
    // entry e > 12 is read from the neighbour's entry 24 - e. Single windows keep the 3x3 core (entries 6, 7, 8, 11,
    // 12, 13, 16, 17, 18), the only non-zero ones.
    double* m_pMatrix = nullptr;
    int m_nStride = 0;
    // Entry e (0..24) of the row of grid pixel i as the 25-entry L_MAT would hold it: 0 for neighbours outside the
    // grid and, with single windows, outside the core.
    double Weight(uint32_t i, int e) const;
    CChannel16 m_chMean;
    CChannel16 m_chSpread;
    CVector m_vr0;    // residual
    CVector m_vTemp;  // A x0, kept up to date step by step and recomputed at each restart
    CVector m_vAp;    // A p0
    CVector m_vp0;    // search direction
    CVector m_vx0;    // solution
    CVector m_vb;     // right-hand side
    double m_dStep = 0;
    // The convergence rule's residual (CONVERGED_RESIDUAL); tests lower it to check the solve itself.
    double m_dConvergedResidual = CONVERGED_RESIDUAL;

protected:
    bool ProcessRows(int nFrom, int nTo) override;

private:
    enum class PHASE
    {
        STATS,
        WEIGHTS,
        MULTIPLY,  // m_pMulOut = A m_pMulIn, with the strip's share of m_pMulIn . m_pMulOut
        UPDATE,    // x += step p, A x += step A p, r = b - A x, with the strip's share of r . r
        DIRECTION, // p = r + beta p
    };
    bool RunPhase(PHASE ePhase);
    void WriteBack();

    PHASE m_ePhase = PHASE::STATS;
    // The sum of the strips' shares in row order, so the result does not depend on the helpers' timing.
    double SumShares() const;

    const CVector* m_pMulIn = nullptr;
    CVector* m_pMulOut = nullptr;
    std::vector<double> m_rgShare;  // per row: the share of the strip that starts there, else 0
    double m_dBeta = 0;
};

// dst becomes (width / k) x (height / k), each sample the truncated mean of the k x k block of src at (k x, k y).
// False when dst cannot be created or k < 1.
bool ResizeMask(const CChannel16* pSrc, CChannel16* pDst, int k);
