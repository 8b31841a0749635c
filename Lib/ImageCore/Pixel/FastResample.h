// Fast fixed-point resamplers of the image core for screens, thumbnails, icons and dialog effects: box sampling of
// 8-bit and 16-bit images, a bilinear resize of a source window, a coverage-weighted thumbnail shrink, a separable
// integer Gaussian blur and a block-average reduction of 16-bit images. Positions and weights go into tables once a
// call, so the pixel loops run without division or floating point. Every call outside the limits below is refused
// with false and writes nothing; a destination is never the source (except where a call only copies).
#pragma once

#include "Lib/ImageCore/CoreUtil.h"

class CHalvicImage8;
class CHalvicImage16;
struct CPixel8;

// Limits of the per-call tables.
constexpr int FAST_SUBSAMPLE_MAX_SAMPLES = 256; // samples a side of one output pixel (sums stay within 32 bits)
constexpr int FAST_RESAMPLE_MAX = 10000;        // output columns and rows of FastResample
constexpr int THUMB_SHRINK_MAX = 512;           // output columns and rows of FastThumbShrink
constexpr int LEVEL_RESAMPLE_MAX = 256;         // level of ImageLevelResample (the callers' limit)
constexpr int BLUR_FLAT_MAX_SIGMA = 16;         // sigma of GaussBlurFlatLevel8 (kernel of 33 taps)

// Each output pixel is the mean (truncated) of n x n point samples of rcSrc: output (x, y) averages source pixels
// (X[x n + i], Y[y n + j]) with X[k] = left + k * width / (w n) and Y alike. A width or height below 1 becomes 1;
// a rectangle of width 0 stands for the whole source; when the source already is w x h the destination becomes a
// plain copy. False for n outside 1..FAST_SUBSAMPLE_MAX_SAMPLES or a rectangle not inside the source.
bool FastSubSampleResize(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int nSamples,
                         const CRectI& rcSrc);
// The same sampling on a 16-bit image (the mean taken in linear light), converted into pDst with To8Bit(nType).
// Width and height must be at least 1.
bool FastSubSampleResize16(const CHalvicImage16* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int nSamples,
                           const CRectI& rcSrc, int nType);
// Bilinear resampling with 8-bit weights summing to 255 (so white comes out as 252 or 253) of the source window
// (x, y, nSrcWidth, nSrcHeight), -1 for a size meaning up to the edge, into the first nWidth x nHeight pixels of
// the existing destination (nWidth a row). With bAlphaOnly only the alpha bytes are written. Width and height must
// lie in 2..FAST_RESAMPLE_MAX and the destination must hold nWidth x nHeight pixels.
bool FastResample(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int x, int y,
                  int nSrcWidth, int nSrcHeight, bool bAlphaOnly);
// Each output pixel blends the four source pixels at the corners of its footprint in the window by how much of
// them it covers. The destination is created at nWidth x nHeight, each in 1..THUMB_SHRINK_MAX.
bool FastThumbShrink(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nWidth, int nHeight, int x, int y,
                     int nSrcWidth, int nSrcHeight);
// Separable blur with a 33-tap integer kernel (weights of base 2.7188282 scaled to 2048). The horizontal pass uses
// only 2 sigma - 1 taps, so the interior keeps only part of its brightness (about 0.40 for sigma 1, 0.55 for
// sigma 2); callers scale it back. Sigma must lie in 1..BLUR_FLAT_MAX_SIGMA. pDst may be pSrc.
bool GaussBlurFlatLevel8(const CHalvicImage8* pSrc, CHalvicImage8* pDst, int nSigma);
// One line of the blur: output i weighs source positions max(0, i - half + 1) .. min(n, i + half) - 1 (steps of
// nSrcStep pixels) with pKernel[16 + j - i]; a window cut at either end is divided by the weights it used, a whole
// one shifted by 11. pKernel holds 33 ints; nHalf must lie in 1..16 (otherwise nothing is written).
void BlurLine(const CPixel8* pSrc, CPixel8* pDst, int nSrcStep, int nDstStep, const int* pKernel, int nHalf, int n);
// Block means of the 16-bit image by an integer level: ceil (bRoundUp) or floor of width / level by height / level;
// edge blocks may be smaller. A level of 1 or less copies; above LEVEL_RESAMPLE_MAX it is refused.
bool ImageLevelResample(const CHalvicImage16* pSrc, CHalvicImage16* pDst, int nLevel, bool bRoundUp);
