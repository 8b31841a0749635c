// Inpainting: every run checks that pixels whose mask is 0 never change; empty and soft-only masks copy; flat
// pictures are refilled exactly on every path; the hole-size rule; the extended canvas for holes at the edge; the
// coarse scale and the ring width by block side; DecideBestRadius; abort with a partial fill; periodic textures
// refilled against their ground truth; bad input refused with the images and the mask untouched.
#include "Src/Algorithm/Inpaint/ImageInpainting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

namespace
{
const CPixel16 GREY(30000, 32000, 34000);
// What the source holds inside its holes: never a colour of the picture around them, so a pixel still holding it
// was not filled.
const CPixel16 GARBAGE(65535, 0, 65535);
const CPixel16 OPAQUE_BLACK(0, 0, 0, 65535);
// Sentinel colour of destinations that a refused run must leave alone.
const CPixel16 SENTINEL(1234, 2345, 3456, 4567);

std::unique_ptr<CChannel8> RectMask(int W, int H, int x, int y, int w, int h, uint8_t nValue = 255)
{
    auto pMask = TestChannels::Flat8(W, H, 0);
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            pMask->Set(i, j, nValue);
    return pMask;
}

// Vertical stripes: nPeriod columns, the first half dark, the second light.
std::unique_ptr<CHalvicImage16> Stripes16(int W, int H, int nPeriod)
{
    auto pImg = TestImages::Flat16(W, H, GREY);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            *pImg->GetBuffer(x, y) = (x % nPeriod) < nPeriod / 2 ? CPixel16(8000, 12000, 16000)
                                                                 : CPixel16(50000, 46000, 42000);
    return pImg;
}

// A copy of the picture with GARBAGE written where the mask is nMin or more (by default the hole: 128 and up).
std::unique_ptr<CHalvicImage16> WithGarbageHole(const CHalvicImage16& img, const CChannel8& mask, int nMin = 128)
{
    auto pOut = std::make_unique<CHalvicImage16>();
    pOut->DuplicateFrom(&img);
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        if (mask.m_pBits[i] >= nMin)
            pOut->m_pBits[i] = GARBAGE;
    return pOut;
}

struct RUN
{
    bool bOk = false;
    CHalvicImage16 dst;
    CImageInpainting alg;
};

// Runs the inpainting directly on this thread and checks the strongest invariant: every pixel whose mask (as the
// caller sees it after the run, so feathered when bFeather) is 0 is exactly the source's.
std::unique_ptr<RUN> Inpaint(const CHalvicImage16& src, CChannel8* pMask, int nBlockSize, bool bIgnoreBlank = false,
                             bool bFeather = false)
{
    auto pRun = std::make_unique<RUN>();
    INPAINT_PARAM param;
    param.pMask = pMask;
    param.nBlockSize = nBlockSize;
    param.bIgnoreBlank = bIgnoreBlank ? 1 : 0;
    param.bFeather = bFeather ? 1 : 0;
    pRun->alg.m_pSrcImage = const_cast<CHalvicImage16*>(&src);
    pRun->alg.m_pDstImage = &pRun->dst;
    pRun->alg.m_pParam = &param;
    pRun->bOk = pRun->alg.DoAlgorithm();
    if (pRun->bOk)
    {
        EXPECT_EQ(pRun->dst.m_nWidth, src.m_nWidth);
        EXPECT_EQ(pRun->dst.m_nHeight, src.m_nHeight);
        int nChanged = 0, xFirst = -1, yFirst = -1;
        for (uint32_t y = 0; y < src.m_nHeight; y++)
            for (uint32_t x = 0; x < src.m_nWidth; x++)
                if (pMask->Get(x, y) == 0 && src.GetPixel(x, y) != pRun->dst.GetPixel(x, y) && nChanged++ == 0)
                {
                    xFirst = static_cast<int>(x);
                    yFirst = static_cast<int>(y);
                }
        EXPECT_EQ(nChanged, 0) << "unmasked pixels changed, first at (" << xFirst << ", " << yFirst << ")";
    }
    return pRun;
}

// Pixels of the hole (mask 128 and up) still holding GARBAGE.
int CountGarbage(const CHalvicImage16& img, const CChannel8& mask)
{
    int n = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        n += mask.m_pBits[i] >= 128 && img.m_pBits[i] == GARBAGE;
    return n;
}

// PSNR of R, G and B over the hole (mask 128 and up), on the 16-bit scale; 999 for an exact match.
double HolePsnr(const CHalvicImage16& img, const CHalvicImage16& truth, const CChannel8& mask)
{
    double dSum = 0;
    int64_t n = 0;
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        if (mask.m_pBits[i] >= 128)
        {
            const CPixel16 a = img.m_pBits[i], b = truth.m_pBits[i];
            for (double d : {double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b})
                dSum += d * d;
            n += 3;
        }
    if (n == 0 || dSum == 0)
        return 999;
    return 10 * std::log10(65535.0 * 65535.0 / (dSum / n));
}

// ---- Copies ----

TEST(Inpainting, EmptyOrSoftOnlyMaskGivesAnExactCopy)
{
    struct CASE
    {
        const char* pszName;
        std::function<std::unique_ptr<CHalvicImage16>()> makeImage;
        uint8_t nMaskValue; // the whole mask; below 128 marks nothing to fill
    } rgCases[] = {
        {"noise, empty mask", [] { return TestImages::Noise16(64, 48, 7); }, 0},
        {"ramp, empty mask", [] { return TestImages::Ramp16(50, 70); }, 0},
        {"noise, mask 127 everywhere", [] { return TestImages::Noise16(64, 48, 8); }, 127},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pSrc = c.makeImage();
        auto pMask = TestChannels::Flat8(pSrc->m_nWidth, pSrc->m_nHeight, c.nMaskValue);
        auto pRun = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/16, /*bIgnoreBlank=*/true);
        ASSERT_TRUE(pRun->bOk);
        EXPECT_TRUE(TestImages::ImagesNear(pRun->dst, *pSrc, 0));
    }
}

