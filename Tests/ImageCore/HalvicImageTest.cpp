// Pixels and the 8-bit and 16-bit images: layout, lifecycle, accessors, rotation, YUV, grey, conversions, dither.
#include "Lib/ImageCore/HalvicImage.h"

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/HalvicImageTemp.h"
#include "Lib/ImageCore/PlaneKeeper.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
class HalvicImageFixture : public ::testing::Test
{
protected:
    void SetUp() override { InitImageCore(); }
};
using HalvicImage = HalvicImageFixture;

// Fills an 8-bit image with distinct pixels so moves and copies show.
void FillIndexed(CHalvicImage8& img)
{
    for (uint32_t i = 0; i < img.m_nTotalPixel; ++i)
        img.m_pBits[i] = CPixel8(uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), uint8_t(255 - i));
}
} // namespace

TEST(Pixel, ConstructorsStoreInMemoryOrder)
{
    const CPixel8 p8(1, 2, 3, 4); // r, g, b, a
    uint8_t rgBytes[4];
    std::memcpy(rgBytes, &p8, 4);
    EXPECT_EQ(rgBytes[0], 3); // b
    EXPECT_EQ(rgBytes[1], 2); // g
    EXPECT_EQ(rgBytes[2], 1); // r
    EXPECT_EQ(rgBytes[3], 4); // a
    EXPECT_EQ(CPixel8(), CPixel8(0, 0, 0, 0));

    const CPixel16 p16(10, 20, 30);
    EXPECT_EQ(p16.a, 65535);
    uint16_t rgWords[4];
    std::memcpy(rgWords, &p16, 8);
    EXPECT_EQ(rgWords[0], 30);
    EXPECT_EQ(rgWords[2], 10);
    EXPECT_EQ(CPixel16(), CPixel16(0, 0, 0, 0));
}

TEST(Pixel, GrayTruncatesAndSafeSetClamps)
{
    EXPECT_EQ(CPixel8(255, 255, 255, 0).GetGray2(), 255);
    EXPECT_EQ(CPixel8(1, 1, 0, 0).GetGray2(), 0);
    EXPECT_EQ(CPixel16(65535, 65535, 65535).GetGray2(), 65535);
    EXPECT_EQ(CPixel16(0, 2, 0).GetGray2(), 1);

    CPixel16 px(1, 2, 3, 1234);
    px.SafeSet(-5, 70000, 300);
    EXPECT_EQ(px, CPixel16(0, 65535, 300, 1234));
}

TEST(HalvicNewTest, RefusesZeroAndOversizedBlocks)
{
    EXPECT_EQ(HalvicNew(0), nullptr);
    EXPECT_EQ(HalvicNew(uint32_t(INT_MAX) + 1u), nullptr);
    EXPECT_EQ(HalvicNew(0xFFFFFFFFu), nullptr);
    uint8_t* p = HalvicNew(64);
    ASSERT_NE(p, nullptr);
    delete[] p;
}

TEST(HalvicNewTest, PrefaultKeepsEveryByteInAndAroundTheBlock)
{
    // Ranges that start and end inside pages, span none, or lie at the block's very ends: the bytes of the block and
    // of the allocation around it keep their values (only whole pages inside the range may be touched).
    struct CASE
    {
        size_t nOffset;
        size_t nBytes;
    };
    const CASE rgCases[] = {{0, 0}, {1, 7}, {100, 4000}, {4095, 2}, {13, 3 * 4096 + 5}, {0, 5 * 4096}, {1, 5 * 4096 - 2}};
    constexpr size_t BLOCK = 6 * 4096;
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.nOffset);
        std::unique_ptr<uint8_t[]> p(HalvicNew(BLOCK));
        ASSERT_TRUE(p);
        for (size_t i = 0; i < BLOCK; ++i)
            p[i] = static_cast<uint8_t>(i * 7 + 3);
        PrefaultBlock(p.get() + c.nOffset, c.nBytes);
        size_t nChanged = 0;
        for (size_t i = 0; i < BLOCK; ++i)
            nChanged += p[i] != static_cast<uint8_t>(i * 7 + 3);
        EXPECT_EQ(nChanged, 0u);
    }
    PrefaultBlock(nullptr, 0);
}

