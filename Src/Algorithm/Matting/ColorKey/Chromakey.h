// Colour-key matting: an object photographed in front of a coloured backdrop (blue or green screen) is keyed out from
// up to ten sampled backdrop colours. The destination becomes the photo with the key colour's cast removed and the
// matte as its alpha (0 backdrop, 65535 object). A key colour too grey to key on falls back to in/out matting on
// masks derived from the colour distance to the key. Runs on the worker (or nested on the caller's thread); the
// per-pixel passes run as row strips on the helper pool.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/RowStripAlgorithm.h"
#include "Src/Algorithm/Matting/MattingRecords.h"

// Entries of the hue, tone and alpha tables: one per 16-bit level.
constexpr int CHROMAKEY_TABLE_SIZE = 65536;
// Largest border-refinement radius a record may ask for, in pixels (the page's slider range).
constexpr int CHROMAKEY_MAX_EDGE_REFINE = 8;

// True when the colour is too grey to key on: |r - grey| + |g - grey| + |b - grey| < 1000 with grey = GetGray2.
bool IsBadChromakeyColor(CPixel16 px);
// The same test with the wider bound 8000.
bool IsBadChromakeyColor_Wide(CPixel16 px);
// Euclidean distance of the r, g, b components, truncated.
int RGBDistance(CPixel16 p, CPixel16 q);
// Signed distance a - b of two hues 0..65535 on a circle 65535 long, the shorter way round (the wrapped one on a tie).
int HueDistanceWithSign(int a, int b);
// p's luma with ref's chroma, in integers; alpha from p.
CPixel16 Tint(CPixel16 p, CPixel16 ref);

// --- Further colour-key operations the run does not call (ChromakeyExtra.cpp) ---
// Fills the pixels whose alpha is not 65535 with the coverage-weighted mean colour of a Gaussian blur of standard
// deviation dSigma; a pixel whose blurred alpha is 1024 or less becomes all zero. The number of pixels left empty,
// or -1 (image unchanged) when the blur fails.
int ExpandColor(CHalvicImage16* pImage, double dSigma);

// Started with the photo as source, a destination of its size (or empty; it becomes a copy of the photo) and a
// CChromakey::_PARAM_ as parameters.
class CChromakey : public CRowStripAlgorithm
{
public:
    using _PARAM_ = CHROMAKEY_PARAM;

    CChromakey();
    ~CChromakey() override;

    // The whole run. False for a missing or mismatched image, a record under 2 bytes or with a value out of range
    // (nSatMix above 100, nEdgeRefine above CHROMAKEY_MAX_EDGE_REFINE), when memory runs out, when the fallback in/out
    // matting or the Laplacian refinement fails, and when the job is aborted. A key colour too grey to key on is not
    // an error: m_bBadColor is set and the fallback's result is the run's result.
    bool DoAlgorithm() override;

    // The steps, in the order DoAlgorithm calls them; public so that tests can drive them one by one.
    // Replaces m_keyColor by the first source pixel nearest to it (PixelDistance).
    void RePickColor();
    // The fallback for an unusable key colour: masks from the RGB distance to the key, then in/out matting.
    bool CoarseMatteNonColor();
    // The alpha curve (once), the three cast-removal tone curves and the hue response; false when a table cannot be
    // allocated.
    bool PrepareCurve();
    // The alpha estimate of every pixel from its hue response and saturation, stretched by its histogram and the key
    // colour's own estimate (which keys to 0), into m_chAlpha; also the spill weight of every pixel into m_chSpill.
    // False when memory runs out or on abort.
    bool DesatAlphaEstimate();
    // Process over every row, then RefineBorder over every row (a second round, so every window reads finished
    // alpha). False on a failed strip or abort.
    bool RunStrips();
    // Refines the alpha of the band 16..240 (8-bit scale) with five matting-Laplacian sweeps; true when the band is
    // empty. False when the optimiser fails.
    bool LaplacianOptimize();
    // Maps every destination alpha through the level curve of the record.
    void ApplyCurve();

    // Rows [nFrom, nTo): destination colours cleaned of the key cast and the curved alpha; m_chAlpha receives it.
    void Process(int nFrom, int nTo);
    // Rows [nFrom, nTo): border pixels re-estimated from the object and backdrop colours around them.
    void RefineBorder(int nFrom, int nTo);