// ---- Fill ----

// A flat picture has only one colour to copy: every path (fine search, both coarse scales, the extended canvas, a
// feathered mask) must refill the hole with it exactly and leave no pixel unfilled.
TEST(Inpainting, FlatPictureIsRefilledExactlyOnEveryPath)
{
    struct CASE
    {
        const char* pszName;
        int nBlockSize;
        int x, y, w, h; // the hole in a 160 x 120 picture
        bool bExtended;
    } rgCases[] = {
        {"B 8, fine search", 8, 60, 40, 30, 25, false},
        {"B 9, margin one pixel tighter than the window", 9, 6, 6, 20, 20, false},
        {"B 11, fine search", 11, 50, 50, 40, 20, false},
        {"B 12, scale 2", 12, 50, 40, 36, 30, false},
        {"B 25, scale 3", 25, 45, 35, 50, 40, false},
        {"B 32, scale 3", 32, 45, 35, 60, 40, false},
        {"B 16, hole on the left edge", 16, 0, 40, 20, 30, true},
        {"B 12, hole in the bottom-right corner (the black margin is never copied)", 12, 130, 95, 30, 25, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pFlat = TestImages::Flat16(160, 120, GREY);
        auto pMask = RectMask(160, 120, c.x, c.y, c.w, c.h);
        auto pSrc = WithGarbageHole(*pFlat, *pMask);
        auto pRun = Inpaint(*pSrc, pMask.get(), c.nBlockSize);
        ASSERT_TRUE(pRun->bOk);
        EXPECT_EQ(pRun->alg.m_bExtended, c.bExtended);
        EXPECT_TRUE(TestImages::ImagesNear(pRun->dst, *pFlat, 0));
    }
}

// Soft mask values outside the hole (below 128) weight the paste: such a pixel of value m keeps (255 - m) / 255 of
// the picture it shows; every pixel of the hole is replaced outright. On a flat picture whose fully marked pixels
// hold garbage, every pixel comes out flat: the soft rim blends flat into flat.
// The fading edge of a paste reaches over neighbouring blocks still to fill; what the hole held there (the thing
// being removed) must never be blended in and copied on. A large hole in a flat picture spans many blocks, so
// later blocks search among windows that earlier pastes reached.
TEST(Inpainting, WhatTheHoleHeldNeverLeaksIntoTheFill)
{
    for (int nBlockSize : {8, 16, 32})
    {
        SCOPED_TRACE("B " + std::to_string(nBlockSize));
        auto pFlat = TestImages::Flat16(320, 300, GREY);
        auto pMask = RectMask(320, 300, 80, 70, 150, 140);
        auto pSrc = WithGarbageHole(*pFlat, *pMask);
        auto pRun = Inpaint(*pSrc, pMask.get(), nBlockSize);
        ASSERT_TRUE(pRun->bOk);
        EXPECT_TRUE(TestImages::ImagesNear(pRun->dst, *pFlat, 0));
    }
}

// A photo-like texture: two slow waves across each other in three colours, and fine seeded grain.
std::unique_ptr<CHalvicImage16> Grained16(int W, int H, uint32_t nSeed)
{
    auto pImg = TestImages::Flat16(W, H, GREY);
    uint32_t nState = nSeed;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            nState = nState * 1664525u + 1013904223u;
            const double dGrain = static_cast<double>(nState >> 20) - 2048.0;
            const double u = std::sin(x * 0.11 + y * 0.03), v = std::cos(y * 0.07 - x * 0.05);
            auto level = [&](double base, double a, double b) {
                return static_cast<uint16_t>(std::clamp(base + a * u + b * v + dGrain, 0.0, 65535.0));
            };
            *pImg->GetBuffer(x, y) = CPixel16(level(30000, 12000, 5000), level(28000, 6000, 9000),
                                              level(26000, 3000, 11000));
        }
    return pImg;
}

