// Colour tables and conversions between 8-bit encoded colour and the 16-bit linear working image.
#include "Lib/ImageCore/ColorSpace.h"

#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class ColorSpace : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};

int FirstIndexOf(const uint8_t* pTable, int nSize, int nValue)
{
    return static_cast<int>(std::find(pTable, pTable + nSize, nValue) - pTable);
}
} // namespace

TEST_F(ColorSpace, TablesHoldTheirTellingEntries)
{
    const uint16_t rgSRGBHead[] = {0, 20, 40, 59, 79, 99};
    const uint16_t rgAdobeHead[] = {0, 0, 2, 4, 7, 11};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(g_sRGB[i], rgSRGBHead[i]) << i;
        EXPECT_EQ(g_AdobeRGB[i], rgAdobeHead[i]) << i;
    }
    EXPECT_EQ(g_sRGB[128], 14027);
    EXPECT_EQ(g_sRGB[254], 64377);
    EXPECT_EQ(g_sRGB[255], 64955); // 255 stands for 255/256, not 1.0
    EXPECT_EQ(g_AdobeRGB[128], 14271);
    EXPECT_EQ(g_AdobeRGB[254], 64415);
    EXPECT_EQ(g_AdobeRGB[255], 64974);

    const uint8_t rgSRGBTabHead[] = {0, 0, 0, 0, 0};
    const uint8_t rgAdobeTabHead[] = {0, 1, 2, 2, 3};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(g_sRGBTab[i], rgSRGBTabHead[i]) << i;
        EXPECT_EQ(g_AdobeRGBTab[i], rgAdobeTabHead[i]) << i;
    }
    EXPECT_EQ(g_sRGBTab[100], 5);
    EXPECT_EQ(g_sRGBTab[1000], 33);
    EXPECT_EQ(g_sRGBTab[32768], 188);
    EXPECT_EQ(FirstIndexOf(g_sRGBTab, 65536, 255), 64666);
    EXPECT_EQ(g_AdobeRGBTab[100], 13);
    EXPECT_EQ(g_AdobeRGBTab[1000], 38);
    EXPECT_EQ(g_AdobeRGBTab[32768], 186);
    EXPECT_EQ(FirstIndexOf(g_AdobeRGBTab, 65536, 255), 64975);
    EXPECT_EQ(g_AdobeRGBTab[65535], 255);

    // Encoding tables never fall as the linear value rises.
    EXPECT_TRUE(std::is_sorted(g_sRGBTab, g_sRGBTab + 65536));
    EXPECT_TRUE(std::is_sorted(g_AdobeRGBTab, g_AdobeRGBTab + 65536));
}

TEST_F(ColorSpace, EverySRGBValueSurvivesTheRoundTrip)
{
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(g_sRGBTab[g_sRGB[v]], v) << v;
}

TEST_F(ColorSpace, InitTwiceKeepsTheTables)
{
    CColorSpace::Init();
    InitImageCore();
    EXPECT_EQ(g_sRGB[128], 14027);
    EXPECT_EQ(g_sRGBTab[32768], 188);
}

TEST_F(ColorSpace, CurvesMeetAtTheirBreakpoints)
{
    EXPECT_DOUBLE_EQ(CColorSpace::GammaToLine(0), 0);
    EXPECT_NEAR(CColorSpace::GammaToLine(1), 1, 1e-12);
    EXPECT_NEAR(CColorSpace::LineToGamma(1), 1, 1e-12);
    // The two branches join (within the published constants' precision).
    EXPECT_NEAR(CColorSpace::GammaToLine(0.0404499), CColorSpace::GammaToLine(0.04045), 1e-6);
    EXPECT_NEAR(CColorSpace::LineToGamma(0.0031308 - 1e-12), CColorSpace::LineToGamma(0.0031308), 1e-6);
    for (double x : {0.01, 0.2, 0.5, 0.9})
        EXPECT_NEAR(CColorSpace::LineToGamma(CColorSpace::GammaToLine(x)), x, 1e-6) << x;
}

