// Pixel matting: the distance and estimate fixtures, the guarded degenerate cases, unmixing, the colour spreading
// and the re-matte of synthetic composites I = tF + (1 - t)B with known t.
#include "Src/Algorithm/Matting/PixelMask/PixelMatte.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/ColorSpace.h"
#include "Src/Algorithm/Matting/PixelMask/PixelDistance.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
class PixelMatteTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitImageCore(); }
};

// The working grey whose g_sRGBTab value is the 8-bit level v.
CPixel16 Grey(int v)
{
    return CPixel16(g_sRGB[v], g_sRGB[v], g_sRGB[v]);
}

// The working pixel that converts to 8-bit sRGB p8 (primaries included), as a photo pixel would.
CPixel16 FromSRGB8(CPixel8 p8)
{
    CPixel16 px;
    CColorSpace::PixelFromSRGB8(&px, &p8, 1);
    return px;
}
} // namespace

TEST_F(PixelMatteTest, DistancesOfTheFixtures)
{
    EXPECT_DOUBLE_EQ(PixelDistance8(CPixel8(12, 200, 99, 0), CPixel8(12, 200, 99, 255)), 0.0);
    EXPECT_NEAR(PixelDistance8(CPixel8(0, 0, 0, 255), CPixel8(255, 255, 255, 255)), 127.5, 1e-9);
    EXPECT_DOUBLE_EQ(PixelDistance8_Lab(CPixel8(1, 2, 3, 4), CPixel8(200, 100, 50, 0)),
                     PixelDistance8(CPixel8(1, 2, 3, 4), CPixel8(200, 100, 50, 0)));
    EXPECT_NEAR(PixelDistance(Grey(0), Grey(255)), 127.5, 1e-9);
    // Two working pixels that encode to the same 8-bit values are at distance 0.
    CPixel16 a = Grey(100), b = Grey(100);
    b.g = static_cast<uint16_t>(b.g + 1);
    ASSERT_EQ(g_sRGBTab[a.g], g_sRGBTab[b.g]);
    EXPECT_DOUBLE_EQ(PixelDistance(a, b), 0.0);
}

TEST_F(PixelMatteTest, PairEstimateOnTheGreyFixture)
{
    CPixelMatte matte;
    matte.DesideType(Grey(200), Grey(0));
    const struct
    {
        int nGrey;
        double dAlpha;
    } rgCases[] = {{50, 0.15}, {100, 0.5}, {150, 0.85}, {0, 0.0}, {200, 1.0}, {10, 0.0}, {190, 1.0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nGrey);
        double dError = -1;
        EXPECT_NEAR(matte.EstimateAlpha(Grey(c.nGrey), dError), c.dAlpha, 1e-9);
        EXPECT_NEAR(dError, 1.0, 1e-9);
    }
    // Coinciding references: 0, and the error is not written.
    CPixelMatte same;
    same.DesideType(Grey(80), Grey(80));
    double dError = -7;
    EXPECT_EQ(same.EstimateAlpha(Grey(120), dError), 0.0);
    EXPECT_EQ(dError, -7);
}

TEST_F(PixelMatteTest, PairEstimateRecoversTheMixInTheLinearZone)
{
    // Composites in the matte's colour space: the estimate is 0.5 + (t - 0.5) * 1.4 of the true mix t.
    const CPixel8 f8(220, 70, 40, 255), b8(20, 110, 200, 255);
    CPixelMatte matte;
    matte.DesideType(CPixel16(g_sRGB[f8.r], g_sRGB[f8.g], g_sRGB[f8.b]),
                     CPixel16(g_sRGB[b8.r], g_sRGB[b8.g], g_sRGB[b8.b]));
    for (double t = 0.1; t <= 0.9; t += 0.05)
    {
        SCOPED_TRACE(t);
        auto mix = [&](int f, int b) { return g_sRGB[static_cast<int>(std::lround(t * f + (1 - t) * b))]; };
        const CPixel16 px(mix(f8.r, b8.r), mix(f8.g, b8.g), mix(f8.b, b8.b));
        double dError = 0;
        const double dWant = std::clamp(0.5 + (t - 0.5) * 1.4, 0.0, 1.0);
        EXPECT_NEAR(matte.EstimateAlpha(px, dError), dWant, 0.02);
        EXPECT_GT(dError, 0.99);
    }
}

