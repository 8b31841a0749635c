// The lossless geometric edits of the editor and the edits that change a document's canvas: quarter turns, mirrors
// and rectangular crops of one 16-bit image, one 8-bit plane or a whole layered document (every layer, the selection
// and the saved masks carried along), the four-corner free crop that straightens a quadrilateral of a one-layer
// document, the canvas-size change and the base-layer change that puts a document on a new background picture.
//
// Every operation runs synchronously on the calling thread (its pixel loops as strips of the helper pool when one
// runs), changes its argument in place and keeps the objects' identity: results are built in scratch planes and
// swapped in. A document is changed only once every new plane of the edit exists, so false always leaves it exactly
// as it was. A document turn makes one new plane for each pixel count among its layers (and one for each among its
// selection and masks): the other planes are turned into the blocks that planes before them gave up. The document
// forms run on the thread that changes documents (the main thread): they read the document without its lock and
// hold it, with each changed layer's lock, while they put the results in (the turns into given-up blocks happen
// then). The turns,
// mirrors and crops record no history and leave the changed flag alone; FreeCrop, CavasSize and ChangeBaseLayer set
// the flag. Recording a history step is the caller's business.
//
// Rectangles follow the image core's rule (exclusive right and bottom edges): a crop keeps rc.width x rc.height
// pixels. A crop box whose two corner pixels are both kept is passed as RectFromInclusiveCorners(first, last).
#pragma once

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/RectEdges.h"
#include "Lib/ImageCore/Document/SizeI.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <memory>
#include <vector>

class COVDoc;

class CSimpleTransform
{
public:
    // Corner numbering of a quadrilateral: the top edge runs from 0 to 1, the left edge from 0 to 2.
    static constexpr int CORNER_TOP_LEFT = 0;
    static constexpr int CORNER_TOP_RIGHT = 1;
    static constexpr int CORNER_BOTTOM_LEFT = 2;
    static constexpr int CORNER_BOTTOM_RIGHT = 3;
    static constexpr int CORNERS = 4;
    // Index of each corner model in the coefficient arrays: the affine map through three of the corners.
    static constexpr int MODEL_012 = 0;
    static constexpr int MODEL_013 = 1;
    static constexpr int MODEL_023 = 2;
    static constexpr int MODEL_123 = 3;
    // A free crop must straighten into more than this many pixels each way.
    static constexpr int FREE_CROP_MIN_SIDE = 5;

    // The free crop's map of the unit square (u along the top edge, v down the left edge) onto the quadrilateral:
    // every coefficient is blended over the square from its four corner models, X = a u + b v + c, Y = d u + e v + f.
    struct _FREE_CROP_
    {
        CPointI rgCorners[CORNERS]; // not used: the operations take the corners as an argument
        double a[CORNERS] = {};
        double b[CORNERS] = {};
        double c[CORNERS] = {};
        double d[CORNERS] = {};
        double e[CORNERS] = {};
        double f[CORNERS] = {};
        int nWidth = 0;  // size of the straightened result
        int nHeight = 0;
    };
    _FREE_CROP_ m_FreeCrop;

    // --- Quarter turns and mirrors (SimpleTransform.cpp) ---
    // Image and channel forms: false for a null or empty argument or when the turned plane cannot be had (the
    // argument is then unchanged); the mirrors work in place and fail only on a null or empty argument.
    // RotateRight: result (x', y') = source (y', h - 1 - x'); RotateLeft: source (w - 1 - y', x');
    // FlipHorizon: source (w - 1 - x', y'); FlipVertical: source (x', h - 1 - y').
    bool RotateRight(CHalvicImage16* pImage);
    bool RotateLeft(CHalvicImage16* pImage);
    bool FlipHorizon(CHalvicImage16* pImage);
    bool FlipVertical(CHalvicImage16* pImage);
    bool RotateRight(CChannel8* pChannel);
    bool RotateLeft(CChannel8* pChannel);
    bool FlipHorizon(CChannel8* pChannel);
    bool FlipVertical(CChannel8* pChannel);
    // Document forms: every layer (the bottom one keeps its offset at 0, 0), the selection and the saved masks turn
    // or mirror with the canvas, so each pixel keeps its place relative to the others; the turns exchange the canvas
    // width and height. False for a null document, an empty canvas, an offset that would leave the int range or a
    // plane that cannot be had. Four right turns, a right turn and a left turn, or two equal mirrors give the
    // document back exactly.
    bool RotateRight(COVDoc* pDoc);
    bool RotateLeft(COVDoc* pDoc);
    bool FlipHorizon(COVDoc* pDoc);
    bool FlipVertical(COVDoc* pDoc);