// Hand-checked vectors: 8-bit sRGB in, 16-bit working values out, and back to the same bytes.
TEST_F(ColorSpace, SRGBVectorsConvertBothWays)
{
    struct Case
    {
        CPixel8 px8;
        CPixel16 px16;
    } rgCases[] = {
        {CPixel8(255, 255, 255, 255), CPixel16(64955, 64955, 64955, 65535)},
        {CPixel8(255, 0, 0, 128), CPixel16(46452, 0, 0, 32768)},
        {CPixel8(0, 255, 0, 254), CPixel16(18502, 64955, 2673, 65024)},
        {CPixel8(200, 100, 50, 255), CPixel16(29193, 8283, 2330, 65535)},
        {CPixel8(0, 0, 0, 0), CPixel16(0, 0, 0, 0)},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.px8.r) << "," << int(c.px8.g) << "," << int(c.px8.b));
        CHalvicImage8 img8;
        ASSERT_TRUE(img8.Create(1, 1));
        img8.PutPixel(0, 0, c.px8);
        CHalvicImage16 img16;
        ASSERT_TRUE(img16.Create(1, 1));
        CColorSpace::FromSRGBTo16(&img8, &img16);
        EXPECT_EQ(img16.GetPixel(0, 0), c.px16);
        CHalvicImage8 back;
        ASSERT_TRUE(back.Create(1, 1));
        CColorSpace::ToSRGB(&img16, &back);
        EXPECT_EQ(back.GetPixel(0, 0), c.px8);
    }
}

TEST_F(ColorSpace, EverySRGBPixelGetsTheLiteralChangeOfPrimaries)
{
    // Red depends on (red, green) and blue on (green, blue) only: every pair, against the two multiply-adds on the
    // linear values, truncated.
    std::vector<CPixel8> rgIn(65536);
    std::vector<CPixel16> rgOut(rgIn.size());
    for (int u = 0; u < 65536; ++u)
        rgIn[size_t(u)] = CPixel8(uint8_t(u >> 8), uint8_t(u), uint8_t(u >> 8), 255);
    CColorSpace::PixelFromSRGB8(rgOut.data(), rgIn.data(), 65536);
    for (int u = 0; u < 65536; ++u)
    {
        const int nHigh = g_sRGB[u >> 8], nLow = g_sRGB[u & 255];
        const CPixel16& px = rgOut[size_t(u)];
        ASSERT_EQ(px.r, static_cast<int>(0.715146 * nHigh + 0.284856 * nLow)) << u;
        ASSERT_EQ(px.g, nLow) << u;
        ASSERT_EQ(px.b, static_cast<int>(0.041166 * nLow + 0.958839 * nHigh)) << u;
    }
}

TEST_F(ColorSpace, AlphaMapsBetweenDepths)
{
    struct Case
    {
        uint16_t nAlpha16;
        uint8_t nAlpha8;
    } rgCases[] = {{255, 0}, {256, 1}, {65535, 255}, {65280, 255}, {0, 0}};
    for (const Case& c : rgCases)
    {
        CPixel16 src(0, 0, 0, c.nAlpha16);
        CPixel8 dst;
        CColorSpace::PixelToSRGB8(&src, &dst, 1);
        EXPECT_EQ(dst.a, c.nAlpha8) << c.nAlpha16;
    }
    // 8-bit 255 is fully opaque; every other value v is v * 256.
    const CPixel8 rgIn[] = {CPixel8(0, 0, 0, 255), CPixel8(0, 0, 0, 254), CPixel8(0, 0, 0, 1)};
    CPixel16 rgOut[3];
    CColorSpace::PixelFromSRGB8(rgOut, rgIn, 3);
    EXPECT_EQ(rgOut[0].a, 65535);
    EXPECT_EQ(rgOut[1].a, 65024);
    EXPECT_EQ(rgOut[2].a, 256);
}

TEST_F(ColorSpace, AdobeRGBConvertsThroughItsOwnTables)
{
    auto pSrc = TestImages::Noise8(16, 8, /*nSeed=*/11, /*bNoisyAlpha=*/true);
    CHalvicImage16 img16;
    ASSERT_TRUE(img16.Create(16, 8));
    CColorSpace::FromARGBTo16(pSrc.get(), &img16);
    for (uint32_t i = 0; i < img16.m_nTotalPixel; ++i)
    {
        const CPixel8 s = pSrc->m_pBits[i];
        const CPixel16 d = img16.m_pBits[i];
        ASSERT_EQ(d, CPixel16(g_AdobeRGB[s.r], g_AdobeRGB[s.g], g_AdobeRGB[s.b], s.a == 255 ? 65535 : s.a * 256));
    }
    CHalvicImage8 back;
    ASSERT_TRUE(back.Create(16, 8));
    CColorSpace::ToAdobeRGB(&img16, &back);
    for (uint32_t i = 0; i < back.m_nTotalPixel; ++i)
    {
        const CPixel16 s = img16.m_pBits[i];
        ASSERT_EQ(back.m_pBits[i], CPixel8(g_AdobeRGBTab[s.r], g_AdobeRGBTab[s.g], g_AdobeRGBTab[s.b], s.a >> 8));
    }
}

