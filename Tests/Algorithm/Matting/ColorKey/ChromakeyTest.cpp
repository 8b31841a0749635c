// Colour-key matting: the colour functions, the record, the curves and tables, the keying of synthetic green- and
// blue-screen composites (alpha error and spill pinned, the screen keyed to 0, the half-transparent band of hair,
// motion blur and a veil kept), the grey-backdrop fallback and strip determinism.
#include "Src/Algorithm/Matting/ColorKey/Chromakey.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Common/ScreenComposite.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Common/TestAlgorithmWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using ScreenComposite::SCREEN;

class ChromakeyTestEnv : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};

// A record keyed on the composite's backdrop samples.
CChromakey::_PARAM_ RecordFor(const SyntheticComposite::COMPOSITE& comp)
{
    CChromakey::_PARAM_ rec;
    rec.nKeyColors = static_cast<uint8_t>(ScreenComposite::PickKeySamples(comp, rec.rgKeyColors, CHROMAKEY_MAX_COLORS));
    return rec;
}

// Runs the key directly on this thread (strips inline).
bool RunKey(CChromakey& key, CHalvicImage16* pSrc, CHalvicImage16* pDst, CChromakey::_PARAM_* pRec)
{
    key.m_pSrcImage = pSrc;
    key.m_pDstImage = pDst;
    key.m_pParam = pRec;
    return key.DoAlgorithm();
}

void AlphaOf(const CHalvicImage16& img, CChannel16& ch)
{
    ASSERT_TRUE(ch.DuplicateFrom(&img, 3));
}

// A composite keyed on this thread: the result, its alpha and the metrics on the trimap band (radius 3).
struct KEYED
{
    CHalvicImage16 dst;
    CChannel16 alpha;
    SyntheticComposite::METRICS metrics;
    bool bBadColor = false;
};

void KeyComposite(const SyntheticComposite::COMPOSITE& comp, CChromakey::_PARAM_ rec, KEYED& out)
{
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &out.dst, &rec));
    out.bBadColor = key.m_bBadColor;
    AlphaOf(out.dst, out.alpha);
    auto pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, 3);
    out.metrics = SyntheticComposite::Measure(out.alpha, *comp.pAlpha, *pTrimap);
}

// The record the colour-key page passes: the defaults, the samples, and the hue range control's fixed bounds.
constexpr uint16_t PAGE_HUE_LEFT = 5000;
constexpr uint16_t PAGE_HUE_RIGHT = 3333;
CChromakey::_PARAM_ PageRecordFor(const SyntheticComposite::COMPOSITE& comp)
{
    CChromakey::_PARAM_ rec = RecordFor(comp);
    rec.nHueLeft = PAGE_HUE_LEFT;
    rec.nHueRight = PAGE_HUE_RIGHT;
    return rec;
}

// Sensor grain: every colour component scaled by 1 + N(0, dSigma), seeded.
void AddGrain(CHalvicImage16& image, double dSigma, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    std::normal_distribution<double> grain(0, dSigma);
    for (uint32_t i = 0; i < image.m_nTotalPixel; ++i)
    {
        CPixel16& p = image.m_pBits[i];
        for (uint16_t* c : {&p.r, &p.g, &p.b})
            *c = static_cast<uint16_t>(std::clamp(*c * (1 + grain(rng)), 0.0, 65535.0));
    }
}

bool SameImage(const CHalvicImage16& a, const CHalvicImage16& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nTotalPixel * sizeof(CPixel16)) == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Colour functions

