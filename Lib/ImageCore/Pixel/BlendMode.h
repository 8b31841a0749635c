// Layer blend modes: how a layer's pixel combines with the pixel below before the caller mixes the result in by
// the layer's alpha and opacity. The same ids and formulas hold for flattening, merging and on-screen compositing.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// Blend mode ids as stored in a layer record. Ids 3 and 4 and every id not listed behave as normal.
constexpr int BLEND_NORMAL = 0;
constexpr int BLEND_DARKEN = 1;
constexpr int BLEND_LIGHTEN = 2;
constexpr int BLEND_MULTIPLY = 5;
constexpr int BLEND_SCREEN = 6;
constexpr int BLEND_OVERLAY = 7;
constexpr int BLEND_HARD_LIGHT = 8;
constexpr int BLEND_SOFT_LIGHT = 9;
constexpr int BLEND_DIFFERENCE = 10;

// One offered mode with the string-table keys of its menu name and tip (tip null for normal).
struct BLEND_MODE_INFO
{
    int nId;
    const char* szNameKey;
    const char* szTipKey;
};

// The offered modes in menu order; nCount receives their number.
const BLEND_MODE_INFO* GetBlendModes(int& nCount);

// Blends the source (the layer's pixel) onto the backdrop (the pixel below) into pResult. Normal and unknown modes
// copy the source, alpha included; the other modes write only r, g and b and leave the result's alpha as the caller
// set it. The backdrop and source are only read and may be the result itself.
void BlendPixel(const CPixel16* pBackdrop, const CPixel16* pSource, CPixel16* pResult, int nMode);
