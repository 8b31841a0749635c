// The colour-range selection's builder: a soft selection (0..255 a canvas pixel) of one layer from five criteria - a
// hue range with its saturation and lightness weights, three tone bands (highlights, midtones, shadows) and the edge
// strength - and its preview picture, the layer laid over a checkerboard either as a grey mask of the selection or
// with the selection as its transparency. Pure functions of the layer, its offset on the canvas, the canvas size, the
// criteria and the range: the colour range dialog calls them on the current layer, tests and benchmarks directly.
// Any thread; the functions keep no state and split large planes into row bands on the strip runner.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/SizeI.h"

class CChannel8;
class CHalvicImage8;
class CHalvicImage16;

// The 16-bit linear values of the sRGB levels 64, 100, 160 and 192: where the tone bands change.
constexpr int TONE_T64 = 3334;
constexpr int TONE_T100 = 8283;
constexpr int TONE_T160 = 22840;
constexpr int TONE_T192 = 34244;

// Preview modes: the selection as a grey mask, or as the layer's transparency.
constexpr int PREVIEW_GREY_MASK = 1;
constexpr int PREVIEW_TRANSPARENCY = 2;
// The checkerboard behind the preview: cells of this side, light cells on even (x / side + y / side).
constexpr int CHECKER_CELL = 8;
constexpr uint8_t CHECKER_DARK = 160;
constexpr uint8_t CHECKER_LIGHT = 240;

// What a pixel is selected by, and the hue range of the colour criterion.
struct COLOR_RANGE_CRITERIA
{
    bool bColorRange = false;
    bool bHighlights = false;
    bool bMidtones = false;
    bool bShadows = false;
    bool bEdges = false;
    int32_t rgMarks[4] = {35000, 39000, 43000, 46000}; // the range bar's marks p0..p3, 0..65535
    int32_t nOffset = 0;                                // the range bar's hue shift

    bool HasCriterion() const { return bColorRange || bHighlights || bMidtones || bShadows || bEdges; }
};

// The trapezoid over v: 0 below a, rising to 255 at b, 255 up to c, falling to 0 at d, 0 from d on (integer
// arithmetic, truncating).
int GetBrightAlpha(int a, int b, int c, int d, int v);
// Soft union of two weights: (b * 255 + a * (255 - b)) / 255.
uint8_t AddAlpha(uint8_t a, uint8_t b);

// The selection of the layer image placed at ptOffset on a canvas of sizeCanvas: pChannel becomes canvas-sized, 0
// outside the layer, and each layer pixel gets the criteria's combination (the tone bands in order by soft union,
// the colour weight multiplied in, the edges weighting what the others gave or 255). False when the canvas is empty
// or the channel cannot be made.
bool BuildChannel(CChannel8* pChannel, const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas,
                  const COLOR_RANGE_CRITERIA& criteria);

// The canvas pixels the layer covers: [x0, x1) x [y0, y1), empty when it covers none.
struct LAYER_BOUND
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};
LAYER_BOUND LayerBoundOnCanvas(const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas);

// The 8-bit sRGB grey of the layer on a canvas of that size: (3R + 6G + B) / 10 through the sRGB table inside the
// layer, 0 elsewhere. False when the plane cannot be made.
bool MakeGreyPlane(CChannel8* pGrey, const CHalvicImage16& layer, CPointI ptOffset, CSizeI sizeCanvas);
// The edge strength of the grey plane inside the bound: with the 3 x 3 neighbourhood, the larger of |upper row sum -
// lower row sum| and |left column sum - right column sum|, at most 255; 0 on the bound's outermost rows and columns
// and outside it. pEdge becomes the grey plane's size; false when it cannot be made.
bool MakeEdgeMap(CChannel8* pEdge, const CChannel8& grey, const LAYER_BOUND& bound);
// Weights the channel by the edge strength of the layer's grey: channel * edge / 255 inside the layer, the bound's
// outermost rows and columns 0. Nothing changes when the bound is narrower or lower than 3 pixels or the planes
// cannot be made.
void BlendWithEdge(CChannel8* pChannel, const CHalvicImage16& layer, CPointI ptOffset);

// Limits the mask to the current selection: mask * current / 255 a byte. Nothing without a current selection or
// when the two differ in size.
void BlendingWithCurMask(CChannel8* pMask, const CChannel8* pCurrent);

// The preview at canvas size: the layer in 8-bit sRGB (transparent outside it), with the selection as grey (mode
// PREVIEW_GREY_MASK) or as alpha (PREVIEW_TRANSPARENCY), laid over the checkerboard where not opaque. False when the
// channel is not canvas-sized or the picture cannot be made.
bool PreaprePreviewBitmap(CHalvicImage8* pPreview, const CChannel8& channel, const CHalvicImage16& layer,
                          CPointI ptOffset, CSizeI sizeCanvas, int nPreviewMode);
