// In/out matting: from an inside mask and a matte-area mask of a photo, a soft alpha and the object's own colours.
// One object serves one run on the worker (or nested in another algorithm on its thread): status map, colour
// expansion into the uncertain band, coarse alpha, foreground colours, then an optional matting-Laplacian refinement.
// The record shares its two masks with the caller; the run takes its own reference, so the caller may drop its
// record after starting the run, but must not change the masks while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Status values of the status map.
constexpr uint8_t INOUT_STATUS_UNKNOWN = 0;
constexpr uint8_t INOUT_STATUS_BACK = 64;
constexpr uint8_t INOUT_STATUS_FORE = 128;

// Hub table bits: the colour word occurs as an object colour (0x80) or a background colour (0x40) in or near the
// hub's block.
constexpr uint8_t HUB_FORE = 0x80;
constexpr uint8_t HUB_BACK = 0x40;

// Largest number of hub blocks along one side, plus one.
constexpr int HUB_GRID = 33;
// Entries of one hub table: one per 16-bit index (colour words use the low 15 bits).
constexpr uint32_t HUB_TABLE_SIZE = 65536;

// The colour hub of one image block: which colour words occur there as object or background colours.
class CColorHub
{
public:
    CColorHub() = default;
    ~CColorHub() { Free(); }
    CColorHub(const CColorHub&) = delete;
    CColorHub& operator=(const CColorHub&) = delete;

    // Allocates the table (not cleared); false when it cannot be had.
    bool Create();
    void Free();
    bool Exists() const { return m_pTable != nullptr; }

    CRectI m_rcBlock;            // the block in image pixels
    uint8_t* m_pTable = nullptr; // HUB_TABLE_SIZE bytes indexed by colour word, owned; null while the hub has none
};

// The 15-bit colour word of a working pixel: each of r, g, b taken to 8-bit sRGB through g_sRGBTab on its own (no
// change of primaries), then its top five bits, packed as (r << 10) | (g << 5) | b.
class CWordColor
{
public:
    static uint16_t PixelToWord(CPixel16 px);

    // --- Further operations (InOutExtraColor.cpp) ---
    // The way back: each 5-bit component c to the 8-bit index c * 8 (31 to 255), decoded through g_sRGB; alpha
    // 65535.
    static CPixel16 WordToPixel(uint16_t nWord);
    // Sum of the absolute differences of the three 5-bit components (0 .. 93).
    static uint16_t Distance(uint16_t nWordA, uint16_t nWordB);
};

// --- Further in/out operations that the pipeline does not call (InOutExtraColor.cpp, InOutBorder.cpp) ---
// The 5-bit index of an 8-bit component (value >> 3): the cell layout of the colour words.
uint16_t ColorIndex(uint8_t nValue);
// Fills the pixels of pColours whose alpha is not 255 with the coverage-weighted mean colour of a Gaussian blur of
// standard deviation dSigma; a pixel whose blurred alpha is 16 or less becomes all zero. The number of pixels left
// empty, or -1 (image unchanged) when the blur fails.
int ExpandColor8(CHalvicImage8* pColours, double dSigma);
// Roughness (largest grey step to a 4-neighbour) of the object pixels (status 128) against the other known pixels
// (nonzero status): the ratio of their RMS values, held in 0.1 .. 10; 1 when a side has no pixel, the grey cannot
// be built or the sizes differ.
double StatisticFBSmoothy(const CHalvicImage16* pImage, const CChannel8* pStatus);

// Started with the photo as source, a destination of the photo's size (an empty destination is made a copy of the
// photo) and a CInOutMatting::_PARAM_ as parameters. Runs as one piece on its own thread, without strips.
class CInOutMatting : public CAlgorithm
{
public:
    // Held in memory only (it carries shared pointers): copied with its C++ copy, never byte by byte.
    struct _PARAM_
    {
        uint16_t nSize;                       // bytes of the record, sizeof(_PARAM_)
        uint8_t nMode;                        // kind of run set by the caller (1 optimise, 2 matting); default 0;
                                              // the pipeline does not branch on it
        std::shared_ptr<CChannel8> pchInside; // inside mask, photo size: above 128 = object; default empty
        std::shared_ptr<CChannel8> pchArea;   // matte-area mask, photo size: 128 or more = object or uncertain
                                              // band, below = background; default empty
        uint32_t nBorderRadius;               // pixels, radius kept for border work; default 2; not read here
        uint32_t nRefinePasses;               // relaxation passes of the refinement, 0..; default 2
        uint8_t bNoRefine;                    // 1: skip the refinement, reduced-run colour rule; default 0

        _PARAM_();
        ~_PARAM_();
        _PARAM_(const _PARAM_&) = default;
        _PARAM_& operator=(const _PARAM_&) = default;
    };

    // One seed of the edge-colour withdrawal (RemoveColorInEdge).
    struct SEP_POINT
    {
        int x = 0;          // column of the point, inside the image
        int y = 0;          // row of the point, inside the image
        CPixel8 color;      // the colour withdrawn around the point, 8-bit sRGB; default all zero
        int16_t nSteps = 0; // neighbour steps the withdrawal may still spread; 0 or less does nothing

        SEP_POINT() = default;
        SEP_POINT(int nX, int nY, CPixel8 pxColor, int16_t nStepsLeft)
            : x(nX), y(nY), color(pxColor), nSteps(nStepsLeft)
        {
        }
    };

    CInOutMatting();
    ~CInOutMatting() override;

