// HDR merge: the weights over the brightness levels, the blend they give on flat brackets, identical and shifted
// shots, two-photo brackets that never touch the middle slot, the brightness map, the contrast stretch, refused
// input, and a run on the worker.
#include "Src/Algorithm/Adjust/HDRMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Lib/ImageCore/ColorSpace.h"
#include "Tests/Algorithm/Adjust/AdjustTestKit.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"

using namespace AdjustTestKit;

namespace
{
const CPixel8 BLACK(0, 0, 0, 255);
const CPixel8 WHITE(255, 255, 255, 255);

CPixel16 Working(CPixel8 px)
{
    CPixel16 out;
    CColorSpace::PixelFromSRGB8(&out, &px, 1);
    return out;
}

// A merge record over the given photos (null entries stay null) with the brightness taken from pGray.
CHDRMerge::_PARAM_ Record(int nPhotos, CHalvicImage8* p0, CHalvicImage8* p1, CHalvicImage8* p2, CHalvicImage8* pGray,
                          int nEnhance, int nHigh, int nShadow, int nRadius = 0)
{
    CHDRMerge::_PARAM_ param;
    param.nPhotos = nPhotos;
    param.pPhoto[0] = p0;
    param.pPhoto[1] = p1;
    param.pPhoto[2] = p2;
    param.pGrayPhoto = pGray;
    param.nEnhance = nEnhance;
    param.nHigh = nHigh;
    param.nShadow = nShadow;
    param.nRadius = nRadius;
    return param;
}

// The blend alone (no contrast stretch) of a checked record into a copy of pSrc.
bool Merge(CHDRMerge& merge, const CHDRMerge::_PARAM_& param, CHalvicImage16* pSrc, CHalvicImage16& dst)
{
    merge.m_Param = param;
    merge.m_pSrcImage = pSrc;
    merge.m_pDstImage = &dst;
    return dst.DuplicateFrom(pSrc) && merge.MergeShots();
}

TEST(HDRMerge, RecordLayoutAndDefaults)
{
    const CHDRMerge::_PARAM_ param;
    for (const SHAKE_MAP& m : param.rgMaps)
    {
        EXPECT_EQ(m.bValid, 1);
        EXPECT_EQ(m.a, 1);
        EXPECT_EQ(m.e, 1);
        EXPECT_EQ(m.c, 0);
    }
    EXPECT_EQ(param.pPhoto[1], nullptr);
    EXPECT_EQ(offsetof(CHDRMerge::_PARAM_, rgMaps), 56u);
}

TEST(HDRMerge, WeightsOverTheBrightnessLevels)
{
    struct
    {
        int nEnhance, nHigh, nShadow, g;
        int w0, w1, w2;
    } const rgCase[] = {
        // Enhance 0: the base weights everywhere; a shadow share of 0 still leaves the brightest photo 1.
        {0, 100, 0, 0, 100, 155, 1},
        {0, 100, 0, 65535, 100, 155, 1},
        {0, 80, 60, 40000, 80, 116, 60},
        // Enhance 25: the shift runs from -40 at level 0 (-40.96 truncated) to +40 at 65535 (40.95875 truncated).
        {25, 100, 100, 0, 60, 56, 140},
        {25, 100, 100, 32768, 100, 56, 100},
        {25, 100, 100, 65535, 140, 56, 60},
        // Clamped at the ends of a byte.
        {25, 20, 20, 0, 0, 196, 60},
        {25, 20, 20, 65535, 60, 195, 1},
        {-200, 128, 128, 0, 255, 0, 1},
    };
    CHDRMerge merge;
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(::testing::Message() << "enhance " << c.nEnhance << " level " << c.g);
        merge.m_Param.nEnhance = c.nEnhance;
        merge.m_Param.nHigh = c.nHigh;
        merge.m_Param.nShadow = c.nShadow;
        int w0 = -1, w1 = -1, w2 = -1;
        merge.GetWeights(c.g, w0, w1, w2);
        EXPECT_EQ(w0, c.w0);
        EXPECT_EQ(w1, c.w1);
        EXPECT_EQ(w2, c.w2);
    }
    // Three photos' weights always make the whole, and none is negative for shares that fit in it.
    for (const int nEnhance : {0, 25, 100, -60})
        for (const int nHigh : {0, 90, 256})
            for (int g = 0; g < 65536; g += 97)
            {
                merge.m_Param.nEnhance = nEnhance;
                merge.m_Param.nHigh = nHigh;
                merge.m_Param.nShadow = 256 - nHigh;
                int w0 = 0, w1 = 0, w2 = 0;
                merge.GetWeights(g, w0, w1, w2);
                ASSERT_EQ(w0 + w1 + w2, HDR_WEIGHT_ONE);
                ASSERT_TRUE(w0 >= 0 && w1 >= 0 && w2 >= 1) << nEnhance << " " << nHigh << " " << g;
            }
}

