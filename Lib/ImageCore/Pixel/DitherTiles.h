// The error-diffused 16-to-8-bit conversion of CHalvicImage16::To8BitWithDither run on the image core's strips, for
// large images that must convert fast (the editor's copy). A pixel's error reaches only the pixel to its right and
// the two below it, so a tile of the image can be converted once the tile to its left and the tile above it are
// done: the helpers take the tiles as they become ready, and the bytes equal the one-pass conversion.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"

// Converts image into pImage8 (created to its size) as image.To8BitWithDither(pImage8, nType) does, byte for byte,
// leaving image untouched. Small images and a single strip thread take the one-pass conversion. False when the
// image is empty, pImage8 cannot be created, memory fails or the strip work is aborted (pImage8 then holds an
// unfinished picture).
bool To8BitWithDitherInTiles(const CHalvicImage16& image, CHalvicImage8* pImage8, int nType);
// The same in tiles of nTileRows x nTileColumns pixels whatever the image's size and the thread count.
bool To8BitWithDitherInTiles(const CHalvicImage16& image, CHalvicImage8* pImage8, int nType, int nTileRows,
                             int nTileColumns);