    // The whole run. False when the masks are missing or not of the photo's size, no pixel is unknown, an
    // allocation fails, the refinement fails or the job is aborted; the destination then holds what the steps
    // had written (nothing before the coarse alpha).
    bool DoAlgorithm() override;

    // The steps, in this order, on the members below. Public so that tests can drive them one by one.
    // Status map and the known colours; false when nothing is unknown or an allocation fails.
    bool InitStatus();
    // Likelihood, hubs, hub expansion and filling of the colour estimates.
    bool ExpandColor();
    // Coarse alpha and confidence; ends with CaculateForeColor.
    bool CoarseMatte();
    // Object colours of the unknown and object pixels from the coarse alpha.
    bool CaculateForeColor();

    // Likelihood of belonging to the object from two colour-path distance maps; pOut is created at the status
    // map's size.
    static bool CalculateDistancePosibilities(const CHalvicImage16* pSrc, const CChannel8* pStatus, CChannel8* pOut);
    // Colour-path distance from the pixels whose status is nValue: 0 on them, 65535 where the growth did not reach.
    static bool CalculateDistance(const CHalvicImage16* pSrc, const CChannel8* pStatus, uint8_t nValue,
                                  CChannel16* pOut);
    bool BuildHubs();
    void ExpandByHubs();
    // Fills the unknown pixels of pColours that have no estimate from the estimates around them.
    bool ExpandRest(CHalvicImage8* pColours);

    // The object colour that, mixed with the background B at alpha a, gives the observed colour I; a is held at
    // 0.3 or more, the result lies between I and the unmixed colour. The alpha component is a * 65535.
    static CPixel16 ReverseCountColor(CPixel16 B, CPixel16 I, double a);
    // The same with an 8-bit sRGB background, decoded component by component through g_sRGB.
    static CPixel16 ReverseCountColor(CPixel8 B8, CPixel16 I, double a);

    // The members the steps share.
    CChannel8 m_chStatus;     // INOUT_STATUS_* per pixel
    CChannel8 m_chFixed;      // confidence of the coarse alpha, 255 = kept fixed by the refinement
    CHalvicImage8 m_imgFore;  // object colour estimates, 8-bit sRGB; alpha 255 = present, all zero = none
    CHalvicImage8 m_imgBack;  // background colour estimates, same convention
    CChannel8 m_chLikelihood; // object likelihood 0..255
    CColorHub m_rgHubs[HUB_GRID * HUB_GRID]; // hub of block row r, column c at r * HUB_GRID + c
    int m_nHubCell = 0;       // side of a hub block in pixels
    std::vector<SEP_POINT> m_rgSepPoints; // seeds for RemoveColorInEdge, filled by its caller, consumed by it
    _PARAM_ m_param;          // this run's copy of the caller's record

    // --- Further operations that the pipeline does not call (InOutExtraColor.cpp, InOutWithdraw.cpp,
    // InOutBorder.cpp). They work on the members above after InitStatus, on the caller's thread, without progress
    // or abort. Estimates are present with alpha 255; the withdrawals mark with alpha 1 while they sweep. ---

    // True when the status map and both estimate images exist at the source's size: what the operations on the
    // estimates need; each returns at once (doing nothing, false where it has a result) otherwise.
    bool HasEstimateImages() const;
    // Copies into empty unknown pixels of pColours (status map's size) the best matching estimate among the grid
    // pixels (multiples of nStep >= 1) around them, in at most 15 passes. Nothing happens for bad arguments.
    void ExpandColorByNear(CHalvicImage8* pColours, int nStep);
    // Object or background estimates for the unknown pixels whose colour, in a dilated 32 x 32 x 32 colour cube,
    // lies near object colours only or background colours only.
    void GlobalExpanding();
    // Withdraws the estimates of unknown pixels that have an estimate of the other kind of similar colour within
    // max(w, h) / 500 pixels. Always true.
    bool ShrinkEdgeKnowns();
    // Withdraws both estimates of unknown pixels near the object's outer side where the object estimate lies close
    // to the background estimate, the more so against very dark or light backgrounds.
    void AdjustForeByBack();
    // Withdraws, near the edges of the estimated regions, estimates close to the local mean of the other kind next
    // to dark or light backgrounds; a withdrawn object estimate is left as (255, 0, 0, 0).
    void RemoveCloseColor();
    // Spreads the withdrawal of each seed's colour from m_rgSepPoints through matching neighbouring estimates;
    // the list is empty afterwards. False when the done map cannot be had.
    bool RemoveColorInEdge();
    // Spreads red (object mask) and green (background mask) of pMasks (status map's size) into the unknown pixels
    // as values falling from 65534 ring by ring. False when the mark map cannot be had or the size is wrong.
    bool ExpandForeBackMask(CHalvicImage16* pMasks);
    // Re-estimates colour and alpha of the unknown pixels from the object and background means in the
    // m_param.nBorderRadius window; alpha only decreases. pTask's blocks, or the whole images for null. False when
    // an image is missing, the sizes disagree or a plane cannot be had.
    bool RefineBorder(ALGORITHM_TASK* pTask);
    // Debugging aid: the destination's alpha written as a grey picture (format by the path's extension).
    void DumpMask(const wchar_t* pszPath) const;

private:
    // The four hubs around (x, y): rows r0, r1 and columns k0, k1.
    void FindHubs(int x, int y, int& r0, int& r1, int& k0, int& k1) const;
};
