// Per-pixel matting arithmetic: alpha estimates from the distances between a pixel and one or two reference colours,
// the object colour behind a half-transparent pixel, and MatteSelect, which re-mattes a painted area of a photo from
// two short lists of picked colours. A plain value object; any thread, one object per thread.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"

class CChannel8;

class CPixelMatte
{
public:
    // Both reference colours (0, 0, 0, 0); the reference distance is set by DesideType.
    CPixelMatte() = default;

    // Stores the foreground and background references and their PixelDistance.
    void DesideType(CPixel16 pxFore, CPixel16 pxBack);
    // Alpha 0..1 of px between the stored references: the relative position v of its projection from the
    // background, stretched as 0.5 + (v - 0.5) * 1.4. dLinearError receives D / (distance to background + distance
    // to foreground), 1 on the segment; it is left alone when the references coincide (result 0). A pixel at the
    // background reference gives 0.
    double EstimateAlpha(CPixel16 px, double& dLinearError) const;
    // Alpha 0..1 from px's distance d to one colour: as background 0 below 3, 1 from 12, (d - 3) / 9 between; as
    // foreground the mirror.
    double EstimateAlpha(CPixel16 px, CPixel16 pxColor, bool bBackground) const;
    // Alpha 0..1 from px's distance e to the line through two colours, ramped like the single colour; 0 when px lies
    // within 1 of either colour, 1 when the two coincide.
    double EstimateAlpha_2Clr(CPixel16 px, CPixel16 px1, CPixel16 px2) const;
    // distance(c1, c2) / (distance(px, c1) + distance(px, c2)): 1 on the segment, smaller off it (1 when all three
    // coincide).
    double GetLinearError(CPixel16 px, CPixel16 px1, CPixel16 px2) const;
    // Index of the first list colour nearest to px, or -1 when none is nearer than 12.
    int GetCloseColor(CPixel16 px, const CPixel16* pList, int nCount) const;
    // The object colour behind px at alpha dAlpha (0..1) in front of the stored background, moved towards the least
    // saturated colour on the unmixing line; alpha component dAlpha * 65535. Below 0.05 px's colour, above 0.95 px.
    CPixel16 CountReversePixel(CPixel16 px, double dAlpha) const;

    // Re-mattes the painted pixels (mask value m > 0, the strength) of pImage into pOutput: alpha from the pixel's
    // position between a foreground and a background colour estimated around it from the two lists, blended with
    // pPrevious's alpha by m; colours unmixed and blended with the photo's by m. Other pixels of pOutput are left
    // alone. All images and the mask must have one size and each list at least one colour. False, pOutput
    // untouched, for bad arguments, when nothing is painted, when memory runs out or when a painted region cannot
    // be reached from any known colour.
    bool MatteSelect(const CHalvicImage16* pImage, const CChannel8* pMask, const CPixel16* pForeList, int nForeCount,
                     const CPixel16* pBackList, int nBackCount, CHalvicImage16* pOutput,
                     const CHalvicImage16* pPrevious);
    // Sweeps until every pixel with alpha 128 (still to be found) has taken the mean colour of at least four known
    // pixels (alpha 255) in its 7 x 7 window; pixels found in a sweep serve from the next one. False when a sweep
    // finds none while some remain.
    static bool ExtendColor(CHalvicImage8* pImage);
    // Every pixel with alpha 128 takes the list's mean colour (through g_sRGBTab) with alpha 255.
    static void FillWithColor(CHalvicImage8* pImage, const CPixel16* pList, int nCount);

    double m_dDistance = 0;  // PixelDistance of the two references, set by DesideType
    CPixel16 m_pxFore;       // foreground reference
    CPixel16 m_pxBack;       // background reference
};