TEST_F(HalvicImage, CreateAlignsAndSizes)
{
    struct Case
    {
        uint32_t nW, nH, nWantW, nWantH;
    } rgCases[] = {{3, 2, 3, 2}, {0, 5, 1, 5}, {7, 0, 7, 1}, {0, 0, 1, 1}, {33, 17, 33, 17}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nW << "x" << c.nH);
        CHalvicImage8 img8;
        ASSERT_TRUE(img8.Create(c.nW, c.nH));
        EXPECT_EQ(img8.m_nWidth, c.nWantW);
        EXPECT_EQ(img8.m_nHeight, c.nWantH);
        EXPECT_EQ(img8.m_nTotalPixel, c.nWantW * c.nWantH);
        EXPECT_EQ(img8.m_nbyteSize, c.nWantW * c.nWantH * 4);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(img8.m_pBits) % 16, 0u);
        const ptrdiff_t nOffset = reinterpret_cast<uint8_t*>(img8.m_pBits) - img8.m_pBlock;
        EXPECT_GE(nOffset, 1);
        EXPECT_LE(nOffset, 16);

        CHalvicImage16 img16;
        ASSERT_TRUE(img16.Create(c.nW, c.nH));
        EXPECT_EQ(img16.m_nbyteSize, c.nWantW * c.nWantH * 8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(img16.m_pBits) % 16, 0u);
    }
}

TEST_F(HalvicImage, CreateWithSameSizeKeepsPixelsAndOtherSizeReplaces)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(4, 3));
    FillIndexed(img);
    CPixel8* pOld = img.m_pBits;
    ASSERT_TRUE(img.Create(4, 3));
    EXPECT_EQ(img.m_pBits, pOld);
    EXPECT_EQ(img.GetPixel(1, 1), CPixel8(5, 15, 35, 250));
    ASSERT_TRUE(img.Create(5, 3));
    EXPECT_EQ(img.m_nWidth, 5u);
    img.Free();
    EXPECT_EQ(img.m_pBits, nullptr);
    EXPECT_EQ(img.m_pBlock, nullptr);
    EXPECT_EQ(img.m_nWidth + img.m_nHeight + img.m_nbyteSize + img.m_nTotalPixel, 0u);
}

// A block whose size does not fit a positive 32-bit int is refused, also where width * height * bytes would wrap
// around to a small number in 32 bits.
TEST_F(HalvicImage, OversizedImagesAreRefusedWithoutCrash)
{
    struct Case
    {
        uint32_t nW, nH;
    } rgCases[] = {{65536, 8192}, {65536, 65536}, {0xFFFFFFFFu, 1}, {1u << 30, 4}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nW << "x" << c.nH);
        CHalvicImage8 img8;
        ASSERT_TRUE(img8.Create(2, 2));
        EXPECT_FALSE(img8.Create(c.nW, c.nH));
        EXPECT_EQ(img8.m_pBits, nullptr);
        EXPECT_EQ(img8.m_nTotalPixel, 0u);
        CHalvicImage16 img16;
        EXPECT_FALSE(img16.Create(c.nW, c.nH / 2 + 1));
        EXPECT_EQ(img16.m_pBits, nullptr);
        CHalvicImageTemp<float> plane;
        EXPECT_FALSE(plane.Create(c.nW, c.nH));
        EXPECT_EQ(plane.m_pData, nullptr);
    }
}

