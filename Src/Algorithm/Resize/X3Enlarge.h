// The edge-directed three-times enlarger: every source pixel becomes a 3 x 3 block, interpolated channel by channel
// along a direction map built once from the whole colour image. Callers use a local instance on their own thread
// (FracalX3Enlarge); an instance serves one enlargement at a time, and instances share nothing. The passes run as
// row strips on the helper pool of the calling thread's worker where there is one, with the one-thread result.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/Algorithm.h"

// Largest source width or height: three times it is the largest side a document holds.
constexpr uint32_t X3_MAX_SOURCE_SIDE = 21845;

// Largest deblurring strength (30 iterations) and texture strength (the noise then spans nearly the whole range).
constexpr int32_t X3_MAX_DEBLUR = 900;
constexpr int32_t X3_MAX_TEXTURE = 3000;

// True when a source of nWidth x nHeight can be enlarged: both sides in 1..X3_MAX_SOURCE_SIDE and the enlarged
// image's pixels within what one image block holds.
bool X3SizeAccepted(uint32_t nWidth, uint32_t nHeight);

// The direction-map word of one source pixel.
namespace X3Word
{
constexpr uint16_t DIRECTION_MASK = 0x000F;  // bits 0..3: direction index 0..15
constexpr int CELL_SHIFT = 8;                // bits 8..11: cell code = best pattern x 4 + pair code
constexpr int PAIR_SHIFT = 8;                // bits 8..9: 0 no code, 1 rising diagonal smoother, 3 falling
constexpr int PATTERN_SHIFT = 10;            // bits 10..11: 0 rising, 1 falling, 2 horizontal, 3 vertical
constexpr int STRENGTH_SHIFT = 12;           // bits 12..15: peak strength 0..15

inline int Direction(uint16_t w) { return w & DIRECTION_MASK; }
inline int PairCode(uint16_t w) { return (w >> PAIR_SHIFT) & 3; }
inline int BestPattern(uint16_t w) { return (w >> PATTERN_SHIFT) & 3; }
inline int Strength(uint16_t w) { return w >> STRENGTH_SHIFT; }
} // namespace X3Word

// |p.R - q.R| + |p.G - q.G| + |p.B - q.B|; alpha is ignored.
int PxDis(const CPixel16& p, const CPixel16& q);
// p moved nPercent % of the way toward q in R, G and B (p + trunc((q - p) x nPercent / 100)); alpha is p's.
CPixel16 BPx(const CPixel16& p, const CPixel16& q, int nPercent);
// trunc(sqrt(max(0, (b - a) x (b - c)))): positive only when b lies above both a and c or below both.
int GetPeakValue(uint16_t a, uint16_t b, uint16_t c);
// The u16 minimum, or maximum, of *p and its four direct neighbours in a 16-bit plane of nStride samples a row
// (starting values 65535 and 0). p must not lie on the plane's border.
uint16_t GetMinAround(const uint16_t* p, int nStride);
uint16_t GetMaxAround(const uint16_t* p, int nStride);
// Fills pMap (the size of pGray) with each pixel's balance between dark and bright in its 9 x 9 window: 128 where
// they balance or the window is flat, higher where dark pixels dominate, lower where bright ones do; then blurred.
// pGray is overwritten (it receives the blur). False when memory runs out.
bool BuildCenterMap(CChannel8* pGray, CChannel8* pMap);

// The middle value of the three.
uint16_t Median(uint16_t a, uint16_t b, uint16_t c);
// The variance factor toward a neighbour (fp, fn the factors of the pixel and of the neighbour, a and b their values,
// c and d the 3 x 3 means around them), in float, 0.01..1.
float EstimateVar(float fp, float fn, uint16_t a, uint16_t b, uint16_t c, uint16_t d);

class CX3Enlarge : public CAlgorithm
{
public:
    // Switches of one enlargement, kept in memory only (24 bytes).
    struct _PARAM_
    {
        uint16_t m_nSize;       // record size in bytes, 24
        uint8_t rgReserved[2];  // zero
        int32_t m_nFakeTexture; // strength of the added luma noise, 0 off; default 32
        int32_t m_nDeblur;      // deblurring strength (m_nDeblur / 30 iterations), 0 off; default 100
        int32_t m_bPeakPixel;   // non-zero: local peaks pushed in every colour channel and their blocks smoothed; 1
        int32_t m_bShrinkLine;  // non-zero: thin lines shrunk; default 1
        int32_t m_bSmooth;      // non-zero: the result smoothed with a 3 x 3 pattern; default 0

        _PARAM_();
    };

    CX3Enlarge();
    ~CX3Enlarge() override;

    // Runs FracalX3Enlarge(source, destination) with the record at m_pParam. False, destination untouched, without
    // a record (or with a size field below 2) and for the refusals of FracalX3Enlarge.
    bool DoAlgorithm() override;
    // No strips of its own: does nothing.
    bool DoProcess(ALGORITHM_TASK* pTask) override;

