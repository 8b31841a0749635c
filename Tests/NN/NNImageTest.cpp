// Tests of the engine's float tensor: shape rules, buffer reuse, bounds of GetBuffer and allocation failure.
#include "Lib/NN/NNImage.h"

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// One shape request and whether Create must accept it; for accepted shapes the test derives the
// expected fields from these same numbers.
struct ShapeCase
{
    int nWidth, nHeight, nDepth;
    bool bResult;
};

TEST(NNImage, CreateAcceptsOnlyValidShapes)
{
    // The cases sit on the limits: width and height must be at least 1, and depth may run from 0
    // to 255. Depth 0 is a valid shape that holds no floats.
    const ShapeCase rgCase[] = {
        {0, 5, 1, false}, {5, 0, 1, false}, {-1, 5, 1, false}, {3, 3, 256, false}, {3, 3, -1, false},
        {3, 3, 255, true}, {1, 1, 1, true},  {4, 2, 0, true},
    };
    for (const ShapeCase& c : rgCase)
    {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight << "x" << c.nDepth);
        CNNImage img;
        // None of the cases repeats this 2 × 3 × 4 shape, so an accepted case has to replace it
        // and a refused one has something to keep.
        ASSERT_TRUE(img.Create(2, 3, 4));
        float* pOld = img.m_pData;
        EXPECT_EQ(img.Create(c.nWidth, c.nHeight, c.nDepth), c.bResult);
        if (c.bResult)
        {
            EXPECT_EQ(img.m_nWidth, c.nWidth);
            EXPECT_EQ(img.m_nHeight, c.nHeight);
            EXPECT_EQ(img.m_nDepth, c.nDepth);
            // A row counts floats, not pixels: 3 pixels of 255 channels give 765.
            EXPECT_EQ(img.m_nLineFloats, c.nWidth * c.nDepth);
            EXPECT_EQ(img.m_nTotalPixel, c.nWidth * c.nHeight);
            // The 4LL factor makes the whole product 64-bit. For 3 × 3 × 255 it is 9180 bytes, for
            // 4 × 2 × 0 it is 0.
            EXPECT_EQ(img.m_nBytes, 4LL * c.nWidth * c.nHeight * c.nDepth);
        }
        else
        {
            // A refused shape keeps the old tensor whole.
            EXPECT_EQ(img.m_pData, pOld);
            EXPECT_EQ(img.m_nWidth, 2);
            EXPECT_EQ(img.m_nHeight, 3);
            EXPECT_EQ(img.m_nDepth, 4);
        }
    }
}

TEST(NNImage, SameShapeKeepsBufferAndContents)
{
    CNNImage img;
    ASSERT_TRUE(img.Create(3, 2, 2));
    for (int i = 0; i < 12; ++i)
        img.m_pData[i] = static_cast<float>(i);
    float* pData = img.m_pData;
    ASSERT_TRUE(img.Create(3, 2, 2));
    EXPECT_EQ(img.m_pData, pData);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(img.m_pData[i], static_cast<float>(i));
    // Same element count, other shape: a new shape is set.
    ASSERT_TRUE(img.Create(2, 3, 2));
    EXPECT_EQ(img.m_nWidth, 2);
    // Both shapes hold 12 floats, but a row shrinks from 3 * 2 = 6 to 2 * 2 = 4, so matching on
    // the total alone would leave row addressing wrong.
    EXPECT_EQ(img.m_nLineFloats, 4);
}

TEST(NNImage, GetBufferIsNullOutsideAndAddressesPixelChannels)
{
    CNNImage img;
    EXPECT_EQ(img.GetBuffer(0, 0), nullptr);
    ASSERT_TRUE(img.Create(4, 3, 3));
    EXPECT_EQ(img.GetBuffer(-1, 0), nullptr);
    EXPECT_EQ(img.GetBuffer(4, 0), nullptr);
    EXPECT_EQ(img.GetBuffer(0, 3), nullptr);
    EXPECT_EQ(img.GetBuffer(0, -1), nullptr);
    // A row is 4 * 3 = 12 floats, so the last pixel starts at float 24 + 9 = 33; its three
    // channels end exactly at the buffer's 36.
    EXPECT_EQ(img.GetBuffer(3, 2), img.m_pData + 2 * 12 + 3 * 3);
    EXPECT_EQ(img.GetBuffer(3, 2) + 3, img.m_pData + 4 * 3 * 3);
}

