// The 8 x 8 integer DCT and its inverse in 13-bit fixed point (the accurate Loeffler-Ligtenberg-Moschytz
// factorisation), scaled to the JPEG normalisation: a flat block of f has the DC coefficient 8 f. Coefficients
// travel in zigzag order. Pure functions, any thread; the JPEG size optimiser measures coefficient energy with them.
#pragma once

#include <cstdint>

// Natural index 8 u + v (u vertical, v horizontal frequency) -> position in the zigzag sequence.
extern const uint8_t DCT_ZIGZAG[64];

// Forward transform of the 8 x 8 block at pSamples (rows nStride ints apart, used as they are, no level shift) into
// 64 coefficients in zigzag order. A coefficient beyond the 16-bit range (samples far outside 12 bits) is clamped.
void CDct(const int* pSamples, int16_t* pCoefficients, int nStride);
// Inverse transform of 64 zigzag-ordered coefficients into 8 x 8 ints at pOutput, rows nStride ints apart; values are
// neither level-shifted nor clamped. Only the 8 ints of each output row are written.
void idct(const int16_t* pCoefficients, int* pOutput, int nStride);
