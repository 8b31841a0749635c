// Tests of the pooling layer: maximum with positions and its tie rule, average, ratio 3, unread edges, refusals.
#include "Lib/NN/PoolLayer.h"

#include <gtest/gtest.h>

namespace
{
void Fill(CNNImage& img, int nWidth, int nHeight, std::initializer_list<float> values)
{
    ASSERT_TRUE(img.Create(nWidth, nHeight, 1));
    int n = 0;
    for (float f : values)
        img.m_pData[n++] = f;
}

TEST(PoolLayer, MaximumKeepsTheFirstOfEqualValues)
{
    CPoolLayer layer;
    CNNImage input;
    Fill(input, 2, 2, {1, 3, 3, 2});
    ASSERT_TRUE(layer.Forward(input));
    EXPECT_EQ(layer.m_output.m_pData[0], 3.0f);
    EXPECT_EQ(layer.m_position.m_pData[0], 1);
}

TEST(PoolLayer, AverageOfTwoByTwo)
{
    CPoolLayer layer;
    layer.m_nPoolType = CPoolLayer::POOL_AVERAGE;
    CNNImage input;
    Fill(input, 2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(layer.Forward(input));
    EXPECT_EQ(layer.m_output.m_pData[0], 2.5f);
}

TEST(PoolLayer, OddSizeLeavesLastRowAndColumnUnread)
{
    CPoolLayer layer;
    CNNImage input;
    ASSERT_TRUE(input.Create(5, 5, 1));
    for (int n = 0; n < 25; ++n)
        input.m_pData[n] = (n % 5 == 4 || n >= 20) ? 100.0f : static_cast<float>(n);
    ASSERT_TRUE(layer.Forward(input));
    ASSERT_EQ(layer.m_output.m_nWidth, 2);
    ASSERT_EQ(layer.m_output.m_nHeight, 2);
    EXPECT_EQ(layer.m_output.GetBuffer(1, 1)[0], 18.0f);
}

TEST(PoolLayer, RatioThreePositionsAreRowMajor)
{
    CPoolLayer layer;
    layer.m_nRatio = 3;
    for (int nPeak = 0; nPeak < 9; ++nPeak)
    {
        SCOPED_TRACE(nPeak);
        CNNImage input;
        ASSERT_TRUE(input.Create(3, 3, 2));
        for (int n = 0; n < 18; ++n)
            input.m_pData[n] = 0.0f;
        input.GetBuffer(nPeak % 3, nPeak / 3)[1] = 5.0f;
        ASSERT_TRUE(layer.Forward(input));
        EXPECT_EQ(layer.m_position.m_pData[0], 0);
        EXPECT_EQ(layer.m_position.m_pData[1], nPeak);
        EXPECT_EQ(layer.m_output.m_pData[1], 5.0f);
    }
}

TEST(PoolLayer, RefusesInputSmallerThanOneWindow)
{
    CPoolLayer layer;
    CNNImage input;
    ASSERT_TRUE(input.Create(1, 4, 1));
    EXPECT_FALSE(layer.Forward(input));
    layer.m_nRatio = 4;
    ASSERT_TRUE(input.Create(8, 8, 1));
    EXPECT_FALSE(layer.Forward(input));
}

TEST(PoolLayer, UnknownModeGivesZeros)
{
    CPoolLayer layer;
    layer.m_nPoolType = 7;
    CNNImage input;
    Fill(input, 2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(layer.Forward(input));
    EXPECT_EQ(layer.m_output.m_pData[0], 0.0f);
}
} // namespace
