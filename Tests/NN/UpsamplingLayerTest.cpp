// Tests of the upsampling layer: unpooling through the linked pooling layer's positions, repetition after average
// pooling, the centring offset, how links nest, and refusal without a usable link.
#include "Lib/NN/UpsamplingLayer.h"

#include "Lib/NN/NeuralNetwork.h"
#include "Lib/NN/PoolLayer.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<float> Values(const CNNImage& img)
{
    return std::vector<float>(img.m_pData, img.m_pData + img.m_nBytes / 4);
}

TEST(UpsamplingLayer, UnpoolsToTheMaximumPositionOrRepeats)
{
    CNeuralNetwork network;
    CPoolLayer* pPool = static_cast<CPoolLayer*>(network.NewLayer(NN_LAYER_POOL));
    CUpsamplingLayer* pUp = static_cast<CUpsamplingLayer*>(network.NewLayer(NN_LAYER_UP));
    ASSERT_EQ(pUp->m_pLinkLayer, pPool);
    ASSERT_EQ(pPool->m_pLinkLayer, pUp);
    CNNImage input;
    ASSERT_TRUE(input.Create(1, 1, 1));
    input.m_pData[0] = 7.0f;
    ASSERT_TRUE(pPool->m_position.Create(1, 1, 1));
    pPool->m_position.m_pData[0] = 3;
    ASSERT_TRUE(pUp->Forward(input));
    EXPECT_EQ(Values(pUp->m_output), (std::vector<float>{0, 0, 0, 7}));
    pPool->m_nPoolType = CPoolLayer::POOL_AVERAGE;
    ASSERT_TRUE(pUp->Forward(input));
    EXPECT_EQ(Values(pUp->m_output), (std::vector<float>{7, 7, 7, 7}));
}

TEST(UpsamplingLayer, PositionsAreCentredWhenThePoolOutputIsLarger)
{
    CNeuralNetwork network;
    CPoolLayer* pPool = static_cast<CPoolLayer*>(network.NewLayer(NN_LAYER_POOL));
    CUpsamplingLayer* pUp = static_cast<CUpsamplingLayer*>(network.NewLayer(NN_LAYER_UP));
    ASSERT_TRUE(pPool->m_position.Create(10, 10, 1));
    for (int64_t n = 0; n < pPool->m_position.m_nBytes; ++n)
        pPool->m_position.m_pData[n] = 0;
    *pPool->m_position.GetBuffer(1, 1) = 2;  // h = (10 − 8) / 2 = 1
    CNNImage input;
    ASSERT_TRUE(input.Create(8, 8, 1));
    for (int n = 0; n < 64; ++n)
        input.m_pData[n] = 1.0f;
    ASSERT_TRUE(pUp->Forward(input));
    EXPECT_EQ(pUp->m_output.GetBuffer(0, 0)[0], 0.0f);
    EXPECT_EQ(pUp->m_output.GetBuffer(0, 1)[0], 1.0f);
}

TEST(UpsamplingLayer, LinksNestLikeBrackets)
{
    CNeuralNetwork network;
    CLayer* pA = network.NewLayer(NN_LAYER_POOL);
    CLayer* pB = network.NewLayer(NN_LAYER_POOL);
    auto* pX = static_cast<CUpsamplingLayer*>(network.NewLayer(NN_LAYER_UP));
    auto* pY = static_cast<CUpsamplingLayer*>(network.NewLayer(NN_LAYER_UP));
    EXPECT_EQ(pX->m_pLinkLayer, pB);
    EXPECT_EQ(pY->m_pLinkLayer, pA);
    EXPECT_EQ(network.GetCNNImageShrink(), 0);
}

TEST(UpsamplingLayer, RefusesWithoutAUsableLink)
{
    CNeuralNetwork network;
    auto* pUnlinked = static_cast<CUpsamplingLayer*>(network.NewLayer(NN_LAYER_UP));
    ASSERT_NE(pUnlinked, nullptr);
    EXPECT_EQ(pUnlinked->m_pLinkLayer, nullptr);
    CNNImage input;
    ASSERT_TRUE(input.Create(2, 2, 1));
    EXPECT_FALSE(pUnlinked->Forward(input));

    CNeuralNetwork small;
    auto* pPool = static_cast<CPoolLayer*>(small.NewLayer(NN_LAYER_POOL));
    auto* pUp = static_cast<CUpsamplingLayer*>(small.NewLayer(NN_LAYER_UP));
    ASSERT_TRUE(pPool->m_position.Create(1, 1, 1));
    EXPECT_FALSE(pUp->Forward(input));  // no positions for a 2 × 2 input
    pPool->m_nRatio = 3;
    ASSERT_TRUE(input.Create(1, 1, 1));
    EXPECT_FALSE(pUp->Forward(input));  // a pool of ratio 3 cannot be undone by doubling
}
} // namespace
