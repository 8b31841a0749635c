// Starlight: finds small bright peaks that stand out from their surroundings on a copy whose long side is 1024
// pixels, keeps the strongest in every neighbourhood, and stamps a turned star picture at each, coloured by the
// photo's own colour at the peak (or in rainbow colours), onto a layer that is added to the photo. Run by the
// starlight dialog on the worker thread, without strips; its record holds a pointer and is never stored.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

class CChannel8;

class CStarlight : public CAlgorithm
{
public:
    // 40 bytes in the caller's memory for one run; copied whole by DoAlgorithm, no size field.
    struct _PARAM_
    {
        int32_t m_nSize;          // star radius in source pixels; a stamp is 2 size + 1 pixels square
        int32_t m_nAmount;        // strength of the added layer in tenths (50 adds five times the layer)
        int32_t m_nHighlight;     // star density: the peak-suppression radius is (100 - highlight) / 4 + 5
        uint8_t rgReserved0[4];
        double m_dAngle;          // turn of the star picture, radians
        uint8_t m_bColorful;      // 0: stars take the photo's colour; 1: rainbow stars
        uint8_t rgReserved1[7];
        const CChannel8* m_pStar; // the star picture (128 x 128 from the dialog), 255 = full light

        _PARAM_();
    };

    // A star: its position in source pixels and its strength 1..255.
    struct CANDIDATE
    {
        uint32_t x;
        uint32_t y;
        uint8_t v;
    };

    // Long side of the copy the peaks are searched on.
    static constexpr int SEARCH_SIDE = 1024;
    // Largest star radius accepted: a stamp side stays within 16 bits.
    static constexpr int MAX_STAR_SIZE = 32767;

    CStarlight();
    ~CStarlight() override;

    // The destination (of the source's size, or empty: then created as a copy of the source) gets the star layer
    // added to the source's colours; its alpha is not written. False, destination untouched, without a source,
    // record or star picture, for an angle that is not a finite number, a negative or too large star size, or when
    // memory runs out.
    bool DoAlgorithm() override;
    // Fills m_rgCandidates from the reduced copy pWork.
    bool GetStars(const CHalvicImage16* pWork);
    // pLayer becomes the source-sized star layer (colours only, alpha 0).
    bool GetBlendingLayer(CHalvicImage16* pLayer);
    // Adds one stamp of strength v, centred on source pixel (x, y), to the layer.
    void PutOneStar(CHalvicImage16* pLayer, int x, int y, int v, const CHalvicImage8* pStamp) const;
    // Destination colours = source + layer * amount / 10, clamped.
    void Blend(const CHalvicImage16* pLayer);

    _PARAM_ m_Param;
    std::vector<CANDIDATE> m_rgCandidates;
    // 0: every run draws its strength boosts from a fresh seed; otherwise from this one (repeatable runs).
    uint32_t m_uSeed = 0;
};
