// Stroke growing by colour difference: turns the in/out strokes of the extraction page into an inside mask and a
// matte-area mask, by a watershed-like flood over colour, texture and chroma differences, or over the groups of a
// segment map. Called directly on the calling thread (the page's main thread), one object per request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Stroke map values.
constexpr uint8_t STROKE_NONE = 0;
constexpr uint8_t STROKE_OUT = 1;
constexpr uint8_t STROKE_IN = 3;

// A border point of the grown object: position, mean difference around it (0..1020) and a spare 0.
struct EXPAND_POINT
{
    uint16_t x;
    uint16_t y;
    uint16_t nDif;
    uint16_t nReserved;
};

// Used as a toolbox: no record, no worker run; the algorithm base is only inherited.
class CStrokeGrow : public CAlgorithm
{
public:
    CStrokeGrow();
    ~CStrokeGrow() override;

    // Grows the strokes (a map of the image's size) over the image and writes both masks at the image's size:
    // inside 255 = surely object, area 0 = surely background, with an unknown band between them. Images whose long
    // side is above STROKE_FULL_SIZE_MAX are grown at a long side of STROKE_REDUCED_SIDE. False for missing or
    // mismatched inputs or when an allocation fails.
    bool GrowStroke(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                    std::shared_ptr<CChannel8> pArea, const CHalvicImage16* pImage);
    // Every group touched by an out-stroke becomes background, all else object; the band comes from 2 steps of 3 x 3
    // dilation (area) and 4 of erosion (inside). False for missing or mismatched inputs or a failed allocation.
    bool GrowStrokeByDrop(std::shared_ptr<CChannel8> pStroke, std::shared_ptr<CChannel8> pIn,
                          std::shared_ptr<CChannel8> pArea, const CChannel16* pSegments);

    // The direction-difference map of the image: b right, g left, r below, a above; 0 on the outermost ring.
    bool BuildDifMap(const CHalvicImage16* pImage);
    // m_LabelMap, of the image size nImageWidth x nImageHeight, reduced to w x h by nearest sampling.
    bool ScaleDownMap(int w, int h, int nImageWidth, int nImageHeight);
    // The passes of rising threshold T = 4, 8, .., 260 over m_LabelMap.
    void Grow();
    // The start list of the pass with threshold T: the unlabelled interior pixels next to a label over a step
    // cheaper than T, in scanning order.
    void InitLookupTable(int nThreshold);
    // Both masks from m_LabelMap (255 object): copies, cleared by squares around the object's border points.
    bool MakeTrimap(CChannel8* pIn, CChannel8* pArea);
    // Radius of the square cleared around a border point of mean difference nDif, for a map of long side nLong.
    static int BandRadius(int nDif, int nLong);
    // min(255, 6 |da| + |dY| / 2 + 4 max(|dU|, |dV|)) of two pixels with Y in r, U in g, V in b and texture in a.
    static uint8_t PixelDistance(CPixel8 p, CPixel8 q);

    // Long side up to which the growth runs at full size, and the long side of the reduced growth above it.
    static constexpr uint32_t STROKE_FULL_SIZE_MAX = 2000;
    static constexpr uint32_t STROKE_REDUCED_SIDE = 1024;

    CHalvicImage8 m_DifMap;
    std::vector<uint32_t> m_GrowQueue; // pixel offsets of the current pass, first in first out
    CChannel8 m_LabelMap;              // 0 unlabelled, any other value a label

private:
    // Interior pixels touching a step of each threshold bucket (difference / 4), in scanning order, built once by
    // Grow: a pass only needs to look at the pixels of its own bucket.
    std::vector<uint32_t> m_rgBucketStart;
    std::vector<uint32_t> m_rgBucket;
    bool m_bBuckets = false;
};
