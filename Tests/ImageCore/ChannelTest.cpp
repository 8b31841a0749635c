// Channels: sizing and layout, clamped reads, copies (also out of an image's component), soft union and
// subtraction, and the 16-bit image's grey channel.
#include "Lib/ImageCore/Channel.h"

#include "Lib/ImageCore/HalvicImage.h"
#include "Tests/Common/TestChannels.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Checks the 8-bit and 16-bit channel planes through their public fields, sample reads, copies,
// soft operators, grey conversion and picture dumps. Most tests build a small channel or image
// with known or seeded samples, run one operation and compare with a second channel, the source
// pixels or hand-computed numbers. The dump tests go through the disk: a channel is written to a
// temporary folder, loaded back as an 8-bit image and compared pixel by pixel. Tests that encode
// linear light to sRGB call InitImageCore first. This helper accepts addresses divisible by 16.
bool IsAligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}
} // namespace

TEST(Channel8, CreateRaisesZeroToOneAndAlignsTheFirstSample)
{
    CChannel8 ch;
    EXPECT_EQ(ch.m_pBits, nullptr);
    // A zero width becomes 1, so the plane is 1 x 5 and takes 5 bytes.
    ASSERT_TRUE(ch.Create(0, 5));
    EXPECT_EQ(ch.m_nWidth, 1u);
    EXPECT_EQ(ch.m_nHeight, 5u);
    EXPECT_EQ(ch.m_nbyteSize, 5u);
    for (uint32_t w : {1u, 3u, 17u, 100u})
    {
        ASSERT_TRUE(ch.Create(w, 7));
        EXPECT_TRUE(IsAligned(ch.m_pBits)) << w;
        // The first sample lies 1 to 16 bytes past the start of the block, never on it, so even a
        // block that is already aligned is stepped into. The two pointers are therefore not
        // interchangeable.
        EXPECT_GT(ch.m_pBits, ch.m_pBlock);
        EXPECT_LE(ch.m_pBits, ch.m_pBlock + 16);
        // Rows follow each other without padding: for w = 17, sample (2, 3) is at 2 + 3 * 17 = 53.
        EXPECT_EQ(ch.GetBuffer(2, 3), ch.m_pBits + 2 + 3 * w);
    }
}

TEST(Channel8, CreateWithTheCurrentSizeKeepsTheSamples)
{
    auto pCh = TestChannels::RampX8(9, 4);
    // An unchanged address shows that the plane was kept, and the comparison with a freshly made
    // ramp shows that it was not cleared either.
    const uint8_t* pBefore = pCh->m_pBits;
    ASSERT_TRUE(pCh->Create(9, 4));
    EXPECT_EQ(pCh->m_pBits, pBefore);
    EXPECT_TRUE(TestChannels::ChannelsNear(*pCh, *TestChannels::RampX8(9, 4), 0));
}

TEST(Channel8, CreateTooLargeFailsWithoutAPlaneAndKeepsTheSizes)
{
    CChannel8 ch;
    // Starts from a valid plane, so the failure below has something to drop. Afterwards both
    // pointers are null while the sizes still read 3 x 2, which means the pointer, not the size,
    // tells whether there is a plane.
    ASSERT_TRUE(ch.Create(3, 2));
    EXPECT_FALSE(ch.Create(65536, 65536)); // the block would not fit a positive 32-bit size
    EXPECT_EQ(ch.m_pBits, nullptr);
    EXPECT_EQ(ch.m_pBlock, nullptr);
    EXPECT_EQ(ch.m_nWidth, 3u);
    EXPECT_EQ(ch.m_nHeight, 2u);
}

TEST(Channel8, SafeGetClampsIntoThePlane)
{
    auto pCh = TestChannels::Noise8(6, 4, /*nSeed=*/3);
    // The plane is 6 x 4, so valid coordinates end at (5, 3): x = 10 reads column 5 and y = 4
    // reads row 3. The extreme integers check that the clamp itself does not overflow, and the
    // last case lies inside and must pass unchanged.
    struct Case
    {
        int x, y, nExpX, nExpY;
    } rgCases[] = {{-3, 2, 0, 2}, {6 + 4, 4, 5, 3}, {2, -100, 2, 0}, {INT32_MIN, INT32_MAX, 0, 3}, {4, 1, 4, 1}};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(pCh->SafeGet(c.x, c.y), pCh->Get(c.nExpX, c.nExpY));
    }
}

