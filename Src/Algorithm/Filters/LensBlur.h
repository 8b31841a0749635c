// Lens blur: every output pixel becomes the weighted mean of the pixels under a picture of the lens aperture, turned
// by a chosen angle and scaled to the pixel's blur diameter, which is one value for the whole photo or read per pixel
// from a depth mask. Bright tones are first stretched toward white so highlights come out as aperture shapes. Run by
// the lens-blur dialog on the worker thread; its record holds pointers and is never stored.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CLensBlur : public CAlgorithm
{
public:
    // 40 bytes in the caller's memory for one run; copied whole by DoAlgorithm, no size field.
    struct _PARAM_
    {
        const CChannel8* m_pDepth;     // per pixel the kernel diameter (0..128), the source's size; null: one diameter
        const CChannel8* m_pAperture;  // the aperture picture, at least 128 x 128; 255 open, 0 closed
        double m_dRadius;              // blur radius in pixels; its whole part counts, at most 64
        double m_dAngle;               // turn of the aperture picture, radians
        int32_t m_nHighlight;          // highlight boost, 0 = none
        uint8_t rgReserved[4];

        _PARAM_();
    };

    // Side of the aperture picture and of every level of the kernel stack; the largest kernel diameter.
    static constexpr int APERTURE_SIDE = 128;
    static constexpr int MAX_DIAMETER = 128;
    // Kernels wider than this compute one pixel in four; wider than SPARSE_SAMPLES_ABOVE they also sample every other
    // kernel row and column.
    static constexpr int BLOCKS_ABOVE = 32;
    static constexpr int SPARSE_SAMPLES_ABOVE = 64;
    // A pixel whose weights under the kernel add up to this or less keeps its value.
    static constexpr uint64_t MIN_WEIGHT = 128;

    CLensBlur();
    ~CLensBlur() override;

    // The destination (created at the source's size when empty) becomes the blurred source. False, destination
    // untouched, without a source or record, without an aperture picture or with one smaller than 128 x 128, with a
    // depth mask of another size than the source, for a radius or angle that is not a finite number, or when memory
    // runs out. An abort ends early with true.
    bool DoAlgorithm() override;
    // Blurs one strip: the destination block becomes the source block, then every pixel whose diameter reaches 2 is
    // recomputed from the boosted work image.
    bool DoProcess(ALGORITHM_TASK* pTask) override;
    // Builds the kernel stack from m_Param: level L is the turned aperture scaled to diameter m_nMaskSize - 2 L,
    // centred in its 128 x 128 block; one level without a depth mask. False when a plane cannot be had.
    bool PrepareMask();

    // The highlight curve of a boost (65536 entries): levels below 32768 stay, those from 32768 up to
    // 65535 - 200 boost are stretched onto 32768..65535, higher ones become white.
    static void MakeHighlightCurve(int nHighlight, uint16_t* pCurve);

    CChannel8 m_Mask;            // the kernel stack, 128 wide, 128 rows a level
    int m_nMaskSize = 0;         // the largest kernel diameter: 2 min(trunc(radius), 64)
    CHalvicImage16 m_Image;      // the source with boosted colours, read by every strip
    _PARAM_ m_Param;

    // One run of equal, non-zero weights along a kernel row: sampled columns k0, k0 + step, .., k1.
    struct KERNEL_RUN
    {
        int16_t ky;
        int16_t k0;
        int16_t k1;
        uint16_t w;
    };
    // The runs of one level, for the sampled columns of each phase (0: even offsets from the kernel's left edge, 1:
    // odd ones; only a step of 2 has phase 1), and the sum of the phase-0 weights.
    struct LEVEL_RUNS
    {
        int nDiameter = 0;
        int nStep = 1;
        std::vector<KERNEL_RUN> rgRuns[2];
        uint64_t nTotalWeight = 0;
    };

private:
    // Turns the kernel stack into runs, level by level.
    void BuildRuns();

    std::vector<LEVEL_RUNS> m_rgLevels;
};
