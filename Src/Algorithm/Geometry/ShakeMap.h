// Shot alignment: measures how a second photo of a scene (a hand-held burst or an exposure bracket) is shifted,
// turned and scaled against a reference photo, as the affine SHAKE_MAP from reference pixels to the photo. Blocks
// of the reference are matched by normalised cross-correlation on a coarse copy first and refined at full size; a
// least-squares fit over block rows and columns, refitted twice on the better half of the blocks, gives the map.
// Runs on the algorithm worker behind the progress box (or directly on the caller's thread); the photos belong to
// the caller, who keeps them alive until the run has ended. One object may align several photos against one
// reference in turn; the caller copies m_map.m_Result after each successful run.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"
#include "Src/Algorithm/Geometry/ShakeMapData.h"

// Smallest side of a reference the alignment accepts, in pixels.
constexpr int SHAKE_MAP_MIN_SIDE = 1024;
// Longest side of the level the unguided search runs on: larger photos are first aligned on a copy shrunk by a
// whole factor to at most this.
constexpr int SHAKE_MAP_COARSE_SIDE = 640;
// Widest photo the block means are built for (one running column sum a column).
constexpr int SHAKE_MAP_MAX_WIDTH = 65535;

// The parameter of DoAlgorithm is a SHAKE_MAP_PARAM; the source and destination images are not used.
class CShakeMap : public CAlgorithm
{
public:
    // Kept in memory only and copied whole at the start of a run; it has no size field.
    struct SHAKE_MAP_PARAM
    {
        uint8_t bReserved = 0;     // set by the album (1), not read
        int32_t nReserved1 = 0;    // set by the album (2 or 0), not read
        int32_t nReserved2 = 0;    // set by the album (1 or 2), not read
        uint8_t bWideTolerance = 0; // 0/1, default 0: block brightness may differ by up to 160 instead of 32
                                    // (exposure brackets)
        uint8_t bTripod = 0;        // 0/1, default 0: search radius 1, and a failed alignment keeps the map held
                                    // before the run and counts as success
        CHalvicImage8* pRef = nullptr;   // the reference photo, at least SHAKE_MAP_MIN_SIDE on each side
        CHalvicImage8* pImage = nullptr; // the photo to align, the reference's size
    };
    // The record a job of the shake map carries (CAlgorithmJob).
    using _PARAM_ = SHAKE_MAP_PARAM;

    // One matched block, kept for the fit.
    struct MAP_NODE
    {
        int32_t nCol = 0;        // block column and row in the grid
        int32_t nRow = 0;
        CRectI rect;             // the block in reference coordinates
        double dx = 0;           // displacement of the match: the whole pixels of the search refined to a fraction
        double dy = 0;
        double dResidual = 0;    // disagreement with the current map, weighted by the match's doubt
        double dScore = 0;       // the block's correlation
        uint8_t bEnable = 1;
    };

    // How one level of the build searches a photo of a given long side.
    struct SEARCH_PLAN
    {
        int nScale = 1;        // shrink factor of the coarse level below this one (1: none)
        int nBlock = 8;        // block side, 8 x nScale
        int nRadius = 2;       // radius of the unguided search (coarse level only)
        int nGuidedRadius = 1; // radius of the search around a coarse match
        int nGuidedStep = 1;   // sampling step of that search
    };

    CShakeMap();
    ~CShakeMap() override;

    // The plan of a level whose reference has the long side nLongSide.
    static SEARCH_PLAN PlanSearch(int nLongSide, bool bTripod);

    // The whole alignment. False for a missing record or photo, a photo without pixels, a reference under
    // SHAKE_MAP_MIN_SIDE in either direction, a photo wider than SHAKE_MAP_MAX_WIDTH, photos of different sizes, a
    // failed allocation, no matched block, a fit without a grid row or column of more than 3 selected blocks, or an
    // abort. With bTripod every failure after those size checks (but an abort) ends in true with the map held
    // before the run.
    bool DoAlgorithm() override;

