// Auto level and auto contrast: a black and a white point found from the histogram, cutting off a share of the
// darkest and brightest pixels, stretched onto the full range by a level curve. Auto level does it for blue, green
// and red apart, auto contrast once from the grey histogram for all three. The plain variants stretch in
// sRGB-encoded terms, the "16" variants linearly. Called directly on the caller's thread; history steps 13 (auto
// level) and 14 (auto contrast) store one byte, 1 for the "16" variant.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/Algorithm.h"

class CHalvicImage16;

// Limits of the points found: the black point never above, the white point never below.
constexpr int AUTO_LEVEL_BLACK_LIMIT = 30000;
constexpr int AUTO_LEVEL_WHITE_LIMIT = 40000;
// The cut, in per mille, of the editor commands and of replayed steps 13 and 14.
constexpr int AUTO_LEVEL_STEP_CUT = 2;

class CAutoLevel : public CAlgorithm
{
public:
    CAutoLevel();
    ~CAutoLevel() override;

    // pDst becomes pSrc with its levels stretched (alpha copied). False, pDst untouched, for a null or empty source
    // or a null destination, or when memory runs out. The cut is in per mille of the pixels at each end.
    bool AutoLevel(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dCut);
    bool AutoLevel16(const CHalvicImage16* pSrc, CHalvicImage16* pDst, double dCut);
    bool AutoContrast(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCut);
    bool AutoContrast16(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nCut);

    // The blue, green and red level curves AutoLevel maps pSrc through (back to back, 3 x 65536 entries), without
    // mapping it. False for a null or empty source or when memory runs out.
    static bool AutoLevelCurves(const CHalvicImage16* pSrc, double dCut, uint16_t* pCurves);
    // The black and white points of a histogram of 65536 bins for a cut of nCutCount pixels at each end.
    static void FindLevels(const uint32_t* pHistogram, uint64_t nCutCount, int& nBlack, int& nWhite);
};