    // The estimate's stretch: alpha at or below nLow becomes 0, from 65500 on 65535, linear between.
    static uint32_t StretchAlpha(uint32_t a, uint32_t nLow);
    // The low end of the stretch from a histogram of 8-bit estimates (entry k counts alpha k * 257) over nPixels
    // pixels and the key colour's own estimate nKeyLevel (negative: none): one past the level below which a tenth of
    // the pixels lie; with a key level, raised so that the key colour and the grain around it key to 0 (one past the
    // key level and the levels right above it holding at least 1 % of the fullest level at or below, ending before a
    // level that holds at most twice the sparsest level above it below 255, where a half-transparent band begins); at
    // most 63000.
    static uint32_t StretchLow(const uint64_t* pHistogram, uint64_t nPixels, int nKeyLevel);
    // The 8-bit alpha estimate of m_keyColor itself (as DesatAlphaEstimate estimates a pixel of that colour); -1
    // before PrepareCurve.
    int KeyEstimate() const;
    // Green-screen response of a pixel from its 8-bit sRGB values: 2g - r - b - 2 |b - r|.
    static double CacPixelResponse(CPixel16 px);

    // --- Further operations the run does not call (ChromakeyExtra.cpp); caller's thread ---
    // Alpha from the green-screen response after turning every hue of the destination (through the tone curves) by
    // the turn that brings the key colour to pure green: 65535 below 0, 0 from the key's response on, linear
    // between; the destination keeps the turned colours and m_chAlpha becomes a copy of the alpha. Needs
    // PrepareCurve first; false without the tone curves or a destination, or when memory runs out.
    bool RelatedAlphaEstimate();
    // Per source pixel the 5 x 5 window bits (bit k, k = 0..24 row by row from the top-left) of the pixels within
    // PixelDistance 2.5 of it; 0 on the two-pixel margin. Null without a source or memory.
    std::unique_ptr<uint32_t[]> CreateBlurMap() const;
    // Averages each destination pixel at least 2 from the edges with the window pixels set in its map entry (from a
    // copy taken before the pass, the pixel itself counted once more); with bColour the colour becomes the average
    // where the new alpha is at most 40000, else the source's colour. False without images of one size or a map,
    // or when the copy cannot be made.
    bool NRAlphaOptimize(bool bColour, const uint32_t* pMap);

    _PARAM_ m_param;            // this run's copy of the record
    CPixel16 m_keyColor;        // the key colour of the run
    bool m_bBadColor = false;   // the key colour was unusable and the fallback ran
    CChannel16 m_chAlpha;       // alpha work plane: the 8-bit estimate times 257 (stretched on use through a table),
                                // then the alpha after Process
    CChannel8 m_chSpill;        // per pixel the weight 0..255 by which Process pulls its colour to grey
    std::unique_ptr<int32_t[]> m_pAlphaCurve;    // alpha response curve, built once
    std::unique_ptr<uint16_t[]> m_pHueResponse;  // response 0..65535 of every hue to the key hues
    std::unique_ptr<uint16_t[]> m_pToneCurves;   // red, green and blue cast-removal curves, in that order

protected:
    bool ProcessRows(int nFrom, int nTo) override;

private:
    enum class PHASE
    {
        ESTIMATE,
        PROCESS,
        REFINE,
    };
    // Rows [nFrom, nTo) of the estimate: m_chAlpha (8-bit estimate times 257), m_chSpill, row histograms.
    void EstimateRows(int nFrom, int nTo);
    // Runs ProcessRows in phase ePhase over every row on the helper pool.
    bool RunPhase(PHASE ePhase);

    // The run's photo and result: the strip rounds borrow m_pSrcImage and m_pDstImage, so the rows read these.
    const CHalvicImage16* m_pPhoto = nullptr;
    CHalvicImage16* m_pResult = nullptr;
    PHASE m_ePhase = PHASE::ESTIMATE;
    bool m_bToneIdentity = true;                  // the tone curves are identities (no cast removal)
    std::vector<uint32_t> m_rgRowHistograms;      // 256 counts per row, written by the estimate strips
    uint32_t m_rgStretch[256] = {};               // stretched alpha of every 8-bit estimate
};
