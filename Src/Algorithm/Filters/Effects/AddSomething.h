// Old-photo effect: colour fading toward a tinted grey ramp, monochrome grain, scratches and a darkened border around
// a chosen centre, each stage off at a zero amount; a flag picks the film look (stronger tint, short dark vertical
// scratches) or the photo look (milder tint, thin light scratches at any angle). History step 39 stores the 32-byte
// record.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"

class CAddSomething : public CRowStripAlgorithm
{
public:
    // 32 bytes, the stored form of step 39.
    struct _PARAM_
    {
        uint16_t nSize;          // 32
        uint8_t rgReserved0[2];  // zero
        int32_t m_nNoise;        // grain strength, 0 = none (the dialog's slider, 0..100), default 0
        int32_t m_nFading;       // colour fading in percent, 0..100, default 0
        uint8_t m_bFilm;         // 1 film look, 0 photo look; default 0
        uint8_t rgReserved1[3];  // zero
        int32_t m_nScratch;      // scratch amount, 0 = none (0..100), default 0
        int32_t m_nDarkCorner;   // border darkening, 0 = none (0..100), default 0
        int32_t m_nCenterX;      // centre of the darkening in percent of the width, default 0 (the dialog starts at 50)
        int32_t m_nCenterY;      // in percent of the height, default 0

        _PARAM_();
    };

    CAddSomething();
    ~CAddSomething() override;

    // The destination (created at the source's size, or the source itself) becomes the aged picture. False,
    // destination untouched, without a source or record, for a size field below 2, or when memory runs out.
    bool DoAlgorithm() override;
    bool ProcessRows(int nFrom, int nTo) override;

    // The scratch mask (W x H bytes, 0 = no scratch) of the record's amount and look; empty when there are none.
    // False when memory runs out.
    bool AddScrach();

    _PARAM_ m_Param;
    // 0: every run draws grain and scratches from a fresh seed; otherwise from this one (repeatable runs).
    uint32_t m_uSeed = 0;
    std::vector<uint8_t> m_rgScratch;

private:
    enum class STAGE
    {
        FADE_AND_GRAIN,
        SCRATCH_AND_CORNER,
    };
    // The per-pixel stages on rows [nFrom, nTo) of the destination.
    void FadeAndGrainRows(int nFrom, int nTo) const;
    void ScratchAndCornerRows(int nFrom, int nTo) const;
    void FilmScratches(uint32_t uSeed);
    void PhotoScratches(uint32_t uSeed);

    STAGE m_stage = STAGE::FADE_AND_GRAIN;
    CHalvicImage16* m_pTarget = nullptr; // the strip runs' image (the base's pointer is swapped out)
    uint32_t m_uRunSeed = 0;
};