    // Builds and fits this object's map of pImage onto pRef (same size, at most SHAKE_MAP_MAX_WIDTH wide); bTop
    // reports progress. Photos longer than SHAKE_MAP_COARSE_SIDE are first aligned on shrunk copies.
    bool BuildMarchMap(CHalvicImage8* pRef, CHalvicImage8* pImage, bool bTop);
    // m_Ref and m_Cur become YUV copies of the two photos, m_Cur's alpha the mean Y of the nBlock x nBlock window
    // whose top-left corner is the pixel (clipped at the right and bottom edges). False when a copy fails or the
    // photo is wider than SHAKE_MAP_MAX_WIDTH.
    bool PrepareChannel(CHalvicImage8* pRef, CHalvicImage8* pImage, int nBlock);
    // Searches one block of m_Ref in m_Cur within nRadius of pCentre (a top-left corner; null: the block's own),
    // sampling every nStep-th pixel; sets the block's state, displacement, score and brightness difference.
    // Reads only the prepared copies, so blocks may be searched from several threads at once.
    void MarchBlock(CShakeMapData::MAP_RECT* pRect, const CPointI* pCentre, int nRadius, double dThreshold,
                    int nStep) const;
    // Fits m_map.m_Result to the first m_nFitCount nodes on a grid of nCols x nRows blocks. False when no grid row
    // or no grid column holds more than 3 of them, or memory runs out.
    bool CaculateMatrix(int nCols, int nRows);
    // Scores every node against m_map.m_Result, sorts them by residual and keeps nKeep for the next fit (0: the
    // nodes that agree with the map).
    void SelectNodeByMap(int nKeep);

    double MapConvertX(double x, double y) const;
    double MapConvertY(double x, double y) const;

    // The photo's colour at reference pixel (x, y) through map, bilinear with 8-bit weights, alpha 255. False,
    // pixel untouched, for a photo without pixels or a position outside [0, width - 1) x [0, height - 1) (the
    // last column and row are never sampled, nor a position that is not a number).
    static bool GetPixelByMap(const CHalvicImage8* pImage, int x, int y, const SHAKE_MAP& map, CPixel8& pixel);
    // True when the candidate's chroma lies within 16 of the reference's (sum of the two distances).
    static bool UVMarch(int uRef, int vRef, int uCand, int vCand);
    // Sort order of the nodes: residual ascending.
    static bool CompareNodeByError(const MAP_NODE& lhs, const MAP_NODE& rhs);

    std::vector<MAP_NODE> m_rgNodes;
    int m_nFitCount = 0;          // how many of the first nodes the fit uses
    CHalvicImage8* m_pImage = nullptr; // the photo being aligned; not owned
    int m_nRefLongSide = 0;       // long side of the reference of the object's first run: the inlier distance
    CHalvicImage8 m_Ref;          // YUV copy of the reference
    CHalvicImage8 m_Cur;          // YUV copy of the photo, block means in alpha
    int m_nBlockSize = 0;
    SHAKE_MAP_PARAM m_Param;
    CShakeMapData m_map;

private:
    // Sums of m_Cur over every m_nBlockSize square window at step 1, indexed by the window's top-left pixel: Y, Y
    // squared, U and V. Built for the unguided search only, which runs on a photo of at most
    // SHAKE_MAP_COARSE_SIDE a side and tries thousands of windows a block.
    std::vector<uint32_t> m_rgSumY, m_rgSumYY, m_rgSumU, m_rgSumV;

    // The search at this level for every block of the grid: unguided (pCoarse null) or around the matches of the
    // coarse level pCoarse, which is nScale times smaller.
    bool MatchBlocks(const CShakeMap* pCoarse, int nScale, int nRadius, int nStep);
    void BuildWindowSums();
    // The fraction of a pixel by which the whole-pixel match of a matched block is off, from one symmetric
    // Gauss-Newton step on the block's brightness patterns (each normalised to its mean and spread, so an exposure
    // bracket refines as well). 0 for both when the step is undefined or leaves the pixel.
    void RefineMatch(const CShakeMapData::MAP_RECT& rect, double& dSubX, double& dSubY) const;
    // The refinement of each block of the grid at this level, row by row.
    std::vector<double> m_rgSubX, m_rgSubY;
};