    // pDst becomes pSrc enlarged to exactly 3W x 3H with the switches of m_Param; pSrc is not changed. False, pDst
    // untouched, for a null or empty source, a null destination, pDst == pSrc, a side above X3_MAX_SOURCE_SIDE, or a
    // deblurring or texture strength outside 0..X3_MAX_DEBLUR or 0..X3_MAX_TEXTURE.
    // False also when memory runs out; pDst then has its new size but only part of its pixels.
    bool FracalX3Enlarge(const CHalvicImage16* pSrc, CHalvicImage16* pDst);
    // One channel: pDst (re)created at 3w x 3h and filled. pSrc is changed (the coarse pass writes the block centres
    // back into it) and must be the size of m_chDirMap, which CreateDirMap built beforehand. False, pDst untouched,
    // for a null or empty source, a null destination, pDst == pSrc, a side above the limit or a map of another size;
    // false also when memory runs out.
    bool FracalX3Enlarge(CChannel16* pSrc, CChannel16* pDst);

    // Builds m_chDirMap (W x H) from the source's R, G and B. False for an empty source or when memory runs out.
    bool CreateDirMap(const CHalvicImage16* pSrc);

    // The finishing stages, on the whole enlarged image pDst (3w x 3h of the w x h source and of m_chDirMap), in
    // the order FracalX3Enlarge runs them. Each returns false only when memory runs out (or, for the deblurring,
    // when the deblurring algorithm fails); pDst may then be partly processed.
    // The outer eight pixels of every peak block blended toward a 3 x 3 blur by the block's peak strength (0..15).
    bool ProcessPeakPixel(CHalvicImage16* pDst);
    // Thin bright lines pulled toward their local minimum and thin dark lines toward their local maximum, by the
    // source's centre map. False also when pDst is not three times pSrc.
    bool ShrinkLine(const CHalvicImage16* pSrc, CHalvicImage16* pDst);
    // The thin-line pass with a given centre map (w x h); pDst must be 3w x 3h.
    bool ShrinkLineWithMap(const CChannel8& map, CHalvicImage16* pDst);
    // Iterative deblurring in place with the 5 x 5 kernel, m_nDeblur / 30 iterations.
    bool IterActDeblur(CHalvicImage16* pDst);
    // Luma noise of strength m_nFakeTexture from the generator seeded with m_uTextureSeed; alpha untouched.
    bool AddFakeTexture(const CHalvicImage16* pSrc, CHalvicImage16* pDst);
    // Leaves pMap empty and returns true: the noise is the same everywhere.
    bool BuildTextureMap(const CHalvicImage16* pSrc, CChannel8* pMap);
    // Fills pNoise (created by the caller) with 32768 +- magnitude x m_nFakeTexture x 10 / 30, the magnitude drawn
    // from 1..31 (small ones far more often), then the sign, two draws a sample, row by row. pMap is not read.
    bool CreateNoisePlane(const CChannel8* pMap, CChannel16* pNoise);

    // The passes of one channel, in their order. pDst is 3w x 3h of pSrc's w x h; the map is the size of pSrc.
    // Bilinear 3 x 3 blocks; border blocks repeat the source value.
    void SimpleEnlarge3X(const CChannel16* pSrc, CChannel16* pDst);
    // Block centres of peak pixels pushed away from the mean of their 5 x 5 neighbourhood by their peak strength.
    void PredictLocalPeak(const CChannel16* pSrc, CChannel16* pDst);
    // Blocks set from their centre and the neighbours' variance-scaled deviations, then every 2 x 2 cell
    // re-interpolated along its smoothest pattern. Writes the block centres back into pSrc. False when the variance
    // array cannot be allocated.
    bool CoarseInterpolate(CChannel16* pSrc, CChannel16* pDst);
    // Every output pixel away from the border smoothed along its source pixel's direction, reading only pCopy (a copy
    // of pDst). pSrc is not read.
    void AntiAliasByDir(const CChannel16* pSrc, const CChannel16* pCopy, CChannel16* pDst);

    // The initial variance factor of a pixel from its 3 x 3 source values a and the 3 x 3 block centres b around it.
    void GetFracalInitVar(const uint16_t a[3][3], const uint16_t b[3][3], float* pVar);
    // The nine output values of the block of source pixel (x, y): pSrc points at s(x, y), pOut at the block's
    // top-left output value, pVar at the variance of (x, y); nSrcWidth and nOutWidth are the two row lengths.
    void AdjustVarAndSetValues(const uint16_t* pSrc, uint16_t* pOut, const float* pVar, int nSrcWidth, int nOutWidth,
                               int x, int y);
    // Flags (bit 0 of each byte: top-left, top-right, bottom-left, bottom-right) the block corners of (x, y) that
    // the cell re-interpolation sets. a (the 3 x 3 source values) is not read.
    void ValidPattern(const uint16_t a[3][3], int x, int y, uint8_t rgFlags[4]);

    CChannel16 m_chDirMap;
    _PARAM_ m_Param;
    // Seed of the texture stage's generator: a fresh one for every instance, set by callers that need the noise to
    // repeat (the two-times enlarger derives it per strip, tests fix it).
    uint32_t m_uTextureSeed;

private:
    // The passes of the channel enlargement before the direction smoothing: pDst already 3w x 3h.
    bool InterpolateChannel(CChannel16* pSrc, CChannel16* pDst);
    // The direction smoothing of an interpolated colour channel pBig written straight into component nComponent of
    // pDst (its size), the untouched border copied: no copy of the channel is needed, since pBig is only read.
    void SmoothIntoComponent(const CChannel16* pBig, CHalvicImage16* pDst, int nComponent);

    // Work planes of the coarse pass, kept between the channels of one image so each is made once and released when
    // the image is done: the variance factors and the block centres (source size).
    std::vector<float> m_rgVar;
    std::vector<uint16_t> m_rgCentre;
};
