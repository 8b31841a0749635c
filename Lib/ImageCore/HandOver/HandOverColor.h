// The colour of the plug-in hand-over: the host's samples are sRGB-encoded 16-bit values, the program works in
// linear light with Adobe RGB (1998) primaries. These turn one into the other: the sRGB curve each way on 16-bit
// values, and the primaries' matrices. Every result is clamped to 0..65535 and truncated toward zero, so the reader
// and writer of the hand-over file and any caller of the single-value functions give the same numbers.
// No window library; any thread (the tables are built once, on first use).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"

// sRGB-encoded to linear, and back, on x = v / 65535.
uint16_t GammaToLine(uint16_t v);
uint16_t LineToGamma(uint16_t v);
// A working pixel (linear, Adobe RGB primaries) to sRGB primaries and the sRGB curve; alpha unchanged.
CPixel16 aRGBToGamma16(CPixel16 px);
// A host pixel (sRGB-encoded red, green, blue) to a working pixel with the given alpha.
CPixel16 GammaToWorking16(uint16_t r, uint16_t g, uint16_t b, uint16_t a);

// Whole rows: nCount host pixels of nPlanes samples (3: alpha 65535, 4: the fourth sample) into working pixels, and
// working pixels into 4-sample host pixels. The same values as the single-pixel functions, from tables.
void HandOverRowToWorking(const uint16_t* pSamples, int nPlanes, CPixel16* pOut, int nCount);
void WorkingRowToHandOver(const CPixel16* pIn, uint16_t* pSamples, int nCount);