// A hole in the smart-erase shape: a soft-edged disc, or a grid of thin bars (mask 255 inside, soft rim).
std::unique_ptr<CChannel8> GridMask(int W, int H)
{
    auto pMask = TestChannels::Flat8(W, H, 0);
    for (int y = 40; y < H - 40; y++)
        for (int x = 40; x < W - 40; x++)
            if ((x - 40) % 36 < 5 || (y - 40) % 36 < 5)
                pMask->Set(x, y, 255);
    return pMask;
}

// Nothing inside the hole may come from what the hole held: the same photo with its hole painted black and painted
// white must be filled to the same pixels, on every path (shrunk search or not, feathered or not, soft rim or hard).
TEST(Inpainting, FillIsTheSameWhateverColourTheHoleHeld)
{
    struct CASE
    {
        const char* pszName;
        std::function<std::unique_ptr<CChannel8>()> makeMask;
        int nBlockSize;
        bool bFeather;
    } rgCases[] = {
        {"square, B 8", [] { return RectMask(240, 200, 90, 70, 50, 40); }, 8, false},
        {"square, B 8, feathered", [] { return RectMask(240, 200, 90, 70, 50, 40); }, 8, true},
        {"soft disc, B 16", [] { return TestChannels::Disc8(240, 200, 28, 6); }, 16, false},
        {"soft disc, B 16, feathered", [] { return TestChannels::Disc8(240, 200, 28, 6); }, 16, true},
        {"square, B 32, feathered", [] { return RectMask(240, 200, 80, 60, 70, 60); }, 32, true},
        {"grid of bars, B 12, feathered", [] { return GridMask(240, 200); }, 12, true},
        {"grid of bars, B 8", [] { return GridMask(240, 200); }, 8, false},
    };
    auto pPhoto = Grained16(240, 200, 17);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<RUN> rgRuns[2];
        const CPixel16 rgHeld[2] = {CPixel16(0, 0, 0, 65535), CPixel16(65535, 65535, 65535, 65535)};
        for (int n = 0; n < 2; n++)
        {
            auto pMask = c.makeMask();
            auto pSrc = std::make_unique<CHalvicImage16>();
            pSrc->DuplicateFrom(pPhoto.get());
            for (uint32_t i = 0; i < pSrc->m_nTotalPixel; i++)
                if (pMask->m_pBits[i] >= 128)
                    pSrc->m_pBits[i] = rgHeld[n];
            rgRuns[n] = Inpaint(*pSrc, pMask.get(), c.nBlockSize, false, c.bFeather);
            ASSERT_TRUE(rgRuns[n]->bOk);
        }
        int nDiffer = 0, nMaxDiff = 0;
        for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; i++)
        {
            const CPixel16 a = rgRuns[0]->dst.m_pBits[i], b = rgRuns[1]->dst.m_pBits[i];
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            nDiffer += d != 0;
            nMaxDiff = std::max(nMaxDiff, d);
        }
        EXPECT_EQ(nDiffer, 0) << "largest difference " << nMaxDiff;
    }
}

