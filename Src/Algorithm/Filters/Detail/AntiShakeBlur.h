// Anti-shake deblur: removes the smear of a shaken camera without being told the shake. It takes no record from its
// caller (the parameter pointer is not read). Small isolated points and thin lines, each showing the path of the
// shake, are found at a sixth of the resolution, placed at half resolution, and their high-pass responses at full
// resolution are added up into a 48 x 48 kernel of which the strongest values remain. The luma is then deblurred in
// overlapping 128 x 128 panels, divided by the magnitude of the kernel's spectrum where that magnitude exceeds 0.3
// (zero phase: the kernel's shape is undone in strength, not in position).
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Transform.h"

class CAntiShakeBlur : public CAlgorithm
{
public:
    // The algorithm's own fixed record, set by the constructor and never replaced; no caller hands one in.
    struct _PARAM_
    {
        uint16_t nSize;         // 12
        uint8_t rgReserved[2];  // zero
        int32_t m_bLuma;        // 1: the panels work on Y of the YUV form
        int32_t m_nReserved;    // 0, not consulted

        _PARAM_();
    };

    // A point whose neighbourhood shows the shake: full-resolution position and whether it is brighter than its
    // surroundings.
    struct SAMPLE_POINT
    {
        int32_t x;
        int32_t y;
        uint8_t bBright;
    };

    // Side of the estimated kernel, and how many of its strongest values remain.
    static constexpr int KERNEL_SIDE = 48;
    static constexpr int KERNEL_KEEP = KERNEL_SIDE * KERNEL_SIDE / 30;
    // Side of a deblurring panel (2^PANEL_LOG2), the columns and rows two panels or strips share at each side, and
    // so the columns (and strip rows) each panel yields.
    static constexpr int PANEL_LOG2 = 7;
    static constexpr int PANEL = 1 << PANEL_LOG2;
    static constexpr int PANEL_OVERLAP = 16;
    static constexpr int PANEL_STEP = PANEL - 2 * PANEL_OVERLAP;
    // Kernel frequencies of at most this magnitude are left as they are rather than amplified.
    static constexpr double MIN_KERNEL_MAGNITUDE = 0.3;
    // Refined samples closer than this to an edge are dropped: their 48 x 48 neighbourhood (and the high-pass
    // taps two pixels beyond it) must lie inside the photo.
    static constexpr int SAMPLE_BORDER = 26;
    // Narrowest photo whose panel columns, reflected at the edges, stay inside it; narrower photos are copied.
    static constexpr int MIN_WIDTH = PANEL - PANEL_OVERLAP;

    CAntiShakeBlur();
    ~CAntiShakeBlur() override;

    // Estimates the kernel and deblurs the source into the destination (same size, or empty: then made a copy of
    // the source). False, with the destination untouched, when a reduced copy, a grey plane, the kernel picture or
    // a transform plane cannot be made, when the photo shows no isolated point, or when the points found leave an
    // empty kernel. A photo narrower than MIN_WIDTH is copied unchanged with success.
    bool DoAlgorithm() override;
    // Deblurs the luma of one strip of at most PANEL rows; a shorter block repeats its last row to fill the panels.
    // Every panel reads the block's luma as it came in; overlapping panels are blended across their shared columns.
    bool DoProcess(ALGORITHM_TASK* pTask) override;

    // m_rgSamples becomes the points of the sixth-resolution grey plane that stand out from their 3 x 3
    // neighbourhood, at full-resolution positions.
    void FindSamplePoints(const CChannel8* pGrey);
    // Moves every sample to the best-scoring position near it on the half-resolution grey plane; samples without a
    // scoring position or too close to the photo's edge are dropped.
    void RefineSamples(const CChannel8* pGrey);
    // Builds m_Kernel, m_Transform, m_rgKernelSpectrum and m_rgPanelGain from the samples' high-pass neighbourhoods
    // on the full-resolution grey plane. False when no sample is left, the accumulated kernel is empty, or a plane
    // cannot be made.
    bool BuildMask(const CChannel8* pGrey);
    // Divides the panel by the kernel's magnitude where that exceeds MIN_KERNEL_MAGNITUDE, in place: the panel's
    // cosine coefficients are multiplied by m_rgPanelGain. The cosine transform treats the panel as mirrored at its
    // edges (the division by a magnitude is a symmetric filter, which that mirroring keeps exact), so nothing
    // wraps round from the opposite edge. False without gains or when the transforms fail.
    bool ProcessPanel(CTransform* pPanel) const;
    // The gain at a frequency where the kernel's spectrum is k: 1 / |k| above MIN_KERNEL_MAGNITUDE, else 1.
    static double PanelGain(const TRANSFORM_COMPLEX& k);
    // Clears the kernel spectrum and the panel gains.
    void Free();

    static double AbsComplex(const TRANSFORM_COMPLEX& c);

    _PARAM_ m_Param;
    CChannel8 m_Kernel;                              // the kernel as a picture, 255 at its strongest value
    std::vector<SAMPLE_POINT> m_rgSamples;
    CTransform m_Transform;                          // PANEL x PANEL: the kernel, its centre at (64, 64)
    std::vector<TRANSFORM_COMPLEX> m_rgKernelSpectrum; // spectrum of m_Transform, PANEL * PANEL values in row order
    // PanelGain of the kernel at the frequencies of the panel's cosine coefficients (half the spacing of
    // m_rgKernelSpectrum's), PANEL * PANEL values in row order.
    std::vector<double> m_rgPanelGain;
};
