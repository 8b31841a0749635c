// User-aided (smart-fix) matting: re-solves the alpha of a marked area with the conjugate-gradient matting-Laplacian
// solver at fixed settings, nested in this algorithm's progress range; and the reference image that pushes the photo
// toward white inside the current mask and toward black outside it. The record's planes belong to the caller.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/Algorithm.h"

class CHalvicImage16;
class CChannel8;
class CChannel16;

class CUserAidMatting : public CAlgorithm
{
public:
    // In-memory record (it holds pointers); zero-filled, then the size set.
    struct _PARAM_
    {
        uint16_t nSize;            // 40
        CHalvicImage16* pRefImg;   // colour image whose local statistics give the weights; not owned
        CChannel16* pchAlpha;      // starting alpha 0..65535, refined in place; not owned
        CChannel8* pchUnknown;     // same size: 255 keeps the alpha, below 255 solved; not owned
        int32_t nMode;             // mode of the smart-fix tool (1); read by no step here, default 0
        _PARAM_();
    };
    static_assert(sizeof(_PARAM_) == 40, "the user-aided record is 40 bytes");

    // Steps of the solver.
    static constexpr int32_t SOLVER_STEPS = 500;

    CUserAidMatting();
    ~CUserAidMatting() override;

    // Runs the solver on the record; its result unchanged (false for a missing record or a failed solve).
    bool DoAlgorithm() override;

    // reference becomes the photo pushed toward white where the mask, blurred with a deviation of min(width, height)
    // / 50, is 128 or more, and toward black below. False for mismatched sizes or when memory runs out.
    static bool PrepareGradientReference(const CHalvicImage16* pImage, const CChannel8* pMask,
                                         CHalvicImage16* pReference);
    // The blur deviation PrepareGradientReference uses for a mask of that size.
    static double GradientBlurRadius(uint32_t nWidth, uint32_t nHeight);

private:
    _PARAM_ m_param;
};