TEST(Chromakey, BadColourTestsSumOfGreyDistances)
{
    struct CASE
    {
        CPixel16 px;
        bool bBad, bBadWide;
        const char* pszWhy;
    } rgCases[] = {
        {CPixel16(30000, 30000, 30000), true, true, "grey: sum 0"},
        {CPixel16(30000, 30300, 30000), true, true, "sum 480, below 1000"},
        {CPixel16(30000, 31000, 30000), false, true, "sum 1600: usable, but below the wide 8000"},
        {CPixel16(0, 65535, 0), false, false, "pure green: sum 104856"},
        {CPixel16(0, 0, 0), true, true, "black"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        EXPECT_EQ(IsBadChromakeyColor(c.px), c.bBad);
        EXPECT_EQ(IsBadChromakeyColor_Wide(c.px), c.bBadWide);
    }
}

TEST(Chromakey, HueDistanceTakesTheShorterWayRound)
{
    EXPECT_EQ(HueDistanceWithSign(100, 65000), 635);
    EXPECT_EQ(HueDistanceWithSign(65000, 100), -635);
    EXPECT_EQ(HueDistanceWithSign(30000, 20000), 10000);
    EXPECT_EQ(HueDistanceWithSign(20000, 30000), -10000);
    EXPECT_EQ(HueDistanceWithSign(0, 65535), 0); // the circle is 65535 long
}

TEST(Chromakey, RGBDistanceTruncates)
{
    EXPECT_EQ(RGBDistance(CPixel16(3, 4, 0), CPixel16(0, 0, 0)), 5);
    EXPECT_EQ(RGBDistance(CPixel16(1, 1, 0), CPixel16(0, 0, 0)), 1); // sqrt 2
    EXPECT_EQ(RGBDistance(CPixel16(0, 0, 0, 0), CPixel16(0, 0, 0, 65535)), 0); // alpha ignored
}

TEST(Chromakey, TintKeepsLumaAndTakesReferenceChroma)
{
    // A grey pixel tinted by a grey reference stays as it is.
    const CPixel16 grey(20000, 20000, 20000, 1234);
    EXPECT_EQ(Tint(grey, CPixel16(50000, 50000, 50000)), grey);
    // A green pixel tinted by a grey reference loses its chroma but keeps its alpha.
    const CPixel16 t = Tint(CPixel16(10000, 40000, 10000, 777), CPixel16(30000, 30000, 30000));
    EXPECT_LE(std::abs(t.r - t.g), 40);
    EXPECT_LE(std::abs(t.b - t.g), 40);
    EXPECT_EQ(t.a, 777);
    // A reference far beyond the range clamps instead of wrapping.
    const CPixel16 c = Tint(CPixel16(65535, 65535, 65535), CPixel16(65535, 0, 0));
    EXPECT_EQ(c.r, 65535);
    EXPECT_EQ(c.g, 45957); // Y 65535, Cr 32758, Cb -11073
    EXPECT_EQ(c.b, 45940);
}

// ---------------------------------------------------------------------------------------------------------------
// Tables and curves

TEST_F(ChromakeyTestEnv, AlphaCurveRisesFromSquareRootIntoIdentity)
{
    CChromakey key;
    key.m_keyColor = CPixel16(0, 40000, 0);
    key.m_param.nKeyColors = 1;
    key.m_param.rgKeyColors[0] = key.m_keyColor;
    ASSERT_TRUE(key.PrepareCurve());
    EXPECT_EQ(key.m_pAlphaCurve[0], 0);
    EXPECT_EQ(key.m_pAlphaCurve[257], 4088);
    EXPECT_EQ(key.m_pAlphaCurve[32768], 39554);
    EXPECT_EQ(key.m_pAlphaCurve[65534], 65534);
}

TEST_F(ChromakeyTestEnv, HueResponseHasItsOwnWidthOnEachSide)
{
    CChromakey key;
    key.m_keyColor = CPixel16(0, 65535, 0); // hue 21845
    key.m_param.nKeyColors = 1;
    key.m_param.rgKeyColors[0] = key.m_keyColor;
    key.m_param.nHueLeft = 1000;
    key.m_param.nHueRight = 4000;
    ASSERT_TRUE(key.PrepareCurve());
    const uint16_t* r = key.m_pHueResponse.get();
    EXPECT_EQ(r[21845], 65535);
    // One width away on either side: 65535 * 2.7188282^-0.5 = 39744.99.
    EXPECT_EQ(r[21845 - 1000], 39744);
    EXPECT_EQ(r[21845 + 4000], 39744);
    EXPECT_EQ(r[21845 - 5000], 0); // five narrow widths below: 0.24
    // The opposite hue does not answer.
    EXPECT_EQ(r[54612], 0);
}

TEST_F(ChromakeyTestEnv, HueResponseFollowsTheNearestOfSeveralSamples)
{
    CChromakey key;
    key.m_param.nKeyColors = 2;
    key.m_param.rgKeyColors[0] = CPixel16(0, 65535, 0);  // green, hue 21845
    key.m_param.rgKeyColors[1] = CPixel16(0, 0, 65535);  // blue, hue 43690
    key.m_keyColor = key.m_param.rgKeyColors[1];
    ASSERT_TRUE(key.PrepareCurve());
    EXPECT_EQ(key.m_pHueResponse[21845], 65535);
    EXPECT_EQ(key.m_pHueResponse[43690], 65535);
    EXPECT_EQ(key.m_pHueResponse[0], 0); // red
}

TEST(Chromakey, StretchMapsTheLowTenthToZeroAndTheTopToOpaque)
{
    EXPECT_EQ(CChromakey::StretchAlpha(1000, 1000), 0u);
    EXPECT_EQ(CChromakey::StretchAlpha(999, 1000), 0u);
    EXPECT_EQ(CChromakey::StretchAlpha(65500, 1000), 65535u);
    EXPECT_EQ(CChromakey::StretchAlpha(65535, 0), 65535u);
    EXPECT_EQ(CChromakey::StretchAlpha(32768, 0), 32784u); // ((32768 << 14) / 65500) * 4
    EXPECT_EQ(CChromakey::StretchAlpha(65499, 0), 65532u);

    uint64_t rgHist[256] = {};
    rgHist[0] = 10;
    rgHist[255] = 90;
    EXPECT_EQ(CChromakey::StretchLow(rgHist, 100, -1), 1u);        // the 10 zeros are a tenth
    rgHist[0] = 5;
    rgHist[10] = 5;
    rgHist[255] = 90;
    EXPECT_EQ(CChromakey::StretchLow(rgHist, 100, -1), 2571u);     // 5 zeros are not: estimate 10 = alpha 2570 goes too
    EXPECT_EQ(CChromakey::StretchLow(rgHist, 9, -1), 0u);          // a tenth of 9 pixels is 0
    uint64_t rgTop[256] = {};
    rgTop[255] = 100;
    EXPECT_EQ(CChromakey::StretchLow(rgTop, 100, -1), 63000u);     // capped
}

// A screen whose estimates spread (light falling off, grain) has its most saturated tenth far below the key colour:
// the low end then moves up to the key colour's own estimate, so that the key colour keys to 0.
TEST(Chromakey, StretchLowCoversTheKeyColour)
{
    uint64_t rgHist[256] = {};
    rgHist[100] = 10; // the screen's brightest tenth
    rgHist[130] = 50; // the rest of the screen, at the key colour's level
    rgHist[255] = 40; // the object
    struct CASE
    {
        uint64_t nPixels;
        int nKeyLevel;
        uint32_t nLow;
        const char* pszWhy;
    } rgCases[] = {
        {100, -1, 100 * 257 + 1, "no key level: the tenth alone"},
        {100, 130, 130 * 257 + 1, "the key colour above the tenth lifts the low end to it"},
        {100, 90, 100 * 257 + 1, "a key colour below the tenth changes nothing"},
        {9, 130, 130 * 257 + 1, "a tenth of no pixel: the key level alone"},
        {100, 255, 63000, "still capped"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        EXPECT_EQ(CChromakey::StretchLow(rgHist, c.nPixels, c.nKeyLevel), c.nLow);
    }

    // Grain spreads an evenly lit screen over a few levels around the key colour's: those holding at least 1 % of
    // the fullest go too, the sparse edge pixels above them do not.
    uint64_t rgGrain[256] = {};
    rgGrain[114] = 200;
    rgGrain[115] = 500;
    rgGrain[116] = 200;
    rgGrain[117] = 4;
    rgGrain[118] = 5;
    rgGrain[255] = 91;
    EXPECT_EQ(CChromakey::StretchLow(rgGrain, 1000, -1), 114u * 257 + 1);
    EXPECT_EQ(CChromakey::StretchLow(rgGrain, 1000, 115), 116u * 257 + 1);
    EXPECT_EQ(CChromakey::StretchLow(rgGrain, 1000, 113), 116u * 257 + 1) << "key below the tenth";
    rgGrain[117] = 5; // exactly 1 %
    EXPECT_EQ(CChromakey::StretchLow(rgGrain, 1000, 115), 118u * 257 + 1);
}

// Hair, fur or motion blur that fill much of the frame spread the band over a plateau of levels between the screen
// and the object, each holding more than a hundredth of the screen's fullest level when a falling-off light spreads
// the screen over many levels. The climb from the key colour then stops where the screen's tail comes down to that
// plateau, instead of running through the band to the cap and keying it out; a dip inside the screen's own levels
// does not stop it, and a sparse band leaves the end to the hundredth as before.
TEST(Chromakey, StretchLowStopsWhereTheScreenMeetsADenseBand)
{
    // A screen lit unevenly over levels 120..132 (one level at 124 hardly hit), then a band of 900 pixels a level
    // rising to the object's 255.
    uint64_t rgDense[256] = {};
    const uint64_t rgScreen[] = {20000, 50000, 15000, 60000, 3000, 55000, 40000, 30000, 20000, 12000, 6000, 2000, 800};
    uint64_t nPixels = 0;
    for (int i = 0; i < 13; ++i)
        nPixels += rgDense[120 + i] = rgScreen[i];
    for (int k = 133; k < 255; ++k)
        nPixels += rgDense[k] = 900 + 10 * (k - 133);
    nPixels += rgDense[255] = 200000;
    uint64_t rgSparse[256];
    std::copy(rgDense, rgDense + 256, rgSparse);
    for (int k = 133; k < 255; ++k)
        rgSparse[k] = 5;
    struct CASE
    {
        const uint64_t* pHistogram;
        int nKeyLevel;
        uint32_t nLow;
        const char* pszWhy;
    } rgCases[] = {
        {rgDense, 128, 131 * 257 + 1, "dense band: level 132 (800) is within twice the band's sparsest level (900)"},
        {rgDense, 121, 131 * 257 + 1, "a key low in the screen climbs over the dip at 124 to the same end"},
        {rgSparse, 128, 132 * 257 + 1, "sparse band: the hundredth of the fullest (600) ends the climb after 132"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        EXPECT_EQ(CChromakey::StretchLow(c.pHistogram, nPixels, c.nKeyLevel), c.nLow);
    }
}

TEST_F(ChromakeyTestEnv, KeyEstimateIsTheEstimateOfAPixelOfTheKeyColour)
{
    CChromakey key;
    EXPECT_EQ(key.KeyEstimate(), -1) << "no tables yet";
    // A flat picture of the key colour: every pixel's estimate is the key's, and nothing is left above it.
    CHalvicImage16 flat, dst;
    ASSERT_TRUE(flat.Create(40, 30));
    const CPixel16 green(1300, 32000, 2600);
    for (uint32_t i = 0; i < flat.m_nTotalPixel; ++i)
        flat.m_pBits[i] = green;
    CChromakey::_PARAM_ rec;
    rec.nKeyColors = 1;
    rec.rgKeyColors[0] = green;
    rec.nEdgeRefine = 0;
    ASSERT_TRUE(RunKey(key, &flat, &dst, &rec));
    EXPECT_EQ(key.m_chAlpha.Get(0, 0), 0);
    const int nLevel = key.KeyEstimate();
    ASSERT_GT(nLevel, 0);
    // sRGB about (39, 186, 56) with a lightness of about sRGB 138: a saturation of about 138, so about 255 - 138.
    EXPECT_EQ(nLevel, 117);
}

TEST(Chromakey, LevelCurveMapsTheAlpha)
{
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(4, 1));
    const uint16_t rgAlpha[4] = {0, 257, 40000, 65535};
    for (int x = 0; x < 4; ++x)
        img.m_pBits[x] = CPixel16(1, 2, 3, rgAlpha[x]);
    CChromakey key;
    key.m_pDstImage = &img;
    for (int i = 0; i < 256; ++i)
        key.m_param.rgLevelCurve[i] = static_cast<uint8_t>(i);
    key.ApplyCurve();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(img.m_pBits[x].a, rgAlpha[x]) << "identity curve, x " << x;
    std::memset(key.m_param.rgLevelCurve, 255, sizeof(key.m_param.rgLevelCurve));
    key.ApplyCurve();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(img.m_pBits[x].a, 65535) << "all-255 curve, x " << x;
    EXPECT_EQ(img.m_pBits[2].g, 2); // colours untouched
}

TEST(Chromakey, GreenScreenResponse)
{
    InitImageCore();
    EXPECT_DOUBLE_EQ(CChromakey::CacPixelResponse(CPixel16(0, 65535, 0)), 2.0 * g_sRGBTab[65535]);
    EXPECT_LT(CChromakey::CacPixelResponse(CPixel16(65535, 0, 0)), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The run: record, key choice, keying quality, switches, fallback, strips

TEST_F(ChromakeyTestEnv, RefusesBadInputAndRecords)
{
    auto comp = ScreenComposite::Make(64, 48, 3, SCREEN::GREEN);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    CHalvicImage16 dst, empty, wrong;
    ASSERT_TRUE(wrong.Create(10, 10));
    CChromakey key;
    EXPECT_FALSE(RunKey(key, &empty, &dst, &rec)) << "no source";
    EXPECT_FALSE(RunKey(key, comp.pImage.get(), &wrong, &rec)) << "destination of another size";
    EXPECT_FALSE(RunKey(key, comp.pImage.get(), &dst, nullptr)) << "no record";
    struct CASE
    {
        void (*pfnSpoil)(CChromakey::_PARAM_&);
        const char* pszWhy;
    } rgCases[] = {
        {[](CChromakey::_PARAM_& r) { r.nSize = 1; }, "size under 2"},
        {[](CChromakey::_PARAM_& r) { r.nSatMix = 101; }, "saturation mix above 100 %"},
        {[](CChromakey::_PARAM_& r) { r.nEdgeRefine = CHROMAKEY_MAX_EDGE_REFINE + 1; }, "edge radius too large"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhy);
        CChromakey::_PARAM_ bad = rec;
        c.pfnSpoil(bad);
        EXPECT_FALSE(RunKey(key, comp.pImage.get(), &dst, &bad));
    }
    EXPECT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
}

TEST_F(ChromakeyTestEnv, ShortRecordKeepsLaterDefaultsAndZeroCountMeansOne)
{
    auto comp = ScreenComposite::Make(96, 64, 5, SCREEN::GREEN);
    CChromakey::_PARAM_ rec;
    rec.rgKeyColors[0] = comp.pBack->GetPixel(0, 0);
    rec.nKeyColors = 0; // a zeroed record: counts as one colour
    CHalvicImage16 dstFull, dstShort;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dstFull, &rec));
    EXPECT_EQ(key.m_keyColor, rec.rgKeyColors[0]);

    // A record cut after the count: the widths, radius and the rest keep their defaults whatever the bytes say.
    CChromakey::_PARAM_ cut = rec;
    cut.nSize = 90;
    cut.nHueLeft = 1;
    cut.nEdgeRefine = 7;
    cut.nFeather = 5;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dstShort, &cut));
    EXPECT_TRUE(SameImage(dstFull, dstShort));
    EXPECT_EQ(key.m_param.nSize, sizeof(CChromakey::_PARAM_));
    EXPECT_EQ(key.m_param.nHueLeft, 2000);
}