TEST(Inpainting, SoftMaskEdgeWeightsThePaste)
{
    auto pFlat = TestImages::Flat16(120, 120, GREY);
    auto pMask = TestChannels::Disc8(120, 120, /*dRadius=*/20, /*dEdge=*/8);
    auto pSrc = WithGarbageHole(*pFlat, *pMask, /*nMin=*/255);
    auto pRun = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/12);
    ASSERT_TRUE(pRun->bOk);
    EXPECT_TRUE(TestImages::ImagesNear(pRun->dst, *pFlat, 0));

    // Garbage on the soft rim too: a pixel of value 200 is inside the hole and replaced outright; one of value
    // about 80 lies outside it, is picture, and only takes the paste in part.
    auto pPartial = WithGarbageHole(*pFlat, *pMask, /*nMin=*/60);
    int x200 = -1, x80 = -1;
    for (int x = 60; x < 120; x++)
    {
        const int m = pMask->Get(x, 60);
        if (x200 < 0 && m >= 190 && m < 230)
            x200 = x;
        if (x80 < 0 && m >= 60 && m < 100)
            x80 = x;
    }
    ASSERT_GE(x200, 0);
    ASSERT_GE(x80, 0);
    auto pRunPartial = Inpaint(*pPartial, pMask.get(), /*nBlockSize=*/12);
    ASSERT_TRUE(pRunPartial->bOk);
    EXPECT_EQ(pRunPartial->dst.GetPixel(x200, 60), pFlat->GetPixel(x200, 60));
    EXPECT_GT(pRunPartial->dst.GetPixel(x80, 60).r, GREY.r);
    EXPECT_LT(pRunPartial->dst.GetPixel(x80, 60).r, GARBAGE.r);
}

TEST(Inpainting, FeatherReplacesTheCallersMaskOnlyWhenAsked)
{
    auto pSrc = TestImages::Noise16(200, 160, 3);
    for (bool bFeather : {false, true})
    {
        SCOPED_TRACE(bFeather ? "feathered" : "as given");
        auto pMask = RectMask(200, 160, 40, 30, 20, 24);
        auto pBefore = RectMask(200, 160, 40, 30, 20, 24);
        auto pRun = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/32, /*bIgnoreBlank=*/false, bFeather);
        ASSERT_TRUE(pRun->bOk);
        if (!bFeather)
            EXPECT_TRUE(TestChannels::ChannelsNear(*pMask, *pBefore, 0));
        else
        {
            // Feathered: values between 0 and 255 appear on both sides of the rectangle's edge.
            EXPECT_GT(pMask->Get(39, 40), 0);
            EXPECT_LT(pMask->Get(40, 40), 255);
            EXPECT_EQ(pMask->Get(50, 42), 255);
        }
    }
}

TEST(Inpainting, FeatheredMaskOfAHoleAtTheEdgeComesBackAtThePicturesSize)
{
    auto pSrc = TestImages::Noise16(100, 80, 4);
    auto pMask = RectMask(100, 80, 0, 30, 20, 20);
    auto pRun = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/16, /*bIgnoreBlank=*/false, /*bFeather=*/true);
    ASSERT_TRUE(pRun->bOk);
    EXPECT_TRUE(pRun->alg.m_bExtended);
    EXPECT_EQ(pMask->m_nWidth, 100u);
    EXPECT_GT(pMask->Get(20, 40), 0); // feathered past the rectangle's right edge
    EXPECT_EQ(pMask->Get(5, 40), 255);
}

// ---- Hole size ----

TEST(Inpainting, HoleAboveAThirdFailsUnlessBlankMayBeIgnored)
{
    // 90 x 60 = 5400 pixels: a third is 1800.
    struct CASE
    {
        const char* pszName;
        int w, h;
        bool bIgnoreBlank;
        bool bExpectOk;
    } rgCases[] = {
        {"exactly a third", 60, 30, false, true},
        {"one row more", 60, 31, false, false},
        {"one row more, blank ignored", 60, 31, true, true},
        {"two thirds, blank ignored", 60, 60, true, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pFlat = TestImages::Flat16(90, 60, GREY);
        auto pMask = RectMask(90, 60, 15, 0, c.w, c.h);
        auto pSrc = WithGarbageHole(*pFlat, *pMask);
        auto pResult = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/8, c.bIgnoreBlank);
        EXPECT_EQ(pResult->bOk, c.bExpectOk);
        if (c.bExpectOk)
            // Blocks off the mask's soft edge are skipped when blank is ignored and turn black; nothing keeps
            // the source's hole.
            EXPECT_EQ(CountGarbage(pResult->dst, *pMask), 0);
        else
            EXPECT_EQ(pResult->dst.m_pBits, nullptr) << "a refused run writes no destination";
    }
}

