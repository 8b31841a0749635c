// Lens blur: every output pixel becomes the weighted mean of the pixels under a picture of the lens aperture, turned
// by a chosen angle and scaled to the pixel's blur diameter, which is one value for the whole photo or read per pixel
// from a depth mask. Bright tones are first stretched toward white so highlights come out as aperture shapes. Run by
// the lens-blur dialog on the worker thread; its record holds pointers and is never stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

// One level of the kernel stack as runs of equal weight along its rows, and a strip's row sums (LensBlur.cpp).
struct LENS_KERNEL;
struct ROW_SCRATCH;

class CLensBlur : public CRowStripAlgorithm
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
    // Kernels wider than this compute one pixel in four (the top-left of every 2 x 2 block, counted from the top of
    // the strip) and copy it into the other three; wider than SPARSE_SAMPLES_ABOVE they also sample every other
    // kernel row and column.
    static constexpr int BLOCKS_ABOVE = 32;
    static constexpr int SPARSE_SAMPLES_ABOVE = 64;
    // A pixel whose weights under the kernel add up to this or less keeps its value.
    static constexpr uint64_t MIN_WEIGHT = 128;

    CLensBlur();
    ~CLensBlur() override;

    // The destination (created at the source's size when empty; may be the source) becomes the blurred source.
    // Strips are an even number of rows high, so the 2 x 2 blocks lie alike whatever the number of strips. False,
    // destination untouched, without a source or record, without an aperture picture or with one smaller than
    // 128 x 128, with a depth mask of another size than the source, for a radius or angle that is not a finite
    // number, or when memory runs out. An abort ends early with true.
    bool DoAlgorithm() override;
    // Output rows [nFrom, nTo) (a strip starting on an even row): they become the source's rows, then every pixel
    // whose diameter reaches 2 is recomputed from the boosted source. Pixels not recomputed keep the unboosted value.
    bool ProcessRows(int nFrom, int nTo) override;
    // Builds the kernel stack from m_Param: level L is the turned aperture scaled to diameter m_nMaskSize - 2 L,
    // centred in its 128 x 128 block; one level without a depth mask. False when a plane cannot be had.
    bool PrepareMask();

    // The highlight curve of a boost (65536 entries): levels below 32768 stay, those from 32768 up to
    // 65535 - 200 boost are stretched onto 32768..65535, higher ones become white.
    static void MakeHighlightCurve(int nHighlight, uint16_t* pCurve);

    CChannel8 m_Mask;            // the kernel stack, 128 wide, 128 rows a level
    int m_nMaskSize = 0;         // the largest kernel diameter: 2 min(trunc(radius), 64)
    _PARAM_ m_Param;

private:
    // Turns the kernel stack into runs of equal weight, level by level.
    void BuildRuns();
    // One output row (image row y, the strip's row parity bOddRow), from the row tables of prefix rows of each step
    // (entry t: image row y - nAbove + t, null outside the picture); pAbove is the output row above in the strip.
    // With a depth mask pixel by pixel; otherwise every pixel with the one kernel, the columns clear of the edges
    // together.
    void BlurRowWithDepth(const uint32_t* const* const rgTables[2], int nAbove, int y, bool bOddRow, CPixel16* pOut,
                          const CPixel16* pAbove) const;
    void BlurRowAlike(const uint32_t* const* const rgTables[2], int nAbove, bool bOddRow, CPixel16* pOut,
                      const CPixel16* pAbove, ROW_SCRATCH& scratch) const;

    // A free storage slot for a strip's prefix rows (one bit of m_uRingSlotsBusy), or -1 when all are held; and
    // its return. A helper reuses a slot strip after strip, so the rows are not paid for again in page faults.
    int TakeRingSlot();
    void ReleaseRingSlot(int nSlot);

    static constexpr int RING_SLOTS = 16;  // beyond the strips that can run at once
    std::vector<uint32_t> m_rgRingRows[RING_SLOTS][2];  // per slot, the rows of steps 1 and 2; freed by the run's end
    std::atomic<uint32_t> m_uRingSlotsBusy{0};

    std::vector<LENS_KERNEL> m_rgLevels;  // per level of the stack, its runs
    std::vector<uint16_t> m_rgCurve;      // the highlight curve of the run
    // What the strips read their neighbourhoods from: the source, or a copy of it (m_Image) when the run writes into
    // its own source; and the run's destination.
    const CHalvicImage16* m_pRead = nullptr;
    CHalvicImage16* m_pRunDst = nullptr;
    CHalvicImage16 m_Image;
};