TEST_F(ChromakeyTestEnv, KeyIsTheDarkestSample)
{
    auto comp = ScreenComposite::Make(64, 48, 7, SCREEN::GREEN);
    CChromakey::_PARAM_ rec;
    rec.nKeyColors = 4;
    rec.rgKeyColors[0] = CPixel16(5000, 40000, 6000);
    rec.rgKeyColors[1] = CPixel16(4000, 30000, 5000);  // darkest, grey 18400
    rec.rgKeyColors[2] = CPixel16(4000, 30000, 5000, 1); // same grey, later: not taken
    rec.rgKeyColors[3] = CPixel16(6000, 45000, 7000);
    CHalvicImage16 dst;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
    EXPECT_EQ(key.m_keyColor, rec.rgKeyColors[1]);
    EXPECT_FALSE(key.m_bBadColor);

    // Samples past the count are not looked at.
    rec.nKeyColors = 1;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
    EXPECT_EQ(key.m_keyColor, rec.rgKeyColors[0]);
}

TEST_F(ChromakeyTestEnv, BatchRepicksTheKeyInThePhotoAndAppliesTheLevelCurve)
{
    auto comp = ScreenComposite::Make(64, 48, 9, SCREEN::GREEN);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    rec.nKeyColors = 1;
    rec.rgKeyColors[0].g = static_cast<uint16_t>(rec.rgKeyColors[0].g + 3000); // a sample from another photo
    rec.rgKeyColors[0].a = 1;
    rec.bBatch = 1;
    std::memset(rec.rgLevelCurve, 255, sizeof(rec.rgLevelCurve));
    CHalvicImage16 dst;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
    bool bInPhoto = false;
    for (uint32_t i = 0; i < comp.pImage->m_nTotalPixel && !bInPhoto; ++i)
        bInPhoto = comp.pImage->m_pBits[i] == key.m_keyColor;
    EXPECT_TRUE(bInPhoto) << "the re-picked colour is no darker than the sample, so it stays the key";
    for (uint32_t i = 0; i < dst.m_nTotalPixel; ++i)
        ASSERT_EQ(dst.m_pBits[i].a, 65535) << "pixel " << i;
}