TEST(Inpainting, IgnoredBlankPaintsUnreachedBlocksBlack)
{
    // A large hard hole: with bIgnoreBlank only blocks on its soft edge (within the feather of radius 8) are
    // filled; its middle is left black.
    auto pFlat = TestImages::Flat16(240, 240, GREY);
    auto pMask = RectMask(240, 240, 40, 40, 160, 160);
    auto pSrc = WithGarbageHole(*pFlat, *pMask);
    auto pRun = Inpaint(*pSrc, pMask.get(), /*nBlockSize=*/16, /*bIgnoreBlank=*/true);
    ASSERT_TRUE(pRun->bOk);
    EXPECT_EQ(CountGarbage(pRun->dst, *pMask), 0);
    EXPECT_EQ(pRun->dst.GetPixel(120, 120), OPAQUE_BLACK);
    EXPECT_EQ(pRun->dst.GetPixel(42, 120), GREY);
    // Every block on the rim was filled: its pixels are grey (the fading edge of a paste may blend into a skipped
    // neighbour, which no later block covers).
    for (int y = 40; y < 200; y++)
        for (int x : {40, 41, 198, 199})
            ASSERT_EQ(pRun->dst.GetPixel(x, y), GREY) << "(" << x << ", " << y << ")";
}

// ---- Scale and border ----

TEST(Inpainting, CoarseScaleAndRingWidthFollowTheBlockSide)
{
    struct CASE
    {
        int nBlockSize;
        int nScale;  // 1 below 12, 2 up to 24, 3 above
        int nBorder; // B / 5 clamped to 2..8
    } rgCases[] = {
        {8, 1, 2},  {9, 1, 2},   {11, 1, 2},  {12, 2, 2},  {24, 2, 4},
        {25, 3, 5}, {32, 3, 6},  {44, 3, 8},  {50, 3, 8},
    };
    auto pSrc = TestImages::Noise16(240, 240, 11);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE("B " + std::to_string(c.nBlockSize));
        auto pMask = RectMask(240, 240, 110, 110, 20, 20);
        auto pRun = Inpaint(*pSrc, pMask.get(), c.nBlockSize);
        ASSERT_TRUE(pRun->bOk);
        EXPECT_FALSE(pRun->alg.m_bExtended);
        EXPECT_EQ(pRun->alg.m_nScale, c.nScale);
        EXPECT_EQ(pRun->alg.m_nBorder, c.nBorder);
    }
}

TEST(Inpainting, HoleTouchingTheEdgeIsFilledOnTheExtendedCanvasAtThePicturesSize)
{
    auto pTruth = Stripes16(150, 110, 8);
    struct CASE
    {
        const char* pszName;
        int nBlockSize;
        int x, y, w, h;
    } rgCases[] = {
        {"top edge", 16, 40, 0, 30, 14},
        {"right edge", 16, 130, 40, 20, 30},
        {"near the left edge, inside the margin", 16, 5, 50, 12, 12},
        // The margin is no context: blocks beside it wait for the picture around them to be filled, since no
        // window of picture lies within their reach before.
        {"tall hole on the left edge, small blocks", 8, 0, 10, 40, 90},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pMask = RectMask(150, 110, c.x, c.y, c.w, c.h);
        auto pSrc = WithGarbageHole(*pTruth, *pMask);
        auto pRun = Inpaint(*pSrc, pMask.get(), c.nBlockSize);
        ASSERT_TRUE(pRun->bOk);
        EXPECT_TRUE(pRun->alg.m_bExtended);
        EXPECT_EQ(CountGarbage(pRun->dst, *pMask), 0);
    }
}

// ---- Quality ----