TEST_F(ColorSpace, ToARGB16DispatchesByType)
{
    auto pSrc = TestImages::Ramp8(9, 4);
    const CPixel16 pxUntouched(1, 2, 3, 4);
    for (int nType : {0, 1, 2, 3})
    {
        SCOPED_TRACE(nType);
        CHalvicImage16 got;
        ASSERT_TRUE(got.Create(9, 4));
        std::fill(got.m_pBits, got.m_pBits + got.m_nTotalPixel, pxUntouched);
        CColorSpace::ToARGB16(pSrc.get(), &got, nType);
        CHalvicImage16 want;
        ASSERT_TRUE(want.Create(9, 4));
        std::fill(want.m_pBits, want.m_pBits + want.m_nTotalPixel, pxUntouched);
        if (nType == 1)
            CColorSpace::FromSRGBTo16(pSrc.get(), &want);
        else if (nType == 2)
            CColorSpace::FromARGBTo16(pSrc.get(), &want);
        EXPECT_TRUE(TestImages::ImagesNear(got, want, 0));
    }
}

TEST_F(ColorSpace, PrimariesChangeMovesRedAndBlueOnly)
{
    const CPixel16 rgIn[] = {CPixel16(46452, 0, 0, 32768), CPixel16(0, 65535, 0, 7), CPixel16(30000, 30000, 30000, 1),
                             CPixel16(65535, 1000, 65535, 9)};
    const CPixel16 rgWant[] = {
        CPixel16(64954, 0, 0, 32768),     // (int)(46452 + 0.39832 * 46452), truncated
        CPixel16(0, 65535, 0, 7),         // negative results clamp at 0
        CPixel16(30000, 30000, 30000, 1), // greys are unchanged
        CPixel16(65535, 1000, 65535, 9),  // clamped at the top
    };
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(4, 1));
    std::copy(rgIn, rgIn + 4, img.m_pBits);
    CColorSpace::TosRGB16(&img);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(img.m_pBits[i], rgWant[i]) << i;
        EXPECT_EQ(CColorSpace::TosRGB16(rgIn[i]), rgWant[i]) << i;
    }
}