TEST_F(ChromakeyTestEnv, TransparentSourcePixelsStayTransparent)
{
    auto comp = ScreenComposite::Make(64, 48, 11, SCREEN::GREEN);
    for (uint32_t y = 0; y < 48; ++y)
        comp.pImage->GetBuffer(32, y)->a = 0; // a column through the object
    CChromakey::_PARAM_ rec = RecordFor(comp);
    rec.nEdgeRefine = 0;
    CHalvicImage16 dst;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
    for (uint32_t y = 0; y < 48; ++y)
        EXPECT_LT(dst.GetPixel(32, y).a, 4096) << "row " << y; // only the Laplacian smoothing may lift it
}

struct KEYING_CASE
{
    const char* pszName;
    SCREEN eScreen;
    double dMaxSAD;        // alpha SAD on the trimap band, / 1000 (see SyntheticComposite::Measure)
    double dMaxMeanError;  // mean |alpha - truth| over the whole picture, 0..1
    double dMaxSpillShare; // spill left on the object, as a share of the composite's own
    uint8_t nSatMix;       // the record's relative-saturation share (the page passes 0)
};

class ChromakeyKeying : public ChromakeyTestEnv, public ::testing::WithParamInterface<KEYING_CASE>
{
};

// The composites' alpha: soft disc edges, 1-2 px strands and a semi-transparent band over a screen that loses 30 % of
// its light towards the corners. The bounds sit above the measured figures (in the comments) by a small margin, so a
// change that makes the key worse fails.
TEST_P(ChromakeyKeying, KeysTheScreenWithPinnedErrorAndSpill)
{
    const KEYING_CASE& c = GetParam();
    auto comp = ScreenComposite::Make(320, 240, 17, c.eScreen);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    rec.nSatMix = c.nSatMix;
    ASSERT_GE(rec.nKeyColors, 6);
    KEYED k;
    ASSERT_NO_FATAL_FAILURE(KeyComposite(comp, rec, k));
    EXPECT_FALSE(k.bBadColor);
    const CHalvicImage16& dst = k.dst;
    const CChannel16& alpha = k.alpha;
    const SyntheticComposite::METRICS& m = k.metrics;
    double dErr = 0;
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
        dErr += std::abs(int(alpha.m_pBits[i]) - int(comp.pAlpha->m_pBits[i])) / 65535.0;
    dErr /= alpha.m_nTotalPixel;
    const double dSpillBefore = ScreenComposite::Spill(*comp.pImage, *comp.pAlpha, c.eScreen);
    const double dSpillAfter = ScreenComposite::Spill(dst, *comp.pAlpha, c.eScreen);
    std::printf("%s: SAD %.3f  mean error %.4f  spill %.5f -> %.5f\n", c.pszName, m.dSAD, dErr, dSpillBefore,
                dSpillAfter);
    EXPECT_LE(m.dSAD, c.dMaxSAD);
    EXPECT_LE(dErr, c.dMaxMeanError);
    ASSERT_GT(dSpillBefore, 0);
    EXPECT_LE(dSpillAfter, dSpillBefore * c.dMaxSpillShare);
}