TEST_F(HalvicImage, DuplicateFromCases)
{
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(20, 10));
    FillIndexed(src);

    // Self copy changes nothing.
    EXPECT_TRUE(src.DuplicateFrom(&src));
    EXPECT_EQ(src.GetPixel(3, 0), CPixel8(3, 9, 21, 252));

    // Null and empty sources leave the target as it was.
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.Create(2, 2));
    dst.PutPixel(0, 0, CPixel8(9, 9, 9, 9));
    CHalvicImage8 empty;
    EXPECT_FALSE(dst.DuplicateFrom(nullptr));
    EXPECT_FALSE(dst.DuplicateFrom(&empty));
    EXPECT_EQ(dst.m_nWidth, 2u);
    EXPECT_EQ(dst.GetPixel(0, 0), CPixel8(9, 9, 9, 9));

    // Equal byte size, other shape: the block stays and takes the new shape.
    CHalvicImage8 reshaped;
    ASSERT_TRUE(reshaped.Create(10, 20));
    uint8_t* pBlock = reshaped.m_pBlock;
    EXPECT_TRUE(reshaped.DuplicateFrom(&src));
    EXPECT_EQ(reshaped.m_pBlock, pBlock);
    EXPECT_EQ(reshaped.m_nWidth, 20u);
    EXPECT_EQ(reshaped.m_nHeight, 10u);
    EXPECT_TRUE(TestImages::ImagesNear(reshaped, src, 0));

    // Into an empty image: a new block and a deep copy.
    CHalvicImage8 copy;
    EXPECT_TRUE(copy.DuplicateFrom(&src));
    EXPECT_NE(copy.m_pBits, src.m_pBits);
    EXPECT_TRUE(TestImages::ImagesNear(copy, src, 0));

    auto pShared = std::shared_ptr<CHalvicImage16>(TestImages::Noise16(5, 4, /*nSeed=*/3).release());
    CHalvicImage16 copy16;
    EXPECT_TRUE(copy16.DuplicateFrom(pShared));
    EXPECT_TRUE(TestImages::ImagesNear(copy16, *pShared, 0));
    EXPECT_FALSE(copy16.DuplicateFrom(std::shared_ptr<CHalvicImage16>()));
}

TEST_F(HalvicImage, SafeAccessorsClampOrIgnore)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(4, 3));
    FillIndexed(img);
    EXPECT_EQ(img.GetPixelSafe(-3, 3 + 2), img.GetPixel(0, 2));
    EXPECT_EQ(img.GetPixelSafe(9, -1), img.GetPixel(3, 0));
    EXPECT_EQ(img.GetLongSide(), 4u);

    CHalvicImage8 before;
    ASSERT_TRUE(before.DuplicateFrom(&img));
    const int rgOutside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {-100, 100}};
    for (const auto& xy : rgOutside)
        img.PutPixelSafe(xy[0], xy[1], CPixel8(1, 1, 1, 1));
    EXPECT_TRUE(TestImages::ImagesNear(img, before, 0));
    img.PutPixelSafe(3, 2, CPixel8(1, 1, 1, 1));
    EXPECT_EQ(img.GetPixel(3, 2), CPixel8(1, 1, 1, 1));

    auto p16 = TestImages::Noise16(4, 3, /*nSeed=*/1);
    EXPECT_EQ(p16->GetPixelWithNull(4, 0), CPixel16(0, 0, 0, 0));
    EXPECT_EQ(p16->GetPixelWithNull(0, -1), CPixel16(0, 0, 0, 0));
    EXPECT_EQ(p16->GetPixelWithNull(3, 2), p16->GetPixel(3, 2));
    EXPECT_EQ(p16->GetPixelSafe(-3, 5), p16->GetPixel(0, 2));
}

TEST_F(HalvicImage, RotateCW90TurnsLeftColumnIntoTopRow)
{
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(3, 2));
    FillIndexed(src); // index = y * 3 + x
    CHalvicImage8 dst;
    ASSERT_TRUE(dst.RotateCW90From(&src));
    ASSERT_EQ(dst.m_nWidth, 2u);
    ASSERT_EQ(dst.m_nHeight, 3u);
    // Top row = the source's left column read bottom up.
    EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(0, 1));
    EXPECT_EQ(dst.GetPixel(1, 0), src.GetPixel(0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(y, 1 - x));

    // Four turns give the original back.
    auto pNoise = TestImages::Noise8(7, 5, /*nSeed=*/9, /*bNoisyAlpha=*/true);
    CHalvicImage8 a, b;
    ASSERT_TRUE(a.RotateCW90From(pNoise.get()));
    ASSERT_TRUE(b.RotateCW90From(&a));
    ASSERT_TRUE(a.RotateCW90From(&b));
    ASSERT_TRUE(b.RotateCW90From(&a));
    EXPECT_TRUE(TestImages::ImagesNear(b, *pNoise, 0));

    CHalvicImage8 empty;
    EXPECT_FALSE(dst.RotateCW90From(&empty));
}