TEST(NNImage, FreeEmptiesAndCreateAfterwardsWorks)
{
    CNNImage img;
    // Free must also work on a tensor that never had a buffer.
    img.Free();
    ASSERT_TRUE(img.Create(2, 2, 1));
    img.Free();
    EXPECT_EQ(img.m_pData, nullptr);
    // The sizes have to go with the buffer, because Create keeps what it has when asked for the
    // shape it already holds, as the last line here does.
    EXPECT_EQ(img.m_nWidth, 0);
    EXPECT_EQ(img.m_nDepth, 0);
    EXPECT_EQ(img.m_nBytes, 0);
    EXPECT_TRUE(img.Create(2, 2, 1));
}

TEST(NNImage, AllocationFailureReturnsFalseAndKeepsTensor)
{
    // 46340 * 46340 is 2147395600, just below the 32-bit limit of 2147483647, so the first request
    // has a valid pixel count and can fail only on its byte size.
    CNNImage img;
    ASSERT_TRUE(img.Create(2, 2, 1));
    img.m_pData[0] = 7.0f;
    // About 2 TB: more than any allocator here hands out.
    EXPECT_FALSE(img.Create(46340, 46340, 255));
    // Pixel count beyond 32 bits.
    EXPECT_FALSE(img.Create(1 << 20, 1 << 20, 1));
    ASSERT_NE(img.m_pData, nullptr);
    EXPECT_EQ(img.m_nWidth, 2);
    EXPECT_EQ(img.m_pData[0], 7.0f);
}
struct CreateFromCase
{
    // Given in channel coordinates as x, y, width, height; it may lie partly or wholly outside the
    // channel.
    CRectI rect;
    std::vector<float> rgExpected;  // row by row
};

TEST(NNImage, CreateFromReplicatesChannelEdges)
{
    // A 2 × 1 channel holding 0 and 255.
    CChannel8 channel;
    ASSERT_TRUE(channel.Create(2, 1));
    channel.Set(0, 0, 0);
    channel.Set(1, 0, 255);
    // Coordinates clamp to the nearest sample. Columns -1..2 read 0, 0, 1, 1; rows -3 and -2 both
    // read row 0; (5, 7) reads the last sample, 255, which scales to 1.
    const CreateFromCase rgCase[] = {
        {CRectI(-1, 0, 4, 1), {0, 0, 1, 1}},
        {CRectI(0, -3, 2, 2), {0, 1, 0, 1}},
        {CRectI(5, 7, 1, 1), {1}},
    };
    for (const CreateFromCase& c : rgCase)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        CNNImage img;
        ASSERT_TRUE(img.CreateFrom(channel, c.rect));
        EXPECT_EQ(img.m_nDepth, 1);
        ASSERT_EQ(img.m_nTotalPixel, static_cast<int>(c.rgExpected.size()));
        for (size_t i = 0; i < c.rgExpected.size(); ++i)
            EXPECT_EQ(img.m_pData[i], c.rgExpected[i]) << i;
    }
}

TEST(NNImage, CreateFromScalesSamplesAndRefusesBadInput)
{
    CChannel8 channel;
    ASSERT_TRUE(channel.Create(3, 2));
    // The flat index relies on rows lying without gaps: row 0 holds 0, 50, 100 and row 1 holds
    // 150, 200, 250.
    for (int i = 0; i < 6; ++i)
        channel.m_pBits[i] = static_cast<uint8_t>(i * 50);
    CNNImage img;
    ASSERT_TRUE(img.CreateFrom(channel, CRectI(1, 1, 2, 1)));
    // The comparison is exact, so the expected value is divided in double and then rounded to
    // float.
    EXPECT_EQ(img.m_pData[0], static_cast<float>(200 / 255.0));
    EXPECT_EQ(img.m_pData[1], static_cast<float>(250 / 255.0));

    EXPECT_FALSE(img.CreateFrom(channel, CRectI(0, 0, 0, 2)));
    CChannel8 noPlane;
    EXPECT_FALSE(img.CreateFrom(noPlane, CRectI(0, 0, 2, 2)));
    EXPECT_EQ(img.m_nWidth, 2);  // the refused calls kept the tensor
}
} // namespace