INSTANTIATE_TEST_SUITE_P(Screens, ChromakeyKeying,
                         // Measured: SAD 1.408 / 1.309 / 1.435 / 1.333; mean error 0.0184 / 0.0171 / 0.0187 / 0.0174;
                         // spill share 0.104 / 0.039 / 0.135 / 0.052.
                         ::testing::Values(KEYING_CASE{"green", SCREEN::GREEN, 1.5, 0.021, 0.115, 0},
                                           KEYING_CASE{"blue", SCREEN::BLUE, 1.4, 0.02, 0.045, 0},
                                           KEYING_CASE{"greenRelative", SCREEN::GREEN, 1.55, 0.021, 0.15, 100},
                                           KEYING_CASE{"blueRelative", SCREEN::BLUE, 1.45, 0.02, 0.058, 100}),
                         [](const ::testing::TestParamInfo<KEYING_CASE>& info) { return info.param.pszName; });

struct BACKDROP_CASE
{
    const char* pszName;
    SCREEN eScreen;
    double dFalloff;       // light lost towards the corners
    double dGrain;         // sensor grain, relative standard deviation per component
    double dMaxSpillShare; // spill left on the object, as a share of the composite's own
};

class ChromakeyBackdrop : public ChromakeyTestEnv, public ::testing::WithParamInterface<BACKDROP_CASE>
{
};