TEST_F(ColorSpace, PixelArrayFormsEqualImageForms)
{
    auto p8 = TestImages::Noise8(31, 7, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    auto p16 = TestImages::Noise16(31, 7, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    CHalvicImage16 img16;
    ASSERT_TRUE(img16.Create(31, 7));
    CColorSpace::FromSRGBTo16(p8.get(), &img16);
    std::vector<CPixel16> rg16(p8->m_nTotalPixel);
    CColorSpace::PixelFromSRGB8(rg16.data(), p8->m_pBits, static_cast<int>(rg16.size()));
    EXPECT_TRUE(std::equal(rg16.begin(), rg16.end(), img16.m_pBits));

    CHalvicImage8 img8;
    ASSERT_TRUE(img8.Create(31, 7));
    CColorSpace::ToSRGB(p16.get(), &img8);
    std::vector<CPixel8> rg8(p16->m_nTotalPixel);
    CColorSpace::PixelToSRGB8(p16->m_pBits, rg8.data(), static_cast<int>(rg8.size()));
    EXPECT_TRUE(std::equal(rg8.begin(), rg8.end(), img8.m_pBits));
}

// The run conversion takes a vector path on processors that have one: every pixel of a long run, its length odd so a
// tail is left over, must be the literal change of primaries and gamma lookup. The component values include the ends,
// the byte edges and differences that are multiples of 12500, where red's factor times the difference lies next to a
// whole number and the truncation is decided by the last bit.
TEST_F(ColorSpace, LongRunsToDisplayEqualTheLiteralConversionOfEveryPixel)
{
    const uint16_t rgValues[] = {0,     1,     2,     255,   256,   12500, 25000, 32767,
                                 32768, 37500, 50000, 65279, 65280, 65534, 65535};
    const size_t n = std::size(rgValues);
    std::vector<CPixel16> rgIn;
    for (size_t r = 0; r < n; ++r)
        for (size_t g = 0; g < n; ++g)
            for (size_t b = 0; b < n; ++b)
                rgIn.emplace_back(rgValues[r], rgValues[g], rgValues[b], rgValues[(r + g + b) % n]);
    auto pNoise = TestImages::Noise16(97, 11, /*nSeed=*/23, /*bNoisyAlpha=*/true);
    rgIn.insert(rgIn.end(), pNoise->m_pBits, pNoise->m_pBits + pNoise->m_nTotalPixel);
    if (rgIn.size() % 2 == 0)
        rgIn.pop_back();
    std::vector<CPixel8> rgOut(rgIn.size());
    CColorSpace::PixelToSRGB8(rgIn.data(), rgOut.data(), static_cast<int>(rgIn.size()));
    for (size_t i = 0; i < rgIn.size(); ++i)
    {
        const CPixel16 t = CColorSpace::TosRGB16(rgIn[i]);
        const CPixel8 want(g_sRGBTab[t.r], g_sRGBTab[t.g], g_sRGBTab[t.b], static_cast<uint8_t>(rgIn[i].a >> 8));
        ASSERT_EQ(rgOut[i], want) << i << ": " << rgIn[i].r << " " << rgIn[i].g << " " << rgIn[i].b;
    }
}

TEST_F(ColorSpace, ConvertFromAdobeRGBKeepsWhiteAndLiftsMidGrey)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(3, 1));
    img.PutPixel(0, 0, CPixel8(255, 255, 255, 10));
    img.PutPixel(1, 0, CPixel8(128, 128, 128, 20));
    img.PutPixel(2, 0, CPixel8(0, 0, 0, 30));
    img.ConvertFromAdobeRGB();
    EXPECT_EQ(img.GetPixel(0, 0), CPixel8(255, 255, 255, 10));
    EXPECT_EQ(img.GetPixel(1, 0), CPixel8(129, 129, 129, 20));
    EXPECT_EQ(img.GetPixel(2, 0), CPixel8(0, 0, 0, 30));
}

TEST_F(ColorSpace, HSLConvertsGreyAndRed)
{
    CPixel16 rg[] = {CPixel16(30000, 30000, 30000, 5), CPixel16(65535, 0, 0, 6)};
    CColorSpace::RGBToHSL(rg, 2);
    EXPECT_EQ(rg[0], CPixel16(/*H*/ 0, /*S*/ 0, /*L*/ 30000, 5));
    EXPECT_EQ(rg[1], CPixel16(0, 65535, 32767, 6));
    CColorSpace::HSLToRGB(rg, 2);
    EXPECT_EQ(rg[0], CPixel16(30000, 30000, 30000, 5));
    EXPECT_EQ(rg[1], CPixel16(65534, 0, 0, 6));
}

// Hue2RGB's pieces: rising, flat top, falling, flat bottom, with the hue wrapped into 0..1.
TEST_F(ColorSpace, Hue2RGBPiecewise)
{
    const double m1 = 0.2, m2 = 0.8;
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, 0.1), m1 + (m2 - m1) * 0.6);
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, 0.3), m2);
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, 0.6), m1 + (m2 - m1) * (2.0 / 3 - 0.6) * 6);
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, 0.9), m1);
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, -0.7), Hue2RGB(m1, m2, 0.3));
    EXPECT_DOUBLE_EQ(Hue2RGB(m1, m2, 1.1), Hue2RGB(m1, m2, 0.1));
}

// Colours go to HSL and back within a few units: the three slots are truncated both ways, and a hue error of one
// unit moves a component by up to six units (Hue2RGB's slope is 6 per turn).
TEST_F(ColorSpace, HSLRoundTripStaysClose)
{
    auto pImg = TestImages::Noise16(64, 4, /*nSeed=*/21);
    CHalvicImage16 orig;
    ASSERT_TRUE(orig.DuplicateFrom(pImg.get()));
    CColorSpace::RGBToHSL(pImg->m_pBits, static_cast<int>(pImg->m_nTotalPixel));
    CColorSpace::HSLToRGB(pImg->m_pBits, static_cast<int>(pImg->m_nTotalPixel));
    EXPECT_TRUE(TestImages::ImagesNear(*pImg, orig, 8));
}