// Periodic textures whose period fits in a block are refilled from a matching place; the PSNR inside the hole
// against the picture before the hole was cut must not fall below the figure of the first run (999 is an exact
// refill). The run is deterministic, so the frozen figures hold to the last digit. The checker of cells 6 with
// B 12, matched on a copy shrunk by 2, gave 27.89 dB while the hole's old content still took part in the shrunk
// block window; with the pixels still to fill left out of the search it is refilled exactly.
TEST(Inpainting, PeriodicTextureIsRefilledAboveTheBaseline)
{
    struct CASE
    {
        const char* pszName;
        std::function<std::unique_ptr<CHalvicImage16>()> makeImage;
        int nBlockSize;
        double dMinPsnr;
    } rgCases[] = {
        {"stripes period 8, B 8", [] { return Stripes16(160, 160, 8); }, 8, 999},
        {"stripes period 10, B 16", [] { return Stripes16(160, 160, 10); }, 16, 999},
        {"checker cells 6, B 12", [] { return TestImages::Checker16(160, 160, 6, CPixel16(5000, 9000, 13000),
                                                                    CPixel16(60000, 52000, 47000)); },
         12, 999},
        {"checker cells 8, B 32", [] { return TestImages::Checker16(192, 192, 8, CPixel16(5000, 9000, 13000),
                                                                    CPixel16(60000, 52000, 47000)); },
         32, 999},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        auto pTruth = c.makeImage();
        const int W = pTruth->m_nWidth, H = pTruth->m_nHeight;
        auto pMask = RectMask(W, H, W / 2 - 20, H / 2 - 15, 40, 30);
        auto pSrc = WithGarbageHole(*pTruth, *pMask);
        auto pRun = Inpaint(*pSrc, pMask.get(), c.nBlockSize);
        ASSERT_TRUE(pRun->bOk);
        const double dPsnr = HolePsnr(pRun->dst, *pTruth, *pMask);
        EXPECT_GE(dPsnr, c.dMinPsnr);
        std::printf("  %s: PSNR in the hole %.2f dB\n", c.pszName, dPsnr);
    }
}

// ---- DecideBestRadius ----

TEST(Inpainting, DecideBestRadiusFollowsTheMasksThickness)
{
    CImageInpainting alg;
    auto pEmpty = TestChannels::Flat8(200, 200, 0);
    EXPECT_EQ(alg.DecideBestRadius(pEmpty.get()), 8);
    auto pLine = RectMask(300, 200, 20, 100, 260, 1);
    EXPECT_EQ(alg.DecideBestRadius(pLine.get()), 8);
    auto pDisc = TestChannels::Disc8(400, 400, /*dRadius=*/150, /*dEdge=*/0);
    const int nDisc = alg.DecideBestRadius(pDisc.get());
    EXPECT_GE(nDisc, 32);
    EXPECT_LE(nDisc, 63);
    // Bars of growing thickness never get a smaller block side.
    int nPrevious = 0;
    for (int nThickness : {2, 10, 24, 40, 70, 120})
    {
        auto pBar = RectMask(400, 300, 30, 150 - nThickness / 2, 340, nThickness);
        const int n = alg.DecideBestRadius(pBar.get());
        SCOPED_TRACE("thickness " + std::to_string(nThickness));
        EXPECT_GE(n, 8);
        EXPECT_LE(n, 63);
        EXPECT_GE(n, nPrevious);
        nPrevious = n;
    }
    // Soft values below 128 do not count.
    auto pSoft = TestChannels::Flat8(200, 200, 127);
    EXPECT_EQ(alg.DecideBestRadius(pSoft.get()), 8);
}

// ---- Abort ----

// Asks the worker to abort once a given number of blocks have been filled.
class CAbortingInpainting : public CImageInpainting
{
public:
    int m_nAbortAfter = 2;
    int m_nBlocks = 0;

protected:
    bool ProcessBlock(II_BLOCK* pBlock) override
    {
        const bool bOk = CImageInpainting::ProcessBlock(pBlock);
        if (++m_nBlocks == m_nAbortAfter)
            g_AThread.load()->Abort();
        return bOk;
    }
};

TEST(Inpainting, AbortEndsWithTrueAndAPartialFill)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/2);
    ASSERT_TRUE(worker.Started());
    auto pFlat = TestImages::Flat16(200, 160, GREY);
    auto pMask = RectMask(200, 160, 60, 50, 64, 48);
    auto pSrc = WithGarbageHole(*pFlat, *pMask);
    CAbortingInpainting alg;
    INPAINT_PARAM param;
    param.pMask = pMask.get();
    param.nBlockSize = 16; // 4 x 3 blocks
    CHalvicImage16 dst;
    ASSERT_TRUE(worker.Run(alg, pSrc.get(), &dst, &param));
    EXPECT_EQ(alg.m_nBlocks, 2);
    const int nLeft = CountGarbage(dst, *pMask);
    EXPECT_GT(nLeft, 0) << "the run stopped early";
    EXPECT_LT(nLeft, 64 * 48) << "the blocks handled before the abort stay filled";
    EXPECT_LE(nLeft, 64 * 48 - 2 * 16 * 16);
}