TEST(Channel8, DuplicateFromCopiesSizeAndSamples)
{
    auto pSrc = TestChannels::Noise8(13, 5, /*nSeed=*/1);
    CChannel8 ch;
    // The target already has another size, so the copy has to replace its plane and not just fill
    // it.
    ASSERT_TRUE(ch.Create(2, 2));
    ASSERT_TRUE(ch.DuplicateFrom(pSrc.get()));
    EXPECT_TRUE(TestChannels::ChannelsNear(ch, *pSrc, 0));

    std::shared_ptr<CChannel8> pShared = TestChannels::Flat8(3, 3, 9);
    ASSERT_TRUE(ch.DuplicateFrom(pShared));
    EXPECT_TRUE(TestChannels::ChannelsNear(ch, *pShared, 0));

    CChannel8 chEmpty;
    // A source without a plane and a null source are both refused.
    EXPECT_FALSE(ch.DuplicateFrom(&chEmpty));
    EXPECT_FALSE(ch.DuplicateFrom(static_cast<const CChannel8*>(nullptr)));
}

TEST(Channel8, DuplicateFromImageTakesOneComponent)
{
    // Alpha is noisy too, so that index 3 is tested against varying values and not one constant.
    auto pImg = TestImages::Noise8(7, 3, /*nSeed=*/5, /*bNoisyAlpha=*/true);
    const char* rgNames[] = {"blue", "green", "red", "alpha"};
    for (int nIndex = 0; nIndex < 4; ++nIndex)
    {
        SCOPED_TRACE(rgNames[nIndex]);
        CChannel8 ch;
        ASSERT_TRUE(ch.DuplicateFrom(pImg.get(), nIndex));
        ASSERT_EQ(ch.m_nWidth, 7u);
        ASSERT_EQ(ch.m_nHeight, 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
            {
                const CPixel8 px = pImg->GetPixel(x, y);
                // The order of this table defines the component index: 0 blue, 1 green, 2 red, 3
                // alpha. Other indices are refused, as the checks after the loop show.
                const uint8_t rgExpected[] = {px.b, px.g, px.r, px.a};
                ASSERT_EQ(ch.Get(x, y), rgExpected[nIndex]) << x << ", " << y;
            }
    }
    CChannel8 ch;
    EXPECT_FALSE(ch.DuplicateFrom(pImg.get(), 4));
    EXPECT_FALSE(ch.DuplicateFrom(pImg.get(), -1));
    CHalvicImage8 imgEmpty;
    EXPECT_FALSE(ch.DuplicateFrom(&imgEmpty, 0));
}

// Target d, operand s and the results of the union and the subtraction (integer arithmetic, truncated).
struct SoftCase
{
    uint8_t d, s, nUnion, nSubtract;
};
// Second row traced: 55 * 128 / 255 = 27.6, cut to 27, gives 200 + 27 = 227; 200 * 128 / 255 =
// 100.4, cut to 100, gives 200 - 100 = 100. Rounding to nearest would give 228 for the union.
constexpr SoftCase SOFT_CASES[] = {
    {100, 128, 177, 50}, // 100 + 155 * 128 / 255; 100 - 100 * 128 / 255
    {200, 128, 227, 100},
    {37, 255, 255, 0},  // a full operand selects all or clears all
    {0, 255, 255, 0},
    {99, 0, 99, 99},    // an operand of 0 leaves the target
    {255, 1, 255, 254}, // 255 - 255 * 1 / 255
    {0, 1, 1, 0},       // 0 + 255 * 1 / 255
};

TEST(Channel8, SoftUnionAndSubtractionPerSample)
{
    for (const SoftCase& c : SOFT_CASES)
    {
        SCOPED_TRACE(::testing::Message() << "d " << int(c.d) << " s " << int(c.s));
        // Each operator changes its left side in place, so union and subtraction need a target of
        // their own.
        auto pU = TestChannels::Flat8(3, 2, c.d);
        auto pS = TestChannels::Flat8(3, 2, c.d);
        auto pOp = TestChannels::Flat8(3, 2, c.s);
        *pU += pOp.get();
        *pS -= pOp.get();
        // (2, 1) is the last sample of the 3 x 2 plane, so a loop that stops early is noticed.
        EXPECT_EQ(pU->Get(2, 1), c.nUnion);
        EXPECT_EQ(pS->Get(2, 1), c.nSubtract);
    }
}

TEST(Channel8, SoftUnionAndSubtractionLeaveACopyWhenSizesDiffer)
{
    // 5 x 4 and 4 x 5 both hold 20 samples, so comparing only the sample count would take them for
    // equal; width and height have to be compared.
    auto pOp = TestChannels::Noise8(5, 4, /*nSeed=*/2);
    for (bool bUnion : {true, false})
    {
        SCOPED_TRACE(bUnion ? "union" : "subtraction");
        CChannel8 chNoPlane;
        auto pOther = TestChannels::Flat8(4, 5, 77);
        if (bUnion)
        {
            chNoPlane += pOp.get();
            *pOther += pOp.get();
        }
        else
        {
            chNoPlane -= pOp.get();
            *pOther -= pOp.get();
        }
        // Both operators, subtraction included, turn the target into a copy of the operand when it
        // has no plane or another size.
        EXPECT_TRUE(TestChannels::ChannelsNear(chNoPlane, *pOp, 0));
        EXPECT_TRUE(TestChannels::ChannelsNear(*pOther, *pOp, 0));
    }
}

TEST(Channel16, CreateKeepsZeroAndAlignsTheFirstSample)
{
    CChannel16 ch;
    // Unlike the 8-bit channel, a zero width stays 0 and the plane pointer is still set, so a
    // non-null pointer does not prove that there are samples.
    ASSERT_TRUE(ch.Create(0, 5));
    EXPECT_NE(ch.m_pBits, nullptr);
    EXPECT_EQ(ch.m_nWidth, 0u);
    EXPECT_EQ(ch.m_nHeight, 5u);
    EXPECT_EQ(ch.m_nTotalPixel, 0u);
    EXPECT_EQ(ch.m_nbyteSize, 0u);
    ASSERT_TRUE(ch.Create(11, 3));
    EXPECT_TRUE(IsAligned(ch.m_pBits));
    // 11 * 3 = 33 samples of 2 bytes each make 66 bytes.
    EXPECT_EQ(ch.m_nbyteSize, 66u);
    EXPECT_EQ(ch.m_nTotalPixel, 33u);
    // 50000 * 50000 samples of 2 bytes need 5,000,000,000 bytes, more than 32 bits can count.
    EXPECT_FALSE(ch.Create(50000, 50000));
    EXPECT_EQ(ch.m_pBits, nullptr);
}

TEST(Channel16, DuplicateFromChannelAndImageComponent)
{
    auto pSrc = TestChannels::Noise16(9, 4, /*nSeed=*/8);
    CChannel16 ch;
    ASSERT_TRUE(ch.DuplicateFrom(pSrc.get()));
    EXPECT_TRUE(TestChannels::ChannelsNear(ch, *pSrc, 0));

    std::shared_ptr<CHalvicImage16> pImg = TestImages::Noise16(6, 5, /*nSeed=*/4, /*bNoisyAlpha=*/true);
    for (int nIndex = 0; nIndex < 4; ++nIndex)
    {
        SCOPED_TRACE(nIndex);
        // The same channel is filled again for each component, going from 9 x 4 to 6 x 5 on the
        // first pass.
        ASSERT_TRUE(ch.DuplicateFrom(pImg, nIndex));
        ASSERT_EQ(ch.m_nWidth, 6u);
        const CPixel16 px = pImg->GetPixel(4, 3);
        const uint16_t rgExpected[] = {px.b, px.g, px.r, px.a};
        EXPECT_EQ(ch.Get(4, 3), rgExpected[nIndex]);
    }
    EXPECT_FALSE(ch.DuplicateFrom(pImg, 4));
}

TEST(HalvicImage16Gray, BuildGrayChannelEncodesLinearGreyToSRGB)
{
    // The conversion tables must exist before the grey is built. Without them the result is black,
    // which the black pixel alone would not reveal.
    InitImageCore();
    CHalvicImage16 img;
    ASSERT_TRUE(img.Create(3, 1));
    img.m_pBits[0] = CPixel16(65535, 65535, 65535);
    img.m_pBits[1] = CPixel16(0, 0, 0);
    img.m_pBits[2] = CPixel16(65535, 0, 0); // grey 0.3 of full in linear light
    CChannel8 ch;
    ASSERT_TRUE(img.BuildGrayChannel(&ch));
    ASSERT_EQ(ch.m_nWidth, 3u);
    EXPECT_EQ(ch.Get(0, 0), 255);
    EXPECT_EQ(ch.Get(1, 0), 0);
    // sRGB encoding of 0.3: 1.055 * 0.3^(1 / 2.4) - 0.055 = 0.5838, 148.9 of 255.
    EXPECT_NEAR(ch.Get(2, 0), 149, 1);

    CHalvicImage16 imgEmpty;
    EXPECT_FALSE(imgEmpty.BuildGrayChannel(&ch));
    EXPECT_FALSE(img.BuildGrayChannel(nullptr));
}

namespace
{
// Widens byte by byte without decoding, which is right for ASCII paths such as the file names used
// here.
std::wstring Wide(const std::string& sz)
{
    return std::wstring(sz.begin(), sz.end());
}
} // namespace

TEST(ChannelDump, WritesTheSamplesAsAGreyPicture)
{
    CTempDir dir;
    auto pCh = TestChannels::Disc8(21, 13, /*dRadius=*/5, /*dEdge=*/3);
    // The name with two dots checks that the last extension picks the format. All three files must
    // give back exact samples, so a lossy format would not fit this comparison.
    for (const char* szName : {"mask.png", "mask.trimap.bmp", "mask.tif"})
    {
        SCOPED_TRACE(szName);
        const std::wstring szPath = Wide(dir.File(szName));
        ASSERT_TRUE(pCh->Dump(szPath.c_str()));
        CHalvicImage8 img;
        ASSERT_TRUE(img.LoadFile(szPath.c_str()));
        ASSERT_EQ(img.m_nWidth, 21u);
        ASSERT_EQ(img.m_nHeight, 13u);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 21; ++x)
            {
                const uint8_t v = pCh->Get(x, y);
                // The sample is repeated in blue, green and red with full alpha, and 8-bit values
                // are written without any encoding.
                ASSERT_EQ(img.GetPixel(x, y), CPixel8(v, v, v, 255)) << x << ", " << y;
            }
    }
    // No format for the extension, no plane, no path: nothing written.
    EXPECT_FALSE(pCh->Dump(Wide(dir.File("mask.xyz")).c_str()));
    CChannel8 chEmpty;
    EXPECT_FALSE(chEmpty.Dump(Wide(dir.File("empty.png")).c_str()));
    EXPECT_FALSE(pCh->Dump(nullptr));
}

