// The edit view's picture of a layered document: the visible layers over a checkerboard at display size (never at
// image size), the selection's outline at that size and its striped drawing, the histogram of the current layer and
// the view thumbnail the page's tab shows. Functions of their arguments only: no sprite, no window. The view calls
// them on the main thread, except DrawSelectionOutline, which runs on the render thread under the view's sprite lock.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

class COVDoc;
class COVLayer;

// The checkerboard behind the layers: squares of 8 composite pixels, light where (column / 8 + row / 8) is even.
constexpr int VIEW_CHECKER_CELL = 8;
constexpr uint16_t VIEW_CHECKER_EVEN = 0xF0F0;
constexpr uint16_t VIEW_CHECKER_ODD = 0xA0A0;
// The colour conversion of the display composite: 16-bit working space to 8-bit sRGB.
constexpr int VIEW_DISPLAY_TYPE = COLOR_SPACE_SRGB;
// The view thumbnail's longer side.
constexpr int VIEW_THUMB_SIDE = 200;
// The histogram picture's width (one column a bin), the pixels it samples at most and the counted pixels below which
// it stays blank.
constexpr int VIEW_HISTOGRAM_BINS = 128;
constexpr uint32_t VIEW_HISTOGRAM_SAMPLES = 300000;
constexpr uint32_t VIEW_HISTOGRAM_MIN_COUNTED = 1280;

// The one or two layer columns (or rows) one composite column (or row) samples; n0 below 0: none.
struct VIEW_SAMPLE_PAIR
{
    int32_t n0 = -1;
    int32_t n1 = -1;
};

// Fills the image with the checkerboard (alpha opaque).
void FillViewChecker(CHalvicImage16* pImage);

// The sample table of nCount composite columns (bRows false) or rows over the shown part [nShownStart, nShownStart +
// nShownSize) of the canvas, for a layer at nLayerOffset with nLayerSize columns (rows). Entry i samples layer pixel
// b of the position p = nShownStart + i * nShownSize / nCount - nLayerOffset, b being p truncated toward zero and,
// for a negative p, one less: (b, b + 1) inside the layer, (b, b) on its last pixel, none outside. A row sampling
// less than one pixel above the layer (b = -1) takes the layer's first row; a column left of the layer takes
// nothing. Entries are 32-bit and the table has one entry per composite pixel, so views and layers of any size
// composite.
void BuildViewSampleTable(std::vector<VIEW_SAMPLE_PAIR>* pTable, int nCount, int nShownStart, int nShownSize,
                          int nLayerOffset, int nLayerSize, bool bRows);

// The working composite of the document's visible layers, bottom first, over the checkerboard, created at
// nWidth x nHeight, and, when pPicture is given, its display picture (the same as To8Bit with VIEW_DISPLAY_TYPE),
// made in the same pass. Each row is finished while it is in the cache, the rows spread over the helper pool. Holds
// the document's lock and the layers' locks throughout. False when an image cannot be created or a strip fails.
bool ComposeView(COVDoc& doc, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight, CHalvicImage16* pImage,
                 CHalvicImage8* pPicture = nullptr);

// The part rcPart (composite pixels, inside nWidth x nHeight) of what ComposeView makes: pImage (and pPicture) are
// created at the part's size and hold exactly the bytes of that part of the whole composite. The view recomposes
// only what a change touched this way. False as ComposeView, and for a part that is empty or leaves the composite.
bool ComposeViewPart(COVDoc& doc, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight, const CRectI& rcPart,
                     CHalvicImage16* pImage, CHalvicImage8* pPicture = nullptr);

// The composite pixels (of the nWidth x nHeight composite of rcSrc) whose samples may read a document pixel of
// rcDoc: the part to recompose after the pixels of rcDoc changed, clipped to the composite; empty when none.
CRectI ViewPartOfDocRect(const CRectI& rcDoc, const CRectI& rcSrc, int nWidth, int nHeight);

// The selection's outline at the composite's size nWidth x nHeight: the selection is sampled at the nearest pixel of
// rcSrc at dRatio, and an outline pixel (1) is a pixel at or above half the selection's peak that lies on the map's
// border or has a 4-neighbour below that half; every other pixel is 0. *pPeak receives the peak. False, with the
// outline untouched, when the selection has no plane, its peak is 1 or less, or the outline cannot be created.
bool BuildSelectionOutline(const CChannel8& selection, const CRectI& rcSrc, double dRatio, int nWidth, int nHeight,
                           CChannel8* pOutline, uint32_t* pPeak);

// Draws the outline onto the canvas with the outline's top-left at ptOrigin (clipped to the canvas): each pixel
// under an outline pixel (i, j) is mixed toward white when floor((i + j + nPhase) / 4) is even and toward black when
// it is odd, at opacity nOpacity (0..255) through the sprite engine's blend tables: diagonal stripes four pixels
// wide that move one pixel with each step of nPhase. Nothing without the blend tables.
void DrawSelectionOutline(CHalvicImage8* pCanvas, CPointI ptOrigin, const CChannel8& outline, uint32_t nOpacity,
                          int nPhase);

// The histogram picture of an image: VIEW_HISTOGRAM_BINS x nHeight, cleared to zero, then, from every
// (pixel count / VIEW_HISTOGRAM_SAMPLES)-th pixel with an alpha above 0, the red, green and blue bars drawn dark and
// additively on black and the area under the grey bars lifted to light tones. It stays blank without an image, with
// fewer than VIEW_HISTOGRAM_MIN_COUNTED counted pixels or all bins empty. False only when the picture cannot be made.
bool DrawViewHistogram(const CHalvicImage16* pImage, int nHeight, CHalvicImage8* pPicture);

// The view thumbnail: the composite picture reduced so its longer side is VIEW_THUMB_SIDE (sides truncated), each
// output pixel the mean of the source pixels its footprint covers, its lower half fading toward transparency
// (row r of th: alpha min(255, (th - r) * 512 / th)). False, the thumbnail untouched, when a side would be 0 or the
// reduction fails.
bool MakeViewThumb(const CHalvicImage8& picture, CHalvicImage8* pThumb);
