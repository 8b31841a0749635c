// Runs in/out matting on photos of any size: a photo whose long side is under 2000 pixels directly, a larger one on a
// copy reduced by an integer factor, whose alpha is brought back to full size with a local linear colour-to-alpha
// model per block, so the alpha follows the full-resolution colour detail. Started on the worker with the photo as
// source, the result image as destination and a CInOutMatting::_PARAM_ (only its two masks are used).
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Matting/InOut/InOutMatting.h"

// Long side from which the matting runs on a reduced copy, and the longest side that copy may have (it may exceed
// it by the rounding up of the last block).
constexpr int ACCEL_MAX_SIDE = 2000;

// One sample of the local fit: the two colour components kept and the alpha.
struct LINEAR_PX
{
    double u;
    double v;
    double a;
};

// The reduction and the enlargement run as row strips of reduced rows on the helper pool (each strip writes only
// its own reduced rows and the full-size rows of their blocks), so they give the one-task result.
class CMattingAccelerator : public CRowStripAlgorithm
{
public:
    // The in/out matting's record (only its two masks are read).
    using _PARAM_ = CInOutMatting::_PARAM_;

    CMattingAccelerator();
    ~CMattingAccelerator() override;

    // The whole run; false when the masks are missing or not of the photo's size, an image cannot be had or the
    // matting fails.
    bool DoAlgorithm() override;

    // The reduction factor: 1 below ACCEL_MAX_SIDE, else the least k >= 2 with long side / k <= ACCEL_MAX_SIDE.
    static int GetImageSizeRatio(const CHalvicImage16* pImage);
    static int GetSideRatio(int nLongSide);
    // Block means of the photo and both masks into the reduced members; m_imgSmallResult starts as m_imgSmall.
    bool PrepareSmall(int nSmallWidth, int nSmallHeight);
    // The full-size destination from the reduced result.
    bool EnlargeResult();
    // Final step; leaves the result as it is.
    bool OptimizeResult();
    // Least squares alpha = c0 u + c1 v + c2 over the points; false when the normal matrix is singular.
    static bool LinearCalculate(const LINEAR_PX* pPoints, int nCount, double* pCoef);

    CInOutMatting::_PARAM_ m_param; // this run's copy of the caller's record
    CHalvicImage16 m_imgSmall;
    CHalvicImage16 m_imgSmallResult;
    CChannel8 m_chSmallIn;
    CChannel8 m_chSmallArea;
    int m_nRatio = 1; // the reduction factor of the last large run

protected:
    bool ProcessRows(int nFrom, int nTo) override;

private:
    enum class PHASE
    {
        REDUCE,
        ENLARGE,
    };
    void ReduceRows(int nFrom, int nTo);
    void EnlargeRows(int nFrom, int nTo);
    PHASE m_ePhase = PHASE::REDUCE;
    // The run's photo and result, kept apart from the base's image pointers, which a strip run replaces.
    const CHalvicImage16* m_pPhoto = nullptr;
    CHalvicImage16* m_pResult = nullptr;
};
