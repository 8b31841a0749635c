// Block-matching noise reduction: the luminance is first smoothed along the local edge direction, then each small
// block is moved toward the weighted mean of the best-matching 5 x 5 patches nearby (a match compares luminance and
// edge strength), less so on strong edges; an optional colour pass cleans the chroma as the non-local-means filter
// does. The skin smoothing runs it as a nested step with its own 20-byte record; it has no history step of its own.
//
// The block pass reads pixels that earlier blocks wrote, so its defined result is the one of a single top-down
// sweep. It runs as a wavefront: each block row is a strip of its own, and a block starts only once the row above
// has finished every block that can touch the same pixels, so rows run side by side a few blocks apart and every
// block reads exactly what the single sweep would give it, whatever the number of helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Filters/Noise/NoiseColorPass.h"

class CNoiseReduction : public CNoiseColorPass
{
public:
    // 20 bytes in memory (no history step stores it).
    struct _PARAM_
    {
        uint16_t nSize;         // 20
        uint8_t rgReserved0[2]; // zero
        int32_t m_nAmount;      // strength, 0..199 (clamped into that range when run), default 0
        int32_t m_bCleanColor;  // non-zero: run the colour pass; default 0
        int32_t m_bSkipLuma;    // non-zero: skip the block pass (only the edge-directed smoothing stays); default 0
        uint8_t m_nMode;        // 0, 2 or another value: the block geometry (BLOCK_SETUP below); default 0
        uint8_t rgReserved1[3]; // zero

        _PARAM_();
    };

    // The values a strength gives (integer arithmetic on the strength clamped to 0..199, so at most 20 matches).
    struct STRENGTH_SETUP
    {
        int nMatches;        // K = a / 10 + 1
        int nColorRadius;    // a / 15 + 3
        int nColorTolerance; // 140 a + 3000
        int nEdgeStrength;   // S = 60 a / 100 + 40: the share in percent of the change kept on the strongest edges
    };
    static STRENGTH_SETUP DecideStrength(int nAmount);

    // The block geometry a mode gives: margin M between a 5 x 5 patch and its written c x c square (c = 5 - 2 M),
    // search radius R and the city-block distance up to which candidates are skipped; mode 2 also searches half-size
    // planes.
    struct BLOCK_SETUP
    {
        int nMargin;
        int nSearchRadius;
        int nMinDistance;
        bool bHalfSize;
    };
    static BLOCK_SETUP DecideBlocks(uint8_t nMode);

    // The most matches a block keeps.
    static constexpr int MATCHES_MAX = 20;
    // Pictures narrower and lower than this come back unchanged.
    static constexpr uint32_t SIDE_MIN = 256;

    CNoiseReduction();
    ~CNoiseReduction() override;

    // The destination (created at the source's size, or the source itself) becomes the filtered picture. False,
    // destination untouched, without a source or record or for a size field below 2; false with the destination an
    // unchanged copy of the source when memory runs out. An abort returns true with the unchanged copy or a partly
    // filtered RGB picture.
    bool DoAlgorithm() override;
    // Block rows [nFrom, nTo) of the block pass, or rows of the colour pass.
    bool ProcessRows(int nFrom, int nTo) override;
    bool PrepareTaskBlock(ALGORITHM_TASK* pTask, CHalvicImage16* pSrcBlock, CHalvicImage16* pDstBlock) override;

    // Edge map, direction map and edge-directed smoothing of m_LumaChannel (and of the work image's Y and alpha
    // slots). False when a plane cannot be allocated.
    bool BuildEdge();
    // In mode 2 the edge map and the luminance become half-size; otherwise nothing. False when memory runs out.
    bool PrepareSmallSrc();
    // pChannel becomes (width / 2) x (height / 2), each value the truncated mean of its 2 x 2 block (empty when a
    // side would be 0). False when memory runs out.
    static bool PrepareSmall2(CChannel16* pChannel);
    // Where the candidates of the block at (x, y) are searched: halved in mode 2.
    void GetSrcXY(int* x, int* y) const;
    // One block whose 5 x 5 patch starts at (x, y).
    void ProcessBlock(int x, int y);

    _PARAM_ m_Param;
    CChannel16 m_LumaChannel; // edge-smoothed luminance, the source of candidate patches (full or half size)
    CChannel16 m_EdgeMap;     // edge strength of every pixel (full or half size)
    int m_nMatches = 8;       // K
    int m_nEdgeStrength = 75; // S
    int m_nMargin = 1;        // M
    int m_nMinDistance = 1;
    int m_nSearchRadius = 4; // R
    bool m_bHalfSize = false; // mode 2: candidates come from half-size planes
    CHalvicImage16 m_WorkImage; // YUV working copy: Y filtered in place, alpha the edge strength
    int m_nMatchLimit = 2147483647;

private:
    // The colour pass on the work image, its luminance copy in m_LumaChannel. False when memory runs out.
    bool SmartUVClean();
    // The block pass over all block rows, as a wavefront on the helper pool. False when a strip failed.
    bool RunBlockPass();
    // Waits until block row nRow has finished at least nBlocks blocks (all of them once it has ended).
    void WaitForBlocks(int nRow, int nBlocks) const;
    // Declares block rows [nFrom, nTo) ended without (further) work, once the row above has ended, so the rows
    // below never wait for blocks that will not come and never overtake a row still writing.
    void EndRowsUnprocessed(int nFrom, int nTo);

    // The wavefront: blocks finished per block row, blocks a row, and how many blocks apart two blocks can still
    // touch the same pixels.
    std::unique_ptr<std::atomic<int>[]> m_rgBlocksDone;
    int m_nBlocksX = 0;
    int m_nBlockRows = 0;
    int m_nWaveReach = 0;
};
