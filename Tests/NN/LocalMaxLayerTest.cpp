// Tests of the local-maximum layer: output size, the mean channel, the maximum with its position, the search floor.
#include "Lib/NN/LocalMaxLayer.h"

#include <gtest/gtest.h>

namespace
{
TEST(LocalMaxLayer, MeanInFirstChannelMaximumInOthers)
{
    CLocalMaxLayer layer;
    layer.m_nWindowSize = 3;
    CNNImage input;
    ASSERT_TRUE(input.Create(5, 5, 3));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            float* p = input.GetBuffer(x, y);
            p[0] = static_cast<float>(x + 5 * y);
            p[1] = (x == 3 && y == 2) ? 9.0f : 1.0f;
            p[2] = -2000.0f;  // never above the search floor
        }
    ASSERT_TRUE(layer.Forward(input));
    ASSERT_EQ(layer.m_output.m_nWidth, 3);
    ASSERT_EQ(layer.m_output.m_nHeight, 3);
    // Window at (1, 1): rows 1..3, columns 1..3, mean of x + 5y = 2 + 10.
    EXPECT_FLOAT_EQ(layer.m_output.GetBuffer(1, 1)[0], 12.0f);
    EXPECT_EQ(layer.m_position.GetBuffer(1, 1)[0], 0);
    EXPECT_EQ(layer.m_output.GetBuffer(1, 1)[1], 9.0f);
    EXPECT_EQ(layer.m_position.GetBuffer(1, 1)[1], 1 * 3 + 2);  // row 1, column 2 of the window
    EXPECT_EQ(layer.m_output.GetBuffer(0, 0)[1], 1.0f);
    EXPECT_EQ(layer.m_position.GetBuffer(0, 0)[1], 0);  // ties keep the first
    EXPECT_EQ(layer.m_output.GetBuffer(2, 2)[2], CLocalMaxLayer::SEARCH_FLOOR);
    EXPECT_EQ(layer.m_position.GetBuffer(2, 2)[2], CLocalMaxLayer::NO_POSITION);
}

TEST(LocalMaxLayer, RefusesInputSmallerThanTheWindow)
{
    CLocalMaxLayer layer;
    layer.m_nWindowSize = 4;
    CNNImage input;
    ASSERT_TRUE(input.Create(3, 9, 1));
    EXPECT_FALSE(layer.Forward(input));
    layer.m_nWindowSize = 0;
    EXPECT_FALSE(layer.Forward(input));
}
} // namespace