// With the page's record a clean screen keys out: at most 1 % of the backdrop keeps more than 2/255 of alpha, and
// the object's interior (pixels more than 3 from any partly covered one) stays opaque. Before the key colour bounded
// the stretch, grain left about 70 % of an evenly lit screen and the corner falloff about 80 % of the screen with an
// alpha of 0.05 to 0.3.
TEST_P(ChromakeyBackdrop, CleanScreenKeysToZero)
{
    const BACKDROP_CASE& c = GetParam();
    auto comp = ScreenComposite::Make(320, 240, 17, c.eScreen, c.dFalloff);
    if (c.dGrain > 0)
        AddGrain(*comp.pImage, c.dGrain, 41);
    CChromakey::_PARAM_ rec = PageRecordFor(comp);
    CHalvicImage16 dst;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));

    constexpr uint16_t HAZE = 2 * 257;
    auto pTrimap = SyntheticComposite::MakeTrimap(*comp.pAlpha, 3);
    uint32_t nBack = 0, nHazy = 0, nInterior = 0, nInteriorOpaque = 0;
    for (uint32_t i = 0; i < dst.m_nTotalPixel; ++i)
    {
        if (comp.pAlpha->m_pBits[i] == 0)
        {
            ++nBack;
            nHazy += dst.m_pBits[i].a > HAZE;
        }
        else if (pTrimap->m_pBits[i] == SyntheticComposite::TRIMAP_FORE)
        {
            ++nInterior;
            nInteriorOpaque += dst.m_pBits[i].a == 65535;
        }
    }
    const double dSpillBefore = ScreenComposite::Spill(*comp.pImage, *comp.pAlpha, c.eScreen);
    const double dSpillAfter = ScreenComposite::Spill(dst, *comp.pAlpha, c.eScreen);
    std::printf("%s: backdrop above 2/255 %.4f  spill %.5f -> %.5f (share %.3f)\n", c.pszName,
                double(nHazy) / nBack, dSpillBefore, dSpillAfter, dSpillAfter / dSpillBefore);
    ASSERT_GT(nBack, dst.m_nTotalPixel / 2);
    EXPECT_LE(nHazy, nBack / 100);
    ASSERT_GT(nInterior, 0u);
    EXPECT_EQ(nInteriorOpaque, nInterior);
    EXPECT_LE(dSpillAfter, dSpillBefore * c.dMaxSpillShare);
}

INSTANTIATE_TEST_SUITE_P(Screens, ChromakeyBackdrop,
                         // Spill share measured 0.087 / 0.085 / 0.029 / 0.063 / 0.063 / 0.020; the evenly lit
                         // screens without grain keep exactly the spill they kept before.
                         ::testing::Values(BACKDROP_CASE{"greenEven", SCREEN::GREEN, 0, 0, 0.09},
                                           BACKDROP_CASE{"greenGrain", SCREEN::GREEN, 0, 0.01, 0.09},
                                           BACKDROP_CASE{"greenFalloff", SCREEN::GREEN, 0.3, 0, 0.032},
                                           BACKDROP_CASE{"blueEven", SCREEN::BLUE, 0, 0, 0.066},
                                           BACKDROP_CASE{"blueGrain", SCREEN::BLUE, 0, 0.01, 0.066},
                                           BACKDROP_CASE{"blueFalloff", SCREEN::BLUE, 0.3, 0, 0.023}),
                         [](const ::testing::TestParamInfo<BACKDROP_CASE>& info) { return info.param.pszName; });

using SyntheticComposite::KIND;