TEST(HDRMerge, FlatBracketsBlendByTheWeights)
{
    // One photo white and the others black, so each pixel shows that photo's share of the whole.
    struct
    {
        const char* pszName;
        int nPhotos, nEnhance, nHigh, nShadow;
        uint8_t nGray;  // level of the brightness photo
        int nWhite;     // slot of the white photo
        int nWeight, nTotal;
    } const rgCase[] = {
        {"fixed darkest", 3, 0, 100, 0, 128, 0, 100, 256},
        {"fixed middle", 3, 0, 100, 0, 128, 1, 155, 256},
        {"shadow 0 still counts", 3, 0, 100, 0, 128, 2, 1, 256},
        {"dark scene favours the brightest", 3, 25, 100, 100, 0, 2, 140, 256},
        {"bright scene favours the darkest", 3, 25, 100, 100, 255, 0, 140, 256},
        {"two photos", 2, 0, 100, 50, 128, 0, 100, 150},
        {"two photos, brightest", 2, 0, 100, 50, 128, 2, 50, 150},
        {"any count but 3 is two", 7, 0, 100, 50, 128, 2, 50, 150},
    };
    const CPixel16 white = Working(WHITE), black = Working(BLACK);
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<CHalvicImage8> rgPhoto[3];
        for (int k = 0; k < 3; k++)
            rgPhoto[k] = TestImages::Flat8(12, 9, k == c.nWhite ? WHITE : BLACK);
        const auto pGray = TestImages::Flat8(12, 9, CPixel8(c.nGray, c.nGray, c.nGray, 255));
        auto pSrc = TestImages::Flat16(12, 9, CPixel16(7, 7, 7, 999));
        CHalvicImage16 dst;
        CHDRMerge merge;
        ASSERT_TRUE(Merge(merge,
                          Record(c.nPhotos, rgPhoto[0].get(), c.nPhotos == 3 ? rgPhoto[1].get() : nullptr,
                                 rgPhoto[2].get(), pGray.get(), c.nEnhance, c.nHigh, c.nShadow),
                          pSrc.get(), dst));
        auto expect = [&](uint16_t w, uint16_t b) {
            return static_cast<uint16_t>((uint32_t(w) * c.nWeight + uint32_t(b) * (c.nTotal - c.nWeight)) / c.nTotal);
        };
        const CPixel16 want(expect(white.r, black.r), expect(white.g, black.g), expect(white.b, black.b), 999);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 11; x++)
                ASSERT_EQ(dst.GetPixel(x, y), want) << x << ", " << y;
    }
}