TEST_F(PixelMatteTest, SingleColourAndColourLineRamps)
{
    CPixelMatte matte;
    // Distances 2, 7.5 and 20 along the grey axis are grey steps of 4, 15 and 40 levels.
    const struct
    {
        int nStep;
        double dAsBack;
    } rgCases[] = {{4, 0.0}, {15, 0.5}, {40, 1.0}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nStep);
        EXPECT_NEAR(matte.EstimateAlpha(Grey(100 + c.nStep), Grey(100), true), c.dAsBack, 1e-9);
        EXPECT_NEAR(matte.EstimateAlpha(Grey(100 + c.nStep), Grey(100), false), 1 - c.dAsBack, 1e-9);
    }
    // On the line: 0; the same colours twice: 1 (unless the pixel is one of them); near an end: 0.
    EXPECT_EQ(matte.EstimateAlpha_2Clr(Grey(120), Grey(50), Grey(200)), 0.0);
    EXPECT_EQ(matte.EstimateAlpha_2Clr(Grey(120), Grey(50), Grey(50)), 1.0);
    EXPECT_EQ(matte.EstimateAlpha_2Clr(Grey(50), Grey(50), Grey(200)), 0.0);
    const double dOff = matte.EstimateAlpha_2Clr(FromSRGB8(CPixel8(200, 30, 30, 255)), Grey(50), Grey(200));
    EXPECT_EQ(dOff, 1.0);
    EXPECT_NEAR(matte.GetLinearError(Grey(120), Grey(50), Grey(200)), 1.0, 1e-9);
    EXPECT_LT(matte.GetLinearError(FromSRGB8(CPixel8(200, 30, 30, 255)), Grey(50), Grey(200)), 0.9);
    EXPECT_EQ(matte.GetLinearError(Grey(50), Grey(50), Grey(50)), 1.0);
}

TEST_F(PixelMatteTest, CloseColourTakesTheFirstNearestBelowTwelve)
{
    CPixelMatte matte;
    const CPixel16 rgList[] = {Grey(160), Grey(90), Grey(110), Grey(100)};
    EXPECT_EQ(matte.GetCloseColor(Grey(100), rgList, 4), 3);
    EXPECT_EQ(matte.GetCloseColor(Grey(100), rgList, 3), 1); // 90 and 110 equally near: the first
    const CPixel16 rgFar[] = {Grey(124), Grey(40)};         // distances 12 and 30
    EXPECT_EQ(matte.GetCloseColor(Grey(100), rgFar, 2), -1);
    EXPECT_EQ(matte.GetCloseColor(Grey(100), rgList, 0), -1);
}

TEST_F(PixelMatteTest, ReversePixelUnmixesAndKeepsTheEnds)
{
    CPixelMatte matte;
    matte.DesideType(Grey(0), CPixel16(0, 0, 60000));
    const CPixel16 px(20000, 30000, 40000, 1234);
    EXPECT_EQ(matte.CountReversePixel(px, 0.03), CPixel16(20000, 30000, 40000, 1966));
    EXPECT_EQ(matte.CountReversePixel(px, 0.97), px);
    // An observed mix of a saturated object colour over the blue backdrop unmixes to a colour between P and F.
    const CPixel16 out = matte.CountReversePixel(px, 0.5);
    EXPECT_EQ(out.a, 32767);
    EXPECT_GE(out.r, px.r); // F = B + (P - B) / 0.5 = (40000, 60000, 20000)
    EXPECT_LE(out.b, px.b);
    // A shift that is the same in r, g and b has no least saturated point: the unmixed colour itself.
    CPixelMatte grey;
    grey.DesideType(Grey(0), CPixel16(10000, 0, 20000));
    const CPixel16 pxGrey(30000, 20000, 40000, 0);
    const CPixel16 outGrey = grey.CountReversePixel(pxGrey, 0.5);
    EXPECT_EQ(outGrey, CPixel16(50000, 40000, 60000, 32767));
}

TEST_F(PixelMatteTest, ExtendColorReachesFarPixelsThroughEarlierOnesAndFailsWhenCutOff)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(20, 5));
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i] = CPixel8(0, 0, 0, 128);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 2; x++)
            img.PutPixel(x, y, CPixel8(100, 50, 10, 255));
    img.PutPixel(0, 0, CPixel8(104, 50, 10, 255));
    ASSERT_TRUE(CPixelMatte::ExtendColor(&img));
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        ASSERT_EQ(img.m_pBits[i].a, 255) << i;
    EXPECT_EQ(img.GetPixel(19, 4).g, 50);
    EXPECT_NEAR(img.GetPixel(19, 4).r, 100, 1);

    // A wanted region with no known pixel within reach and no way to grow: false.
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i] = CPixel8(0, 0, 0, 0);
    for (int y = 0; y < 5; y++)
        img.PutPixel(0, y, CPixel8(9, 9, 9, 255));
    img.PutPixel(15, 2, CPixel8(0, 0, 0, 128));
    EXPECT_FALSE(CPixelMatte::ExtendColor(&img));
}

TEST_F(PixelMatteTest, FillWithColorGivesTheListMean)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(3, 1));
    img.m_pBits[0] = CPixel8(1, 2, 3, 128);
    img.m_pBits[1] = CPixel8(1, 2, 3, 0);
    img.m_pBits[2] = CPixel8(1, 2, 3, 255);
    const CPixel16 rgList[] = {Grey(100), Grey(200)};
    CPixelMatte::FillWithColor(&img, rgList, 2);
    const uint8_t nMean = g_sRGBTab[(g_sRGB[100] + g_sRGB[200]) / 2];
    EXPECT_EQ(img.m_pBits[0], CPixel8(nMean, nMean, nMean, 255));
    EXPECT_EQ(img.m_pBits[1], CPixel8(1, 2, 3, 0));
    EXPECT_EQ(img.m_pBits[2], CPixel8(1, 2, 3, 255));
}