struct BAND_CASE
{
    const char* pszName;
    KIND eKind;
    SCREEN eScreen;
    double dFalloff;       // light lost towards the corners
    double dMaxSAD;        // alpha SAD on the trimap band, / 1000 (see SyntheticComposite::Measure)
    double dMinMeanAlpha;  // mean alpha of the partly covered pixels, at least
};

class ChromakeyBand : public ChromakeyTestEnv, public ::testing::WithParamInterface<BAND_CASE>
{
};

// The half-transparent band of hair (a close-up whose 1-3 px strands fill most of the frame), motion-blurred edges, a
// veil and the mixed composite, keyed with the page's record: the band keeps its alpha (pinned SAD and mean alpha of
// the partly covered pixels) while the screen keys to 0 (at most 1 % of the backdrop above 2/255). The bounds sit a
// little beyond the measured figures (in the comments). When the stretch's low end climbed from the key colour on
// through the band of the hair close-up on the unevenly lit screens, that band came out at a mean alpha of 0.26
// (green) and 0.46 (blue) against a true 0.62, with SAD 66 and 20.
TEST_P(ChromakeyBand, KeepsTheBandWhileTheScreenKeysToZero)
{
    const BAND_CASE& c = GetParam();
    auto comp = ScreenComposite::Make(900, 600, 31, c.eScreen, c.dFalloff, c.eKind);
    CChromakey::_PARAM_ rec = PageRecordFor(comp);
    ASSERT_GE(rec.nKeyColors, 3); // the hair covers the upper samples
    KEYED k;
    ASSERT_NO_FATAL_FAILURE(KeyComposite(comp, rec, k));
    EXPECT_FALSE(k.bBadColor);
    const CChannel16& alpha = k.alpha;
    const SyntheticComposite::METRICS& m = k.metrics;
    constexpr uint16_t HAZE = 2 * 257;
    double dAlpha = 0, dTruth = 0;
    uint32_t nPartly = 0, nBack = 0, nHazy = 0;
    for (uint32_t i = 0; i < alpha.m_nTotalPixel; ++i)
    {
        const uint16_t t = comp.pAlpha->m_pBits[i];
        if (t == 0)
        {
            ++nBack;
            nHazy += alpha.m_pBits[i] > HAZE;
        }
        else if (t < 65535)
        {
            dAlpha += alpha.m_pBits[i] / 65535.0;
            dTruth += t / 65535.0;
            ++nPartly;
        }
    }
    ASSERT_GT(nPartly, alpha.m_nTotalPixel / 100) << "the composite has a band";
    ASSERT_GT(nBack, alpha.m_nTotalPixel / 5);
    std::printf("%s: band SAD %.3f  partly covered alpha %.3f (truth %.3f)  backdrop above 2/255 %.4f\n", c.pszName,
                m.dSAD, dAlpha / nPartly, dTruth / nPartly, double(nHazy) / nBack);
    EXPECT_LE(m.dSAD, c.dMaxSAD);
    EXPECT_GE(dAlpha / nPartly, c.dMinMeanAlpha);
    EXPECT_LE(nHazy, nBack / 100);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChromakeyBand,
    // Measured SAD and mean alpha: hair 10.13 0.670 / 10.64 0.665 / 9.73 0.708 / 9.53 0.707; motion blur 1.78 0.722 /
    // 1.63 0.700 / 2.14 0.768 / 2.08 0.759; veil 63.4 0.682 / 58.0 0.653 / 65.4 0.692 / 60.8 0.668; mixed 8.17 0.752 /
    // 8.04 0.746 / 10.57 0.835 / 10.66 0.838. The SAD bounds leave about 5 %, the alpha bounds 0.02.
    ::testing::Values(BAND_CASE{"hairGreenEven", KIND::HAIR, SCREEN::GREEN, 0, 10.7, 0.65},
                      BAND_CASE{"hairGreenFalloff", KIND::HAIR, SCREEN::GREEN, 0.3, 11.2, 0.645},
                      BAND_CASE{"hairBlueEven", KIND::HAIR, SCREEN::BLUE, 0, 10.3, 0.69},
                      BAND_CASE{"hairBlueFalloff", KIND::HAIR, SCREEN::BLUE, 0.3, 10.1, 0.69},
                      BAND_CASE{"blurGreenEven", KIND::MOTION_BLUR, SCREEN::GREEN, 0, 1.9, 0.70},
                      BAND_CASE{"blurGreenFalloff", KIND::MOTION_BLUR, SCREEN::GREEN, 0.3, 1.75, 0.68},
                      BAND_CASE{"blurBlueEven", KIND::MOTION_BLUR, SCREEN::BLUE, 0, 2.25, 0.75},
                      BAND_CASE{"blurBlueFalloff", KIND::MOTION_BLUR, SCREEN::BLUE, 0.3, 2.2, 0.74},
                      BAND_CASE{"veilGreenEven", KIND::VEIL, SCREEN::GREEN, 0, 66.5, 0.66},
                      BAND_CASE{"veilGreenFalloff", KIND::VEIL, SCREEN::GREEN, 0.3, 61, 0.63},
                      BAND_CASE{"veilBlueEven", KIND::VEIL, SCREEN::BLUE, 0, 68.5, 0.67},
                      BAND_CASE{"veilBlueFalloff", KIND::VEIL, SCREEN::BLUE, 0.3, 64, 0.65},
                      BAND_CASE{"mixedGreenEven", KIND::MIXED, SCREEN::GREEN, 0, 8.6, 0.73},
                      BAND_CASE{"mixedGreenFalloff", KIND::MIXED, SCREEN::GREEN, 0.3, 8.5, 0.725},
                      BAND_CASE{"mixedBlueEven", KIND::MIXED, SCREEN::BLUE, 0, 11.1, 0.815},
                      BAND_CASE{"mixedBlueFalloff", KIND::MIXED, SCREEN::BLUE, 0.3, 11.2, 0.82}),
    [](const ::testing::TestParamInfo<BAND_CASE>& info) { return info.param.pszName; });