TEST(HDRMerge, IdenticalShotsGiveThePictureBeforeTheStretch)
{
    const auto pPhoto = TestImages::Noise8(41, 23, 9);
    auto pSrc = TestImages::Noise16(41, 23, 10);
    for (const int nPhotos : {2, 3})
        for (const int nEnhance : {0, 25, 300})
        {
            SCOPED_TRACE(::testing::Message() << nPhotos << " photos, enhance " << nEnhance);
            CHalvicImage16 dst;
            CHDRMerge merge;
            ASSERT_TRUE(Merge(merge,
                              Record(nPhotos, pPhoto.get(), nPhotos == 3 ? pPhoto.get() : nullptr, pPhoto.get(),
                                     pPhoto.get(), nEnhance, 70, 90, /*nRadius=*/2),
                              pSrc.get(), dst));
            for (int y = 0; y < 23; y++)
                for (int x = 0; x < 41; x++)
                {
                    // The last column and row lie outside every photo sampled through an identity map: they keep
                    // the source.
                    CPixel16 want = pSrc->GetPixel(x, y);
                    if (x < 40 && y < 22)
                    {
                        const CPixel16 px = Working(pPhoto->GetPixel(x, y));
                        want = CPixel16(px.r, px.g, px.b, want.a);
                    }
                    ASSERT_EQ(dst.GetPixel(x, y), want) << x << ", " << y;
                }
        }
}

// The photo whose content lies (dx, dy) further right and down than in pRef; uncovered pixels are mid grey.
std::unique_ptr<CHalvicImage8> ShiftedCopy(const CHalvicImage8& ref, int dx, int dy)
{
    auto p = TestImages::Flat8(ref.m_nWidth, ref.m_nHeight, CPixel8(128, 128, 128, 255));
    for (int y = 0; y < int(ref.m_nHeight); y++)
        for (int x = 0; x < int(ref.m_nWidth); x++)
            p->PutPixelSafe(x + dx, y + dy, ref.GetPixel(x, y));
    return p;
}

TEST(HDRMerge, PhotosAreSampledThroughTheirMaps)
{
    // Three shots of one picture, each displaced and carrying the map that undoes it: the blend of equal colours is
    // that colour wherever any shot covers the pixel, and the source where none does.
    const auto pRef = TestImages::Noise8(50, 40, 4);
    const int rgShift[3][2] = {{3, -2}, {0, 0}, {-1, 4}};
    std::unique_ptr<CHalvicImage8> rgPhoto[3];
    CHDRMerge::_PARAM_ param = Record(3, nullptr, nullptr, nullptr, pRef.get(), 25, 90, 80, 0);
    for (int k = 0; k < 3; k++)
    {
        rgPhoto[k] = ShiftedCopy(*pRef, rgShift[k][0], rgShift[k][1]);
        param.pPhoto[k] = rgPhoto[k].get();
        param.rgMaps[k].c = rgShift[k][0];
        param.rgMaps[k].f = rgShift[k][1];
    }
    auto pSrc = TestImages::Flat16(50, 40, CPixel16(1, 2, 3, 65535));
    CHalvicImage16 dst;
    CHDRMerge merge;
    ASSERT_TRUE(Merge(merge, param, pSrc.get(), dst));
    int nCovered = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 50; x++)
        {
            bool bCovered = false;
            for (int k = 0; k < 3; k++)
            {
                const int X = x + rgShift[k][0], Y = y + rgShift[k][1];
                bCovered |= X >= 0 && X < 49 && Y >= 0 && Y < 39;
            }
            nCovered += bCovered;
            const CPixel16 want = bCovered ? Working(pRef->GetPixel(x, y)) : pSrc->GetPixel(x, y);
            ASSERT_EQ(dst.GetPixel(x, y), CPixel16(want.r, want.g, want.b, 65535)) << x << ", " << y;
        }
    EXPECT_GT(nCovered, 1900);
}

TEST(HDRMerge, TwoPhotosNeverTouchTheMiddleSlot)
{
    const auto pDark = TestImages::Noise8(30, 20, 1);
    const auto pBright = TestImages::Noise8(30, 20, 2);
    const auto pOdd = TestImages::Noise8(7, 5, 3);
    auto pSrc = TestImages::Noise16(30, 20, 4);
    CHalvicImage16 withNull, withJunk;
    CHDRMerge merge;
    CHDRMerge::_PARAM_ param = Record(2, pDark.get(), nullptr, pBright.get(), pBright.get(), 25, 100, 100);
    ASSERT_TRUE(RunDirect(merge, pSrc.get(), &withNull, &param));
    // A middle slot holding a photo of another size with a flattening map is not looked at either.
    param.pPhoto[1] = pOdd.get();
    param.rgMaps[1].a = param.rgMaps[1].e = 0;
    ASSERT_TRUE(RunDirect(merge, pSrc.get(), &withJunk, &param));
    EXPECT_TRUE(TestImages::ImagesNear(withNull, withJunk, 0));
}