// ---- Reuse ----

TEST(Inpainting, OneObjectRunTwiceGivesWhatFreshObjectsGive)
{
    auto pA = TestImages::Noise16(120, 100, 21);
    auto pB = Stripes16(90, 130, 6);
    auto pMaskA = RectMask(120, 100, 50, 40, 30, 20);
    auto pMaskB = RectMask(90, 130, 0, 60, 25, 25);
    auto pFreshA = Inpaint(*pA, pMaskA.get(), 12);
    auto pFreshB = Inpaint(*pB, pMaskB.get(), 8);
    ASSERT_TRUE(pFreshA->bOk && pFreshB->bOk);

    CImageInpainting alg;
    CHalvicImage16 dstA, dstB;
    INPAINT_PARAM param;
    param.pMask = pMaskA.get();
    param.nBlockSize = 12;
    alg.m_pSrcImage = pA.get();
    alg.m_pDstImage = &dstA;
    alg.m_pParam = &param;
    ASSERT_TRUE(alg.DoAlgorithm());
    param.pMask = pMaskB.get();
    param.nBlockSize = 8;
    alg.m_pSrcImage = pB.get();
    alg.m_pDstImage = &dstB;
    ASSERT_TRUE(alg.DoAlgorithm());
    EXPECT_TRUE(TestImages::ImagesNear(dstA, pFreshA->dst, 0));
    EXPECT_TRUE(TestImages::ImagesNear(dstB, pFreshB->dst, 0));
}

// ---- Bad input ----

TEST(Inpainting, BadInputIsRefusedWithImagesAndMaskUntouched)
{
    auto pSrc = TestImages::Noise16(80, 60, 5);
    auto pSrcCopy = TestImages::Noise16(80, 60, 5);
    auto pMask = RectMask(80, 60, 30, 20, 10, 10);
    auto pMaskCopy = RectMask(80, 60, 30, 20, 10, 10);
    auto pWrongMask = RectMask(81, 60, 30, 20, 10, 10);
    CChannel8 noPlane;
    struct CASE
    {
        const char* pszName;
        CChannel8* pMask;
        int nBlockSize;
        bool bNullRecord;
        bool bNullSource;
        bool bDestIsSource;
    } rgCases[] = {
        {"mask of another size", pWrongMask.get(), 16, false, false, false},
        {"null mask", nullptr, 16, false, false, false},
        {"mask without a plane", &noPlane, 16, false, false, false},
        {"block side 0", pMask.get(), 0, false, false, false},
        {"negative block side", pMask.get(), -8, false, false, false},
        {"block side above the largest", pMask.get(), INPAINT_MAX_BLOCK_SIZE + 1, false, false, false},
        {"null record", pMask.get(), 16, true, false, false},
        {"null source", pMask.get(), 16, false, true, false},
        {"destination is the source", pMask.get(), 16, false, false, true},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CHalvicImage16 dst;
        dst.Create(80, 60);
        std::fill(dst.m_pBits, dst.m_pBits + dst.m_nTotalPixel, SENTINEL);
        INPAINT_PARAM param;
        param.pMask = c.pMask;
        param.nBlockSize = c.nBlockSize;
        param.bFeather = 1; // even so, a refused run leaves the mask alone
        CImageInpainting alg;
        alg.m_pSrcImage = c.bNullSource ? nullptr : pSrc.get();
        alg.m_pDstImage = c.bDestIsSource ? pSrc.get() : &dst;
        alg.m_pParam = c.bNullRecord ? nullptr : &param;
        EXPECT_FALSE(alg.DoAlgorithm());
        for (uint32_t i = 0; i < dst.m_nTotalPixel; i++)
            ASSERT_EQ(dst.m_pBits[i], SENTINEL) << "destination pixel " << i;
        EXPECT_TRUE(TestImages::ImagesNear(*pSrc, *pSrcCopy, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(*pMask, *pMaskCopy, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(*pWrongMask, *RectMask(81, 60, 30, 20, 10, 10), 0));
    }
}
} // namespace