TEST_F(PixelMatteTest, MatteSelectRecoversTheMixOfSyntheticComposites)
{
    // Columns 0..9 pure foreground, 70..79 pure background, a ramp of t between; every pixel painted at 255.
    const CPixel8 f8(230, 60, 30, 255), b8(25, 100, 210, 255);
    const int W = 80, H = 12;
    auto photo = TestImages::Flat16(W, H, CPixel16());
    std::vector<double> rgT(W);
    for (int x = 0; x < W; x++)
    {
        const double t = x < 10 ? 1.0 : (x >= 70 ? 0.0 : 1.0 - (x - 10) / 59.0);
        rgT[x] = t;
        auto mix = [&](int f, int b) { return static_cast<uint8_t>(std::lround(t * f + (1 - t) * b)); };
        const CPixel16 px(g_sRGB[mix(f8.r, b8.r)], g_sRGB[mix(f8.g, b8.g)], g_sRGB[mix(f8.b, b8.b)]);
        for (int y = 0; y < H; y++)
            *photo->GetBuffer(x, y) = px;
    }
    const CPixel16 rgFore[] = {photo->GetPixel(0, 0)};
    const CPixel16 rgBack[] = {photo->GetPixel(W - 1, 0)};
    auto mask = TestChannels::Flat8(W, H, 255);
    auto previous = TestImages::Flat16(W, H, CPixel16(1, 2, 3, 4));
    auto output = TestImages::Flat16(W, H, CPixel16(9, 9, 9, 9));
    CPixelMatte matte;
    ASSERT_TRUE(matte.MatteSelect(photo.get(), mask.get(), rgFore, 1, rgBack, 1, output.get(), previous.get()));
    int nChecked = 0;
    for (int x = 0; x < W; x++)
    {
        // The alpha maps the mix t by 0.5 + (t - 0.5) * 2; the linear zone is 0.25 < t < 0.75.
        const double dWant = 0.5 + (rgT[x] - 0.5) * 2;
        const double dGot = output->GetPixel(x, H / 2).a / 65535.0;
        if (dWant > 0.02 && dWant < 0.98)
        {
            EXPECT_NEAR(dGot, dWant, 0.02) << "x " << x;
            nChecked++;
        }
        else
            EXPECT_NEAR(dGot, dWant < 0.5 ? 0.0 : 1.0, 0.03) << "x " << x;
    }
    EXPECT_GT(nChecked, 20);
    // Fully opaque pixels keep the photo's colour.
    EXPECT_EQ(output->GetPixel(2, 3).r, photo->GetPixel(2, 3).r);
}

TEST_F(PixelMatteTest, MatteSelectBlendsByMaskStrengthAndLeavesUnpaintedPixels)
{
    const int W = 30, H = 6;
    auto photo = TestImages::Flat16(W, H, Grey(128));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < 5; x++)
            *photo->GetBuffer(x, y) = Grey(250);
    const CPixel16 rgFore[] = {Grey(250)};
    const CPixel16 rgBack[] = {Grey(5)};
    auto mask = TestChannels::Flat8(W, H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < 20; x++)
            mask->Set(x, y, x < 10 ? 255 : 128);
    const CPixel16 pxPrev(7000, 8000, 9000, 65535);
    auto previous = TestImages::Flat16(W, H, pxPrev);
    auto output = TestImages::Flat16(W, H, CPixel16(1, 1, 1, 1));
    CPixelMatte matte;
    ASSERT_TRUE(matte.MatteSelect(photo.get(), mask.get(), rgFore, 1, rgBack, 1, output.get(), previous.get()));
    const uint16_t nFull = output->GetPixel(8, 2).a;   // mask 255: the new alpha alone
    const uint16_t nHalf = output->GetPixel(15, 2).a;  // mask 128: between it and the previous alpha
    EXPECT_LT(nFull, 60000);
    EXPECT_NEAR(nHalf, (65535.0 * 127 + nFull * 128.0) / 255, 2);
    EXPECT_EQ(output->GetPixel(25, 2), CPixel16(1, 1, 1, 1)); // unpainted
    EXPECT_EQ(output->GetPixel(2, 2).a, 65535);                // the foreground itself

    // Refusals: nothing painted, an empty list, a size mismatch; the output untouched.
    auto outCopy = TestImages::Flat16(W, H, CPixel16(1, 1, 1, 1));
    auto none = TestChannels::Flat8(W, H, 0);
    auto small = TestChannels::Flat8(W - 1, H, 255);
    EXPECT_FALSE(matte.MatteSelect(photo.get(), none.get(), rgFore, 1, rgBack, 1, outCopy.get(), previous.get()));
    EXPECT_FALSE(matte.MatteSelect(photo.get(), mask.get(), rgFore, 0, rgBack, 1, outCopy.get(), previous.get()));
    EXPECT_FALSE(matte.MatteSelect(photo.get(), small.get(), rgFore, 1, rgBack, 1, outCopy.get(), previous.get()));
    EXPECT_EQ(TestImages::Compare(*outCopy, *TestImages::Flat16(W, H, CPixel16(1, 1, 1, 1))).nMaxError, 0);
}