TEST_F(HalvicImage, YuvOfWhiteAndGreyIsCentredAndReturns)
{
    CHalvicImage8 img8;
    ASSERT_TRUE(img8.Create(1, 1));
    img8.PutPixel(0, 0, CPixel8(255, 255, 255, 77));
    img8.ToYUV();
    EXPECT_EQ(img8.GetPixel(0, 0), CPixel8(/*Y*/ 255, /*U*/ 128, /*V*/ 128, 77));
    img8.ToRGB();
    EXPECT_EQ(img8.GetPixel(0, 0), CPixel8(255, 255, 255, 77));

    auto p16 = TestImages::Flat16(2, 2, CPixel16(65535, 65535, 65535, 5));
    p16->ToYUV();
    EXPECT_EQ(p16->GetPixel(1, 1), CPixel16(65535, 32768, 32768, 5));
    p16->ToRGB();
    EXPECT_EQ(p16->GetPixel(1, 1), CPixel16(65535, 65535, 65535, 5));
}

// Saturated colours push chroma past the scale; hand-checked values show the clamp and the arithmetic shifts.
TEST_F(HalvicImage, YuvClampsAndShiftsTowardMinusInfinity)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(2, 1));
    img.PutPixel(0, 0, CPixel8(0, 0, 255, 255));  // pure blue
    img.PutPixel(1, 0, CPixel8(255, 0, 0, 255));  // pure red
    img.ToYUV();
    // Blue: Y = (117 * 255) >> 10 = 29; U = ((255 - 29) * 579 >> 10) + 128 = 255 (127 + 128); V = (-29 * 730 >> 10)
    // + 128 = -21 + 128 = 107 (floor of -20.67).
    EXPECT_EQ(img.GetPixel(0, 0), CPixel8(29, 255, 107, 255));
    // Red: Y = 76; U = (-76 * 579 >> 10) + 128 = -43 + 128 = 85; V = (179 * 730 >> 10) + 128 = 127 + 128 = 255.
    EXPECT_EQ(img.GetPixel(1, 0), CPixel8(76, 85, 255, 255));
}

TEST_F(HalvicImage, BuildGrayChannelWritesGrayIntoAlpha)
{
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(2, 1));
    img.PutPixel(0, 0, CPixel8(255, 255, 255, 0));
    img.PutPixel(1, 0, CPixel8(10, 20, 30, 0)); // (30 + 120 + 30) / 10 = 18
    img.BuildGrayChannel();
    EXPECT_EQ(img.GetPixel(0, 0).a, 255);
    EXPECT_EQ(img.GetPixel(1, 0), CPixel8(10, 20, 30, 18));
    CHalvicImage8 empty;
    empty.BuildGrayChannel(); // nothing to do, no crash
}

