// HDR merge: blends an exposure bracket of two or three aligned 8-bit photos into one 16-bit picture. Each photo has
// a base weight, and a blurred brightness map of one photo shifts weight towards the darker exposure where the
// scene is bright and towards the brighter one where it is dark; the contrast is stretched last. Every photo is
// sampled through its alignment map, so the result lies on the reference photo's pixel grid. Runs on the algorithm
// worker (the HDR dialog's previews) or directly on the caller's thread; the photos belong to the caller, who keeps
// them alive until the run has ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Geometry/ShakeMapData.h"

// Shots of a bracket, and the full weight of a pixel's blend.
constexpr int HDR_MAX_PHOTOS = 3;
constexpr int HDR_WEIGHT_ONE = 256;

// The parameter of DoAlgorithm is a CHDRMerge::_PARAM_; the source image gives the size and the pixels that no photo
// covers, the destination receives the merge.
class CHDRMerge : public CAlgorithm
{
public:
    // Kept in memory only and copied whole at the start of a run; it has no size field.
    struct _PARAM_
    {
        int32_t nPhotos = 2;                               // 3 for three photos; any other value means two
        CHalvicImage8* pPhoto[HDR_MAX_PHOTOS] = {};        // darkest to brightest; with two photos the first and
                                                           // third, the middle one null
        CHalvicImage8* pGrayPhoto = nullptr;               // the photo whose brightness steers the weights
        int32_t nEnhance = 0;                              // slope of the weight shift with brightness, default 0
        int32_t nHigh = 0;                                 // base weight of the darkest photo, 0..256
        int32_t nMid = 0;                                  // share of the middle photo; not read (it follows from
                                                           // the other two)
        int32_t nShadow = 0;                               // base share of the brightest photo, 0..256; nHigh +
                                                           // nShadow at most 256
        SHAKE_MAP rgMaps[HDR_MAX_PHOTOS];                  // each photo's alignment onto the reference grid,
                                                           // identity by default
        int32_t nRadius = 0;                               // blur radius of the brightness map in pixels; 0 or
                                                           // less: no blur
    };

    CHDRMerge();
    ~CHDRMerge() override;

    // Checks the record and the images, then the merge: the destination becomes a copy of the source, MergeShots
    // blends the photos into it, and CAutoLevel::AutoContrast (1 per mille) stretches it when it can. False, with
    // the destination untouched, for a missing record, source or destination, a missing photo or brightness photo,
    // a photo of another size than the source, an alignment map that is not a finite map of positive
    // determinant, or base weights outside 0..256 or summing above 256. False later only when memory runs out or
    // the blur fails (the destination may then hold the source copy).
    bool DoAlgorithm() override;

    // m_GrayMap: the 16-bit linear value of each pixel's grey (3 R + 6 G + B) / 10 of the brightness photo, blurred
    // with a radius of nRadius first when it is above 0. False when memory runs out or the blur fails.
    bool PrepareGrayMap();
    // The blend of a checked record (m_Param) into the destination, which already holds the source's size and
    // pixels: weight tables, the brightness map, and every pixel's weighted mean of the photos that cover it (a
    // pixel no photo covers keeps the destination's). No contrast stretch. False when PrepareGrayMap fails.
    bool MergeShots();
    // The weights of the darkest, middle and brightest photo at brightness level g (0..65535) of m_Param: they sum
    // to HDR_WEIGHT_ONE with three photos.
    void GetWeights(int g, int& w0, int& w1, int& w2) const;

    _PARAM_ m_Param;
    CChannel16 m_GrayMap;

private:
    // True when the record and the images may be merged into the destination.
    bool CheckInput() const;
};

static_assert(offsetof(CHDRMerge::_PARAM_, nRadius) + sizeof(int32_t) == 276, "the HDR record ends at byte 276");
