// The last step of in/out matting: relaxation sweeps over the matting-Laplacian weights of its base, carried in double
// precision between passes (no rounding, no clamping until the final write). Takes the base's record; the source and
// destination images are not used. The passes are Jacobi passes, so they run as row strips with the one-task result.
#pragma once

#include <vector>

#include "Src/Algorithm/Matting/Laplacian/LaplasianMattingOptimize.h"

class CDoubleLaplacian : public CLaplasianMattingOptimize
{
public:
    CDoubleLaplacian();
    ~CDoubleLaplacian() override;

    // Refines the record's alpha in place; 0 passes rewrites it unchanged. False (alpha untouched) without unknown
    // pixels, without a reference image, for mismatched planes, when memory runs out, or when the job is aborted.
    bool DoAlgorithm() override;
    // Creates the pass buffers and fills both with the alpha; false when memory runs out.
    bool CreateData();
    // One averaging pass from the previous values into the current ones.
    void BlurOneTime();

protected:
    void SweepRows(int nFrom, int nTo) override;

private:
    // The current estimate and the previous pass, raster order, alpha units. The two swap after each pass: every
    // unknown pixel is written in each pass and fixed pixels are equal in both.
    std::vector<double> m_rgCur;
    std::vector<double> m_rgPrev;
};