TEST_F(HalvicImage, ConversionsRefuseEmptyAndIgnoreUnknownTypes)
{
    CHalvicImage16 img16;
    CHalvicImage8 img8;
    EXPECT_FALSE(img16.From8Bit(nullptr, COLOR_SPACE_SRGB));
    EXPECT_FALSE(img16.From8Bit(&img8, COLOR_SPACE_SRGB));
    EXPECT_FALSE(img16.To8Bit(&img8, COLOR_SPACE_SRGB));
    EXPECT_FALSE(img16.To8BitWithDither(&img8, COLOR_SPACE_SRGB));

    // Type 0 sizes the destination and writes nothing into it.
    auto pSrc8 = TestImages::Flat8(3, 2, CPixel8(200, 100, 50, 255));
    ASSERT_TRUE(img16.Create(3, 2));
    std::fill(img16.m_pBits, img16.m_pBits + img16.m_nTotalPixel, CPixel16(0xABAB, 0xABAB, 0xABAB, 0xABAB));
    EXPECT_TRUE(img16.From8Bit(pSrc8.get(), /*nType=*/0));
    EXPECT_EQ(img16.GetPixel(2, 1), CPixel16(0xABAB, 0xABAB, 0xABAB, 0xABAB));

    auto pSrc16 = TestImages::Flat16(3, 2, CPixel16(1000, 2000, 3000));
    ASSERT_TRUE(img8.Create(3, 2));
    std::fill(img8.m_pBits, img8.m_pBits + img8.m_nTotalPixel, CPixel8(0x5A, 0x5A, 0x5A, 0x5A));
    EXPECT_TRUE(pSrc16->To8Bit(&img8, /*nType=*/0));
    EXPECT_EQ(img8.GetPixel(0, 0), CPixel8(0x5A, 0x5A, 0x5A, 0x5A));
}

TEST_F(HalvicImage, From8BitAndTo8BitRoundTripEverySRGBGrey)
{
    CHalvicImage8 src;
    ASSERT_TRUE(src.Create(256, 1));
    for (int v = 0; v < 256; ++v)
        src.PutPixel(v, 0, CPixel8(uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)));
    for (int nType : {COLOR_SPACE_SRGB, COLOR_SPACE_ADOBE_RGB})
    {
        SCOPED_TRACE(nType);
        CHalvicImage16 img16;
        ASSERT_TRUE(img16.From8Bit(&src, nType));
        CHalvicImage8 back;
        ASSERT_TRUE(img16.To8Bit(&back, nType));
        // sRGB survives exactly; Adobe RGB's encoding truncates, so a value may come back 1 lower.
        EXPECT_TRUE(TestImages::ImagesNear(back, src, nType == COLOR_SPACE_SRGB ? 0 : 1));
    }
}

TEST_F(HalvicImage, DitherSpreadsTwoFifthsAndOneFifthTruncatingAndClamping)
{
    auto pImg = TestImages::Flat16(3, 3, CPixel16(100, 100, 65534, 7));
    pImg->Dither(pImg->GetBuffer(0, 0), /*nErrR=*/-4, /*nErrG=*/-300, /*nErrB=*/10);
    // -4: 2 * -4 / 5 = -1 right and below, -4 / 5 = 0 below-right.
    EXPECT_EQ(pImg->GetPixel(1, 0).r, 99);
    EXPECT_EQ(pImg->GetPixel(0, 1).r, 99);
    EXPECT_EQ(pImg->GetPixel(1, 1).r, 100);
    // -300: -120, -120, -60, clamped at 0.
    EXPECT_EQ(pImg->GetPixel(1, 0).g, 0);
    EXPECT_EQ(pImg->GetPixel(1, 1).g, 40);
    // +10 on 65534: +4 clamps at 65535, +2 below-right also clamps.
    EXPECT_EQ(pImg->GetPixel(0, 1).b, 65535);
    EXPECT_EQ(pImg->GetPixel(1, 1).b, 65535);
    // The pixel itself, alpha and other neighbours are untouched.
    EXPECT_EQ(pImg->GetPixel(0, 0), CPixel16(100, 100, 65534, 7));
    EXPECT_EQ(pImg->GetPixel(1, 0).a, 7);
    EXPECT_EQ(pImg->GetPixel(2, 0), CPixel16(100, 100, 65534, 7));
    EXPECT_EQ(pImg->GetPixel(0, 2), CPixel16(100, 100, 65534, 7));
}