TEST_F(ChromakeyTestEnv, EdgeRefineAndFeatherTakeTheirBranches)
{
    auto comp = ScreenComposite::Make(160, 120, 19, SCREEN::GREEN);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    CHalvicImage16 dstPlain, dstRefined, dstFeathered;
    CChromakey key;
    rec.nEdgeRefine = 0;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dstPlain, &rec));
    rec.nEdgeRefine = 2;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dstRefined, &rec));
    rec.nEdgeRefine = 0;
    rec.nFeather = 3;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dstFeathered, &rec));

    // The border refinement changes pixels only near the edge; the feathering changes alpha, not colour.
    uint32_t nRefined = 0, nColourChanged = 0, nAlphaChanged = 0;
    for (uint32_t i = 0; i < dstPlain.m_nTotalPixel; ++i)
    {
        const CPixel16 p = dstPlain.m_pBits[i], r = dstRefined.m_pBits[i], f = dstFeathered.m_pBits[i];
        nRefined += p != r;
        nColourChanged += p.r != f.r || p.g != f.g || p.b != f.b;
        nAlphaChanged += p.a != f.a;
    }
    EXPECT_GT(nRefined, 0u);
    EXPECT_LT(nRefined, dstPlain.m_nTotalPixel / 2);
    EXPECT_EQ(nColourChanged, 0u);
    EXPECT_GT(nAlphaChanged, 0u);
}

TEST_F(ChromakeyTestEnv, GreyBackdropFallsBackToInOutMatting)
{
    auto comp = ScreenComposite::Make(160, 120, 23, SCREEN::GREY);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    ASSERT_TRUE(IsBadChromakeyColor(rec.rgKeyColors[0]));
    CHalvicImage16 dst;
    CChromakey key;
    ASSERT_TRUE(RunKey(key, comp.pImage.get(), &dst, &rec));
    EXPECT_TRUE(key.m_bBadColor);
    // The fallback still separates the warm object from the grey backdrop. Measured mean |alpha - truth| 0.0153 of
    // the range; the bound leaves a margin of a fifth, as the keying table does. A matte that misses the object's
    // soft edges or keeps part of the backdrop goes far past it.
    constexpr double MAX_FALLBACK_MEAN_ERROR = 0.0185;
    double dErr = 0;
    for (uint32_t i = 0; i < dst.m_nTotalPixel; ++i)
        dErr += std::abs(int(dst.m_pBits[i].a) - int(comp.pAlpha->m_pBits[i])) / 65535.0;
    dErr /= dst.m_nTotalPixel;
    std::printf("grey fallback: mean error %.4f\n", dErr);
    EXPECT_LE(dErr, MAX_FALLBACK_MEAN_ERROR);

    // A usable key afterwards clears the flag.
    auto green = ScreenComposite::Make(64, 48, 23, SCREEN::GREEN);
    CChromakey::_PARAM_ recGreen = RecordFor(green);
    CHalvicImage16 dstGreen;
    ASSERT_TRUE(RunKey(key, green.pImage.get(), &dstGreen, &recGreen));
    EXPECT_FALSE(key.m_bBadColor);
}

// The strips split a picture of at least 900 000 pixels; the border refinement reads rows of neighbouring strips,
// so a race between strips would show as a difference between one helper and several.
TEST_F(ChromakeyTestEnv, OneHelperAndSeveralGiveTheSameResult)
{
    auto comp = ScreenComposite::Make(1200, 800, 29, SCREEN::GREEN);
    CChromakey::_PARAM_ rec = RecordFor(comp);
    rec.nEdgeRefine = 3;
    CHalvicImage16 dstOne, dstMany;
    {
        CTestAlgorithmWorker worker(1);
        ASSERT_TRUE(worker.Started());
        CChromakey key;
        ASSERT_TRUE(worker.Run(key, comp.pImage.get(), &dstOne, &rec));
    }
    {
        CTestAlgorithmWorker worker(6);
        ASSERT_TRUE(worker.Started());
        CChromakey key;
        ASSERT_TRUE(worker.Run(key, comp.pImage.get(), &dstMany, &rec));
    }
    EXPECT_TRUE(SameImage(dstOne, dstMany));
}
