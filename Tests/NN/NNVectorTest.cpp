// Tests of the engine's float matrix: shape rules, buffer reuse, flattening a tensor and bad sizes.
#include "Lib/NN/NNVector.h"

#include "Lib/NN/NNImage.h"

#include <gtest/gtest.h>

namespace
{
TEST(NNVector, SameShapeKeepsDataOtherShapeReplaces)
{
    CNNVector vec;
    ASSERT_TRUE(vec.Create(9, 16));
    // Each float holds its own index, so a value read through GetData tells which element was
    // addressed: row 3, column 4 is 27 + 4 = 31.
    for (int i = 0; i < 9 * 16; ++i)
        vec.m_pData[i] = static_cast<float>(i);
    float* pBuffer = vec.m_pBuffer;
    ASSERT_TRUE(vec.Create(9, 16));
    EXPECT_EQ(vec.m_pBuffer, pBuffer);
    EXPECT_EQ(vec.GetData(3)[4], 3.0f * 9 + 4);
    // Same element count, other shape: the shape changes and row addressing follows it.
    ASSERT_TRUE(vec.Create(16, 9));
    EXPECT_EQ(vec.m_nWidth, 16);
    EXPECT_EQ(vec.m_nHeight, 9);
    EXPECT_EQ(vec.m_nTotal, 144);
    // Row 2 now starts at 2 * 16 = 32; with the old width it would be 18.
    EXPECT_EQ(vec.GetData(2), vec.m_pData + 32);
}

TEST(NNVector, EmptyShapeHoldsNoData)
{
    CNNVector vec;
    EXPECT_EQ(vec.GetData(0), nullptr);
    // Zero width is a valid shape, unlike a negative one: Create succeeds and keeps the height,
    // but there is no row to point to.
    ASSERT_TRUE(vec.Create(0, 5));
    EXPECT_EQ(vec.GetData(0), nullptr);
    EXPECT_EQ(vec.m_nHeight, 5);
}

TEST(NNVector, BadSizesReturnFalseAndKeepVector)
{
    CNNVector vec;
    ASSERT_TRUE(vec.Create(2, 2));
    vec.Set(1, 1, 3.5f);
    EXPECT_FALSE(vec.Create(-1, 2));
    EXPECT_FALSE(vec.Create(2, -1));
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and could pass for an empty shape.
    EXPECT_FALSE(vec.Create(1 << 16, 1 << 16));  // element count beyond 32 bits
    EXPECT_EQ(vec.m_nWidth, 2);
    EXPECT_EQ(vec.GetData(1)[1], 3.5f);
}

TEST(NNVector, SetAndSetStrideWriteRows)
{
    CNNVector vec;
    ASSERT_TRUE(vec.Create(3, 2));
    const float rgRow[3] = {1.0f, 2.0f, 3.0f};
    vec.SetStride(1, rgRow);
    // Set takes the row before the column, so this writes float 2, right before row 1, which
    // SetStride filled as floats 3 to 5.
    vec.Set(0, 2, 9.0f);
    EXPECT_EQ(vec.m_pData[2], 9.0f);
    EXPECT_EQ(vec.m_pData[3], 1.0f);
    EXPECT_EQ(vec.m_pData[5], 3.0f);
}

TEST(NNVector, CreateFromAs1FlattensInMemoryOrder)
{
    CNNImage img;
    ASSERT_TRUE(img.Create(2, 2, 3));
    for (int i = 0; i < 12; ++i)
        img.m_pData[i] = static_cast<float>(10 + i);
    CNNVector vec;
    ASSERT_TRUE(vec.CreateFromAs1(img));
    EXPECT_EQ(vec.m_nWidth, 12);
    EXPECT_EQ(vec.m_nHeight, 1);
    // Pixel (1, 1), channel 2 is the last float.
    EXPECT_EQ(vec.GetData(0)[11], img.GetBuffer(1, 1)[2]);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(vec.m_pData[i], 10.0f + i);

    // A tensor that was never created has nothing to flatten and is refused.
    CNNImage empty;
    EXPECT_FALSE(vec.CreateFromAs1(empty));
}
} // namespace
