// Content-aware scaling: narrows or shortens a 16-bit picture by removing low-energy seams, so that what matters
// keeps its proportions while plain areas shrink. One analysis on a half-resolution grey copy numbers every seam (in
// both directions, each down to the smallest size asked for) and keeps the two seam maps in the object; any later
// width or height is then built in one pass from the full-resolution source and the map. The content-aware resize
// dialog and the print preparation analyse once and then scale while the user drags the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// The smallest of three values.
uint32_t GetMinValue(uint32_t a, uint32_t b, uint32_t c);
// Which of three neighbours (left a, middle b, right c) a seam steps to: -1 when a is below both others, else 0 when
// b is not above a and below c, else +1. Ties go to +1 first, then to the middle.
int GetMinValuePos(uint32_t a, uint32_t b, uint32_t c);
// The number of consecutive entries from p, stepping by nStep, that are non-zero and below nLimit; at most n.
int GetIgnoreLength(const uint16_t* p, ptrdiff_t nStep, uint32_t nLimit, int n);
// The per-component mean (sum / count, truncated) of nCount pixels taken every nStep pixels from p.
CPixel16 GetAveragePixel(const CPixel16* p, int nCount, ptrdiff_t nStep);

class CContentAwareScale : public CAlgorithm
{
public:
    // In memory only: it holds a pointer and is never stored.
    struct _PARAM_
    {
        uint16_t m_nSize;           // 32
        uint8_t rgReserved0[2];
        int32_t nx;                 // target width; not above the source width
        int32_t ny;                 // target height; not above the source height
        int32_t bAnalyse;           // non-zero: analyse only, the targets being the smallest sizes to prepare for
        const CChannel8* pProtect;  // protection at the source's size (255 fully protected), or null
        int32_t nReserved;          // 0
        uint8_t rgReserved1[4];

        _PARAM_();
    };
    // A record must reach through the protection pointer, the last field read.
    static constexpr uint16_t PARAM_MIN_SIZE = static_cast<uint16_t>(offsetof(_PARAM_, pProtect) + sizeof(void*));

    CContentAwareScale();
    ~CContentAwareScale() override;
    CContentAwareScale(const CContentAwareScale&) = delete;
    CContentAwareScale& operator=(const CContentAwareScale&) = delete;

    // Analysis, scaling or both. A target narrower than the source gives nx x H, any other W x ny; equal size copies.
    // The maps are analysed first when none is cached, when they were made from a picture of another size or when
    // they do not reach the target. False, destination untouched, for a missing source, destination or record, a
    // record shorter than PARAM_MIN_SIZE, a target above the source or of 0 (scaling), a protection of another size,
    // a source below 2 x 2 pixels or wider or taller than the maps can number, failed memory, or an abort during the
    // analysis (which leaves no map behind, so the next run analyses again).
    bool DoAlgorithm() override;
    // Drops the cached seam maps: the next scaling run analyses again. Callers call it when the picture or the
    // protection changes.
    void Free();

    // The steps, public for the tests.
    bool AnalysePhoto();
    bool ScaleByMap();
    // The half-resolution grey map: each 2 x 2 block's mean grey reduced to 8 bits; an odd last column or row is
    // not used. Sets m_nMapWidth and m_nMapHeight.
    bool BuildGrayMap();
    // The energy map: the larger of the 3 x 3 horizontal and vertical differences, up to 255; the border is 0.
    bool BuildGradientMap();
    // Raises the energy where the protection mask is set: e' = (e (255 - a) + 255 a) / 255.
    void MergeProtection();
    // Vertical seams (narrowing) of the given maps down to half of nx, numbered into a new m_pHSeanMap. False when
    // memory runs out or on an abort.
    bool BuildHSeanMap(const CChannel8& gray, const CChannel8& energy);
    // Horizontal seams (shortening) down to half of ny, numbered into a new m_pVSeanMap; the same failures.
    bool BuildVSeanMap(const CChannel8& gray, const CChannel8& energy);
    void ScaleHorizontal(CHalvicImage16* pDst, uint32_t k) const;
    void ScaleVertical(CHalvicImage16* pDst, uint32_t k) const;

    _PARAM_ m_param;
    // One entry per half-resolution pixel in row order: the number (from 1, in removal order) of the seam that
    // removed it, 0 when none did. The horizontal map belongs to narrowing, the vertical one to shortening.
    std::unique_ptr<uint16_t[]> m_pHSeanMap;
    std::unique_ptr<uint16_t[]> m_pVSeanMap;
    CChannel8 m_GrayMap;
    CChannel8 m_GradientMap;
    uint16_t m_nMapWidth = 0;
    uint16_t m_nMapHeight = 0;
    // What the cached maps describe: the source's size and how many seams each map numbers.
    uint32_t m_nAnalysedWidth = 0;
    uint32_t m_nAnalysedHeight = 0;
    uint32_t m_nHSeams = 0;
    uint32_t m_nVSeams = 0;
    // Tests: the seam search recomputes the whole cumulative map for every seam instead of only the part a removed
    // seam can change (both give the same maps).
    bool m_bFullSearch = false;

private:
    // The seam pass of both directions: bAcross numbers horizontal seams (the maps read transposed, so that the
    // search always runs down rows). Removes seams while the working side is above nTargetHalf, reporting progress
    // towards nProgressEnd every 100 seams.
    bool CarveSeams(const CChannel8& gray, const CChannel8& energy, uint32_t nTargetHalf, int nProgressEnd,
                    bool bAcross);
};