TEST(HDRMerge, BrightnessMapIsTheLinearGreyBlurredByTheRadius)
{
    auto pGray = TestImages::Noise8(33, 21, 8);
    CHDRMerge merge;
    merge.m_Param.pGrayPhoto = pGray.get();
    merge.m_Param.nRadius = 0;
    ASSERT_TRUE(merge.PrepareGrayMap());
    ASSERT_EQ(merge.m_GrayMap.m_nWidth, 33u);
    for (int y = 0; y < 21; y++)
        for (int x = 0; x < 33; x++)
        {
            const CPixel8 p = pGray->GetPixel(x, y);
            ASSERT_EQ(merge.m_GrayMap.Get(x, y), g_sRGB[(3 * p.r + 6 * p.g + p.b) / 10]);
        }

    // A radius spreads a single bright pixel over its neighbours.
    auto pDot = TestImages::Flat8(21, 21, BLACK);
    pDot->PutPixel(10, 10, WHITE);
    merge.m_Param.pGrayPhoto = pDot.get();
    merge.m_Param.nRadius = 2;
    ASSERT_TRUE(merge.PrepareGrayMap());
    EXPECT_LT(merge.m_GrayMap.Get(10, 10), g_sRGB[255]);
    EXPECT_GT(merge.m_GrayMap.Get(11, 10), 0);
    EXPECT_GT(merge.m_GrayMap.Get(10, 12), 0);
    EXPECT_EQ(merge.m_GrayMap.Get(0, 0), 0);
}

TEST(HDRMerge, ResultIsContrastStretched)
{
    // A bracket of dull photos (levels 20..200): the merge stretches the result over nearly the whole range.
    auto pDull = TestImages::Flat8(64, 48, BLACK);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
        {
            const uint8_t v = static_cast<uint8_t>(20 + (x + y) * 180 / 110);
            pDull->PutPixel(x, y, CPixel8(v, v, v, 255));
        }
    // The source is the photo itself, as the dialog passes it, so the uncovered edge is dull too.
    CHalvicImage16 src;
    ASSERT_TRUE(src.From8Bit(pDull.get(), COLOR_SPACE_SRGB));
    CHalvicImage16* pSrc = &src;
    CHalvicImage16 blended, stretched;
    CHDRMerge merge;
    const CHDRMerge::_PARAM_ param = Record(3, pDull.get(), pDull.get(), pDull.get(), pDull.get(), 0, 80, 80);
    ASSERT_TRUE(Merge(merge, param, pSrc, blended));
    ASSERT_TRUE(RunDirect(merge, pSrc, &stretched, &param));
    int nLow = 65535, nHigh = 0, nBlendLow = 65535, nBlendHigh = 0;
    for (int y = 0; y < 47; y++)
        for (int x = 0; x < 63; x++)
        {
            nLow = std::min(nLow, stretched.GetPixel(x, y).GetGray2());
            nHigh = std::max(nHigh, stretched.GetPixel(x, y).GetGray2());
            nBlendLow = std::min(nBlendLow, blended.GetPixel(x, y).GetGray2());
            nBlendHigh = std::max(nBlendHigh, blended.GetPixel(x, y).GetGray2());
        }
    EXPECT_LT(nLow, nBlendLow / 4);
    EXPECT_GT(nHigh, nBlendHigh);
    EXPECT_GT(nHigh - nLow, 55000);
}

