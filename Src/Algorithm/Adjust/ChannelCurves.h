// The one pass by which the tone adjustments map an image through tone curves: blue, green and red each through its
// own 65536-entry table, alpha copied, reading the source and writing the destination in the same pass. Shared by
// the tone curve, auto level, brightness and contrast and the five-slider tone adjustment.
#pragma once

#include <cstddef>
#include <cstdint>

class CHalvicImage16;
struct CPixel16;

struct CHANNEL_CURVES
{
    const uint16_t* pBlue = nullptr;
    const uint16_t* pGreen = nullptr;
    const uint16_t* pRed = nullptr;
};

// pOut[i] = pIn[i] mapped through the curves, for nCount pixels.
void MapCurvePixels(const CPixel16* pIn, CPixel16* pOut, size_t nCount, const CHANNEL_CURVES& curves);
// Rows [nFrom, nTo) of dst = those of src mapped through the curves. dst has src's size (or is src).
void MapCurveRows(const CHalvicImage16& src, CHalvicImage16& dst, const CHANNEL_CURVES& curves, int nFrom, int nTo);

// Every row, in strips on the helper pool when the image is large (RunPointRows). False for a missing table.
bool MapCurveImage(const CHalvicImage16& src, CHalvicImage16& dst, const CHANNEL_CURVES& curves);