// The reference: the error diffused into a copy of the image itself, in place, pixel by pixel.
void DitherInPlaceReference(const CHalvicImage16& src, CHalvicImage8& out, int nType)
{
    CHalvicImage16 work;
    ASSERT_TRUE(work.DuplicateFrom(&src));
    ASSERT_TRUE(out.Create(src.m_nWidth, src.m_nHeight));
    const int nW = static_cast<int>(src.m_nWidth), nH = static_cast<int>(src.m_nHeight);
    for (int y = 0; y < nH; ++y)
        for (int x = 0; x < nW; ++x)
        {
            CPixel16 p = work.GetPixel(x, y);
            if (nType == COLOR_SPACE_SRGB)
                p = CColorSpace::TosRGB16(p);
            const uint8_t r = g_sRGBTab[p.r], g = g_sRGBTab[p.g], b = g_sRGBTab[p.b];
            out.PutPixel(x, y, CPixel8(r, g, b, uint8_t(p.a >> 8)));
            if (x < nW - 1 && y < nH - 1)
                work.Dither(work.GetBuffer(x, y), p.r - g_sRGB[r], p.g - g_sRGB[g], p.b - g_sRGB[b]);
        }
}

TEST_F(HalvicImage, DitherEqualsInPlaceDiffusionAndLeavesSourceUntouched)
{
    struct Case
    {
        uint32_t nW, nH;
        int nType;
    } rgCases[] = {{37, 23, COLOR_SPACE_SRGB}, {37, 23, COLOR_SPACE_ADOBE_RGB}, {1, 9, COLOR_SPACE_SRGB},
                   {9, 1, COLOR_SPACE_SRGB}, {2, 2, 0}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nW << "x" << c.nH << " type " << c.nType);
        auto pSrc = TestImages::Noise16(c.nW, c.nH, /*nSeed=*/42, /*bNoisyAlpha=*/true);
        CHalvicImage16 before;
        ASSERT_TRUE(before.DuplicateFrom(pSrc.get()));
        CHalvicImage8 want, got;
        DitherInPlaceReference(*pSrc, want, c.nType);
        ASSERT_TRUE(pSrc->To8BitWithDither(&got, c.nType));
        EXPECT_TRUE(TestImages::ImagesNear(got, want, 0));
        EXPECT_TRUE(TestImages::ImagesNear(*pSrc, before, 0));
    }
}

TEST_F(HalvicImage, DitherOnOneWideOrOneHighImageSpreadsNothing)
{
    for (auto nSize : {std::make_pair(1u, 6u), std::make_pair(6u, 1u)})
    {
        auto pSrc = TestImages::Noise16(nSize.first, nSize.second, /*nSeed=*/5);
        CHalvicImage8 plain, dithered;
        ASSERT_TRUE(pSrc->To8Bit(&plain, COLOR_SPACE_SRGB));
        ASSERT_TRUE(pSrc->To8BitWithDither(&dithered, COLOR_SPACE_SRGB));
        EXPECT_TRUE(TestImages::ImagesNear(dithered, plain, 0));
    }
}

// Over a flat patch the diffused error keeps the mean: decoded back through g_sRGB, the mean of the 8-bit output
// lies within a small fraction of one output level of the input, where plain quantisation of a value a quarter
// or a half way between two levels is off by that quarter or half level.
TEST_F(HalvicImage, DitherKeepsTheMeanOfFlatPatches)
{
    for (int q : {3, 20, 60, 128, 200, 250})
        for (double dFrac : {0.25, 0.5, 0.75})
        {
            const double dStep = g_sRGB[q + 1] - g_sRGB[q];
            const uint16_t v = static_cast<uint16_t>(g_sRGB[q] + dFrac * dStep);
            SCOPED_TRACE(::testing::Message() << "level " << q << " + " << dFrac << " = " << v);
            // Adobe RGB type: no change of primaries, so the patch's own value is what gets encoded.
            auto pSrc = TestImages::Flat16(48, 48, CPixel16(v, v, v));
            CHalvicImage8 out;
            ASSERT_TRUE(pSrc->To8BitWithDither(&out, COLOR_SPACE_ADOBE_RGB));
            double dSum = 0;
            for (uint32_t i = 0; i < out.m_nTotalPixel; ++i)
                dSum += g_sRGB[out.m_pBits[i].g];
            const double dMean = dSum / out.m_nTotalPixel;
            // The last row and column pass no error on, and each share is truncated: a tenth of a level holds.
            EXPECT_LE(std::fabs(dMean - v), 0.1 * dStep) << "mean " << dMean;
        }
}