TEST(HDRMerge, RefusesBadInputAndLeavesTheDestination)
{
    const auto pA = TestImages::Noise8(24, 16, 1);
    const auto pB = TestImages::Noise8(24, 16, 2);
    const auto pC = TestImages::Noise8(24, 16, 3);
    const auto pSmall = TestImages::Noise8(23, 16, 4);
    auto pSrc = TestImages::Noise16(24, 16, 5);
    const CHDRMerge::_PARAM_ good = Record(3, pA.get(), pB.get(), pC.get(), pB.get(), 25, 80, 80);
    struct
    {
        const char* pszName;
        void (*fnBreak)(CHDRMerge::_PARAM_& p, CHalvicImage8* pSmall);
    } const rgCase[] = {
        {"darkest photo missing", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.pPhoto[0] = nullptr; }},
        {"brightest photo missing", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.pPhoto[2] = nullptr; }},
        {"middle of three missing", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.pPhoto[1] = nullptr; }},
        {"brightness photo missing", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.pGrayPhoto = nullptr; }},
        {"photo of another size", [](CHDRMerge::_PARAM_& p, CHalvicImage8* s) { p.pPhoto[2] = s; }},
        {"brightness photo of another size", [](CHDRMerge::_PARAM_& p, CHalvicImage8* s) { p.pGrayPhoto = s; }},
        {"flattening map", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.rgMaps[0].a = p.rgMaps[0].e = 0; }},
        {"mirroring map", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.rgMaps[1].a = -1; }},
        {"map not a number",
         [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.rgMaps[2].c = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite map",
         [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.rgMaps[2].b = std::numeric_limits<double>::infinity(); }},
        {"negative highlight share", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.nHigh = -1; }},
        {"shares above the whole", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.nHigh = 200, p.nShadow = 57; }},
        {"negative shadow share", [](CHDRMerge::_PARAM_& p, CHalvicImage8*) { p.nShadow = -5; }},
    };
    for (const auto& c : rgCase)
    {
        SCOPED_TRACE(c.pszName);
        CHDRMerge::_PARAM_ param = good;
        c.fnBreak(param, pSmall.get());
        auto pDst = Marker(24, 16);
        CHDRMerge merge;
        EXPECT_FALSE(RunDirect(merge, pSrc.get(), pDst.get(), &param));
        EXPECT_TRUE(TestImages::ImagesNear(*pDst, *Marker(24, 16), 0));
    }
    // Missing record, source or destination.
    CHDRMerge merge;
    auto pDst = Marker(24, 16);
    EXPECT_FALSE(RunDirect(merge, pSrc.get(), pDst.get(), nullptr));
    EXPECT_FALSE(RunDirect(merge, nullptr, pDst.get(), &good));
    EXPECT_FALSE(RunDirect(merge, pSrc.get(), nullptr, &good));
    EXPECT_FALSE(RunDirect(merge, pSrc.get(), pSrc.get(), &good));
    EXPECT_TRUE(TestImages::ImagesNear(*pDst, *Marker(24, 16), 0));
    // The good record itself runs.
    EXPECT_TRUE(RunDirect(merge, pSrc.get(), pDst.get(), &good));
}

TEST(HDRMerge, RunsOnTheWorker)
{
    CTestAlgorithmWorker worker(/*nHelpers=*/3);
    ASSERT_TRUE(worker.Started());
    const auto pDark = TestImages::Noise8(1200, 800, 1);
    const auto pBright = TestImages::Noise8(1200, 800, 2);
    auto pSrc = TestImages::Noise16(1200, 800, 3);
    CHalvicImage16 pooled, direct;
    CHDRMerge merge;
    CHDRMerge::_PARAM_ param = Record(2, pDark.get(), nullptr, pBright.get(), pBright.get(), 25, 100, 100, 3);
    ASSERT_TRUE(worker.Run(merge, pSrc.get(), &pooled, &param));
    // The helper pool's strips give the one-pass result.
    CHDRMerge single;
    ASSERT_TRUE(RunDirect(single, pSrc.get(), &direct, &param));
    EXPECT_TRUE(TestImages::ImagesNear(pooled, direct, 0));
}
} // namespace