TEST(ChannelDump, SixteenBitSamplesAreEncodedToSRGB)
{
    // Needed here because 16-bit samples pass through the sRGB encoding on their way to the file.
    InitImageCore();
    CTempDir dir;
    auto pCh = TestChannels::RampX16(5, 2);
    const std::wstring szPath = Wide(dir.File("plane.png"));
    ASSERT_TRUE(pCh->Dump(szPath.c_str()));
    CHalvicImage8 img;
    ASSERT_TRUE(img.LoadFile(szPath.c_str()));
    ASSERT_EQ(img.m_nWidth, 5u);
    // The ends of the ramp are fixed points of the encoding: 0 stays 0 and full scale becomes 255.
    // Only values between them show the curve.
    EXPECT_EQ(img.GetPixel(0, 1).g, 0);
    EXPECT_EQ(img.GetPixel(4, 1).g, 255);
    // A quarter of full linear light encodes to 1.055 * 0.25^(1 / 2.4) - 0.055 = 0.537, 137 of 255.
    EXPECT_NEAR(img.GetPixel(1, 0).r, 137, 1);
    CChannel16 chNone;
    // Create succeeds with zero width and leaves a non-null plane, so Dump has to refuse because
    // of the size; a null test on the pointer would not catch this.
    ASSERT_TRUE(chNone.Create(0, 4));
    EXPECT_FALSE(chNone.Dump(Wide(dir.File("none.png")).c_str()));
}