// While a keeper lives, a freed large plane's block goes to the next plane of exactly its block size, of either depth
// (a 16-bit plane and an 8-bit one twice as wide have one block size); another size
// takes a block of its own. (The planes are never written, so no memory is touched.)
TEST(PlaneKeeper, AFreedLargeBlockGoesToTheNextPlaneOfItsSizeWhileAKeeperLives)
{
    constexpr uint32_t W = 2048, H = 2048; // 32 MiB of 16-bit pixels
    static_assert(uint64_t(W) * H * sizeof(CPixel16) >= PLANE_KEEP_MIN_BYTES, "a large plane");
    auto freedBlock = [](uint32_t w, uint32_t h) {
        CHalvicImage16 img;
        EXPECT_TRUE(img.Create(w, h));
        return img.m_pBlock;
    };
    {
        CPlaneKeeper keeper;
        uint8_t* pFreed = freedBlock(W, H);
        CHalvicImage16 same;
        ASSERT_TRUE(same.Create(W, H));
        EXPECT_EQ(pFreed, same.m_pBlock);
        same.Free();
        CHalvicImage8 wider;
        ASSERT_TRUE(wider.Create(2 * W, H));
        EXPECT_EQ(pFreed, wider.m_pBlock) << "the same block size in 8 bits";
        wider.Free();
        CHalvicImage16 other;
        ASSERT_TRUE(other.Create(W, H + 8));
        EXPECT_NE(pFreed, other.m_pBlock);
        // A nested keeper shares the kept block; the block stays until the last keeper ends.
        CPlaneKeeper nested;
        uint8_t* pSecond = freedBlock(W, H);
        CHalvicImage16 again;
        ASSERT_TRUE(again.Create(W, H));
        EXPECT_EQ(pSecond, again.m_pBlock);
    }
}

TEST(HalvicImageTemp, CreateKeepsSameSizeAndIndexesRowMajor)
{
    CHalvicImageTemp<float> plane;
    ASSERT_TRUE(plane.Create(0, 3));
    EXPECT_EQ(plane.m_nWidth, 1u);
    ASSERT_TRUE(plane.Create(5, 3));
    EXPECT_EQ(plane.m_nTotalPixel, 15u);
    EXPECT_EQ(plane.m_nbyteSize, 15u * sizeof(float));
    plane.PutPixel(4, 2, 1.5f);
    EXPECT_EQ(plane.GetBuffer(0, 0)[2 * 5 + 4], 1.5f);
    float* pOld = plane.m_pData;
    ASSERT_TRUE(plane.Create(5, 3));
    EXPECT_EQ(plane.m_pData, pOld);
    EXPECT_EQ(plane.GetPixel(4, 2), 1.5f);
    plane.Free();
    EXPECT_EQ(plane.m_pData, nullptr);
    EXPECT_EQ(plane.m_nWidth + plane.m_nHeight + plane.m_nbyteSize + plane.m_nTotalPixel, 0u);
}

namespace
{
struct CountedRecord
{
    static int s_nBuilt;
    int nValue;
    CountedRecord() : nValue(-1) { ++s_nBuilt; }
};
int CountedRecord::s_nBuilt = 0;
} // namespace

TEST(HalvicImageTemp, RecordElementsRunTheirConstructor)
{
    CountedRecord::s_nBuilt = 0;
    CHalvicImageTemp<CountedRecord> grid;
    ASSERT_TRUE(grid.Create(4, 2));
    EXPECT_EQ(CountedRecord::s_nBuilt, 4 * 2 + 16);
    EXPECT_EQ(grid.GetPixel(3, 1).nValue, -1);
}
