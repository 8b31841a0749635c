// Image segmentation: divides a photo into groups of similar colour bounded by edges, as a 16-bit segment map of the
// image's size (0 no group, 65535 border, 1..65534 a group number). Run on the worker through DoAlgorithm, whose
// parameter is the segment map itself (a CChannel16*, owned by the caller), or called directly on a local object.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Values of the segment map.
constexpr uint16_t SEGMENT_NONE = 0;
constexpr uint16_t SEGMENT_BORDER = 65535;
// Group numbers handed out at most; one more stops the seeding.
constexpr int SEGMENT_MAX_GROUPS = 65534;
// The group count after the seeding stopped for too many groups.
constexpr int SEGMENT_OVERFLOW_COUNT = 65536;
// Seed threshold of DoAlgorithm: a pixel whose edge strength is at most this is smooth.
constexpr int SEGMENT_THRESHOLD = 12;
// Groups of fewer pixels are dissolved after the first growth.
constexpr uint32_t SEGMENT_MIN_GROUP_PIXELS = 64;
// Images whose long side is above this are seeded on a reduced copy of SEGMENT_SEED_SIDE on the long side.
constexpr uint32_t SEGMENT_FULL_SEED_SIDE = 640;
constexpr uint32_t SEGMENT_SEED_SIDE = 512;

// The parameter pointer of DoAlgorithm is a CChannel16* (the segment map), not a record.
class CImageSegment : public CAlgorithm
{
public:
    // The parameter: the segment map it fills.
    using _PARAM_ = CChannel16;

    CImageSegment();
    ~CImageSegment() override;

    // Converts the source to 8-bit sRGB and segments it into the map. False for a missing map or source, or when the
    // conversion fails; otherwise true whatever the segmentation gave (the caller judges the map).
    bool DoAlgorithm() override;

    // Blur, colour edges, seeds, growth and small-group dissolving. The result is the number of group numbers handed
    // out, or 0 on failure, abort or when the seeding stopped for too many groups (the map then holds the seeds).
    int Segment(const CHalvicImage8* pImage, CChannel16* pMap, int nThreshold);
    // The same on texture edges, seeded at full size without blur. Writes grey into pImage's alpha.
    int TextureSegment(CHalvicImage8* pImage, CChannel16* pMap, int nThreshold);
    // Stores the threshold and seeds the map from m_EdgeMap (at full size up to SEGMENT_FULL_SEED_SIDE, otherwise
    // from a reduced copy of pImage whose seeds are enlarged by nearest sampling). False when an allocation fails.
    bool SegmentInit(const CHalvicImage8* pImage, CChannel16* pMap, int nThreshold);

    // Colour edge strength 0..255 of each pixel (255 on the outermost rows and columns). Writes each pixel's grey
    // into pImage's own alpha first, so alpha takes part in the distances.
    static bool BuildEdge(CHalvicImage8* pImage, CChannel8* pEdge);
    // Texture edge strength from the mean colour and deviation of 7-pixel blocks on either side of each pixel.
    static bool BuildTextureEdge(CHalvicImage8* pImage, CChannel8* pEdge);

    // Connected groups (4-neighbours) of the pixels whose edge strength is at most m_nThreshold, numbered in scanning
    // order; two groups that meet keep the smaller number. The outermost ring becomes SEGMENT_BORDER. More than
    // SEGMENT_MAX_GROUPS numbers stop at once: m_nGroupCount becomes SEGMENT_OVERFLOW_COUNT and the pixels from
    // there on stay 0 (no ring). False when the map cannot be created.
    bool InitGroupSeed(const CChannel8* pEdge, CChannel16* pMap);
    bool InitGroupSeed() { return InitGroupSeed(&m_EdgeMap, m_pGroupMap); }
    // Grows the groups of m_pGroupMap into the ungrouped pixels by rising edge levels m_nThreshold + 1 .. 255; a
    // pixel reached by two groups at once becomes a border. bFinal picks the progress range. False when aborted.
    bool GroupGrows(bool bFinal);
    // Dissolves groups of fewer than SEGMENT_MIN_GROUP_PIXELS pixels and every inner border, then grows again.
    bool BlockOptimize();

    // Every nOld among the samples at offsets nFirst .. nEnd - 1 becomes nNew.
    static void ReplaceGroup(CChannel16* pMap, int nOld, int nNew, uint32_t nFirst, uint32_t nEnd);
    // Mean r, g, b of the block (clipped to the image) and a = 4 x the deviation of r, g, b, limited to 255;
    // (0, 0, 0, 0) for an empty block.
    static CPixel8 GetBlockState(const CHalvicImage8* pImage, CRectI rcBlock);
    // Debugging aid: the map in twelve opaque colours (value mod 12), 0 as all-zero pixels.
    static bool BuildGroupPicture(const CChannel16* pMap, CHalvicImage8* pPicture);

    CChannel8 m_EdgeMap;                // edge strength of the image being segmented
    int m_nThreshold = SEGMENT_THRESHOLD;
    int m_nGroupCount = 0;              // group numbers handed out; SEGMENT_OVERFLOW_COUNT after an overflow
    std::vector<uint32_t> m_LookQueue;  // pixel offsets waiting at the current level, first in first out
    CChannel16* m_pGroupMap = nullptr;  // the map of the last segmentation, owned by the caller
};
