// The row kernel of sprite composition: a row of straight-alpha sprite pixels over a row of the target at a sprite
// opacity, exactly as the blend tables give it. Per pixel, a = Fwd[opacity][source alpha]; a = 0 keeps the target,
// a = 255 copies the source whole (alpha included), otherwise blue, green and red become Fwd[a][s] + Bk[a][d] and
// the target's alpha stays. Knows nothing of sprites or tiles, so tests and benchmarks call it directly.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"

// The vector form (AVX2 or SSE2, whichever the processor has); equal to BlendSpriteRowTable bit for bit. The blend tables
// must exist (PrepareBlendingTable) for the scalar tail.
void BlendSpriteRow(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity);
// The plain table form, one lookup per channel: the reference the vector form is held to.
void BlendSpriteRowTable(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity);
// The SSE2 form alone over the leading multiple of 4 pixels; returns how many it blended (0 where the processor
// lacks SSE2). Lets the tests hold each vector form to the table form on a machine that would pick AVX2.
int BlendSpriteRowSse2(CPixel8* pDst, const CPixel8* pSrc, int nCount, uint8_t nOpacity);