    // --- Crops (SimpleTransformCrop.cpp) ---
    // Keeps the pixels inside rc (a rectangle given backwards is put in order first). False, with the argument
    // unchanged, for a null or empty argument, an empty rectangle, one not wholly inside the plane, or no memory.
    bool Crop(CHalvicImage16* pImage, CRectI rc);
    bool Crop(CChannel8* pChannel, CRectI rc);
    // Crops the document to rc in canvas coordinates (put in order first; it must lie inside the canvas). A layer or
    // saved mask stays only when it overlaps rc by at least 2 columns and 2 rows; it is cut to the overlap and moved
    // by (-rc.x, -rc.y), negative coordinates raised to 0. The selection is cropped and freed when nothing of it is
    // left. The current layer index keeps naming the same layer, or when that was removed the next kept layer above
    // it (else the top one). The whole canvas returns true and changes nothing. False, with the document unchanged,
    // for a null document, an empty rectangle, one outside the canvas, a crop that would leave no layer, or no memory.
    bool Crop(COVDoc* pDoc, CRectI rc);

    // --- Free crop (FreeCrop.cpp) ---
    // Straightens the quadrilateral of the current layer of a one-layer document given by rgCorners (layer
    // coordinates, numbered as CORNER_*) into an upright image of the mean opposite-edge lengths; the canvas takes
    // its size, the layer becomes opaque, and the selection and every saved mask are dropped. False, with the
    // document unchanged, for a null document or corner array, a document without exactly one layer, corners whose
    // outline 0-1-3-2 crosses itself or runs the other way round, a result not above 4 pixels either way, or no
    // memory.
    bool FreeCrop(COVDoc* pDoc, const CPointI* rgCorners);
    // Resamples the image into the straightened rectangle the record describes (FCCaculateParam and FCCaculateSize
    // must have run on this object): bilinear with 8-bit weights, colours only, alpha made opaque. False for a null
    // or empty image, a record without a size, or no memory (the image then unchanged).
    bool FreeCrop(CHalvicImage16* pImage);
    // Fills the coefficient arrays from the four corner models of rgCorners.
    void FCCaculateParam(const CPointI* rgCorners);
    // Fills the result size: the mean lengths of the opposite edges, rounded. A size beyond the int range becomes 0.
    void FCCaculateSize(const CPointI* rgCorners);
    // Replaces (u, v) of the unit square by the image position (X, Y) it maps to.
    void CaculateTrans(double& u, double& v) const;

    // The planes the last turn displaced and did not use again. The next turn takes one of the pixel count it needs
    // as a destination instead of a new block (a picture turned again and again by one object reuses two blocks);
    // the rest are freed then, and all of them with this object.
    struct TURN_SPARES
    {
        std::vector<std::unique_ptr<CHalvicImage16>> rgImages;
        std::vector<std::unique_ptr<CChannel8>> rgChannels;
    };
    TURN_SPARES m_TurnSpares;

    // --- Canvas size and base layer (CanvasSize.cpp) ---
    // Gives the document the canvas sizeNew with the old canvas's top-left corner at ptOffset. The bottom layer
    // becomes a copy of pSrcImage, which must have the size sizeNew; without one it is rebuilt at sizeNew with the
    // old picture at ptOffset and pixFill (alpha included) around it. The other layers and the saved masks move by
    // ptOffset (unclipped); the selection is rebuilt at sizeNew, moved, with zeros around it. Sets the changed flag.
    // The current size without an image returns true and changes nothing. False, with the document unchanged, for
    // a null document, one without layers, a size below 1, an image of another size than sizeNew, an offset that
    // would leave the int range, or no memory.
    bool CavasSize(COVDoc* pDoc, CSizeI sizeNew, CPointI ptOffset, CPixel16 pixFill,
                   const CHalvicImage16* pSrcImage);
    // Makes a copy of pImage the bottom layer and the canvas, and centres the old canvas on it: the other layers,
    // the saved masks and the selection move by ((image width - W) / 2, (image height - H) / 2), rounded toward
    // zero. False for a null document or a null or empty image (the document unchanged), as CavasSize otherwise.
    bool ChangeBaseLayer(COVDoc* pDoc, const CHalvicImage16* pImage);
};

// The four corner models: the affine map (X = a u + b v + c, Y = d u + e v + f) of the unit square that passes
// exactly through the three named corners of rgCorners.
void CaculatePerspective012(const CPointI* rgCorners, double& a, double& b, double& c, double& d, double& e,
                            double& f);
void CaculatePerspective013(const CPointI* rgCorners, double& a, double& b, double& c, double& d, double& e,
                            double& f);
void CaculatePerspective023(const CPointI* rgCorners, double& a, double& b, double& c, double& d, double& e,
                            double& f);
void CaculatePerspective123(const CPointI* rgCorners, double& a, double& b, double& c, double& d, double& e,
                            double& f);
// Bilinear blend over the unit square of four values given at the corners in model order 012 (u = 0, v = 0),
// 013 (1, 0), 023 (0, 1) and 123 (1, 1): the model that ignores the opposite corner weighs most at each corner.
double ComputeParamInside(const double* rgFour, double u, double v);
