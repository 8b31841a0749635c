// Tests of the convolution layer: the forward pass against a naive correlation and bit for bit against the engine's
// dot product, output shapes, shape limits, failures, buffer reuse and copying.
#include "Lib/NN/ConvLayer.h"

#include "Lib/NN/DotProduct.h"
#include "Lib/NN/NeuralNetwork.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// The image must already be created, since the loop writes through m_pData. Its float count is
// m_nBytes over four bytes per float, and a generator local to the call makes equal seeds repeat
// the same values.
void FillSeeded(CNNImage& img, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int64_t n = 0; n < img.m_nBytes / 4; ++n)
        img.m_pData[n] = dist(gen);
}

// Seeded weights, biases and slopes for every filter, then the flat vectors.
void SetSeededWeights(CConvLayer& layer, unsigned uSeed)
{
    // One generator serves all filters in node order, each filter's weights before its bias, so
    // changing the draw order changes every later value.
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (CConvNode* pNode : layer.m_rgpNode)
    {
        for (float& w : pNode->m_rgWeight)
            w = dist(gen);
        pNode->m_fBias = dist(gen);
        // The naive reference passes the same 0.1 to CNNode::Activate, so the two must change
        // together.
        pNode->m_fLeakRate = 0.1f;
    }
    // Run works from the flat weights, not from the nodes, so they are rebuilt after the nodes are
    // edited.
    ASSERT_TRUE(layer.OnWeightsChanged());
}

// Width, height and depth describe the input. nFilters becomes the output depth, and nFilterSize
// is the side of a square filter.
struct CONV_CASE
{
    const char* pszName;
    int nWidth, nHeight, nDepth, nFilters, nFilterSize;
    ACTIVATE_FUNC acf;
};

// The output heights are 15, 26, 9, 1 and 10, so the cases mix full batches of eight rows with
// leftover rows, and one has a single row only.
const CONV_CASE s_rgCases[] = {
    {"3x3 over 3 channels, 5 filters, leaky", 23, 17, 3, 5, 3, RELU_LEAK},
    {"5x5 grey, 1 filter, identity", 19, 30, 1, 1, 5, DIRECT},
    {"1x1 over 8 channels keeps the size", 7, 9, 8, 4, 1, PRELU},
    {"filter as large as the input", 6, 6, 2, 3, 6, SIGMOND},
    {"2x2 even filter, rectifier", 12, 11, 4, 9, 2, RELU},
};

TEST(ConvLayer, RunEqualsNaiveCorrelation)
{
    for (const CONV_CASE& c : s_rgCases)
    {
        SCOPED_TRACE(c.pszName);
        std::srand(7);
        CConvLayer layer;
        ASSERT_TRUE(layer.CreateLayer(c.nFilters, c.nFilterSize, c.nDepth, 1, c.acf));
        SetSeededWeights(layer, 11);
        CNNImage input;
        ASSERT_TRUE(input.Create(c.nWidth, c.nHeight, c.nDepth));
        FillSeeded(input, 3);
        ASSERT_TRUE(layer.Run(input));
        // Only windows lying wholly inside the input count, so a side of 23 with filter 3 gives 21
        // positions.
        const int Wo = c.nWidth - c.nFilterSize + 1;
        const int Ho = c.nHeight - c.nFilterSize + 1;
        ASSERT_EQ(layer.m_output.m_nWidth, Wo);
        ASSERT_EQ(layer.m_output.m_nHeight, Ho);
        ASSERT_EQ(layer.m_output.m_nDepth, c.nFilters);
        const int fs = c.nFilterSize, D = c.nDepth;
        double dMaxError = 0.0;
        for (int i = 0; i < Ho; ++i)
            for (int j = 0; j < Wo; ++j)
                for (int k = 0; k < c.nFilters; ++k)
                {
                    const CConvNode* pNode = layer.m_rgpNode[k];
                    double dSum = pNode->m_fBias;
                    // The filter is not flipped: weight row ky meets input row i + ky. Weights are
                    // indexed by row, column, then channel, so with fs = 3 and D = 3 the tap ky =
                    // 1, kx = 2, d = 0 is weight 15.
                    for (int ky = 0; ky < fs; ++ky)
                        for (int kx = 0; kx < fs; ++kx)
                            for (int d = 0; d < D; ++d)
                                dSum += static_cast<double>(pNode->m_rgWeight[(ky * fs + kx) * D + d]) *
                                        input.GetBuffer(j + kx, i + ky)[d];
                    const double dExpected = CNNode::Activate(c.acf, 0.1f, static_cast<float>(dSum));
                    dMaxError = std::max(dMaxError, std::fabs(dExpected - layer.m_output.GetBuffer(j, i)[k]));
                }
        // Float sums of at most 200 products of magnitude below 1 against a double reference.
        EXPECT_LT(dMaxError, 2e-5);
    }
}

TEST(ConvLayer, CoreConvMatchesDotProductBitForBit)
{
    // 11 output rows: one batch of eight rows and three single rows; K = 27 uses blocks and a single tail.
    std::srand(3);
    CConvLayer layer;
    ASSERT_TRUE(layer.CreateLayer(4, 3, 3, 1, DIRECT));
    SetSeededWeights(layer, 5);
    CNNImage input, output;
    ASSERT_TRUE(input.Create(9, 13, 3));
    FillSeeded(input, 8);
    // The output is shaped by hand because _CoreConv is called directly: 9 − 3 + 1 columns, 11
    // rows and one channel per filter.
    ASSERT_TRUE(output.Create(7, 11, 4));
    for (int nLanes : {1, 4})
    {
        SCOPED_TRACE(nLanes);
        CNeuralNetwork network;
        // The lane count decides the summation order and so the low bits, which is why the layer's
        // network and the DotProduct call below get the same one.
        network.m_nLanes = nLanes;
        layer.m_pNetwork = &network;
        ASSERT_TRUE(layer._CoreConv(input, output, layer.m_vecWeight.m_pData, 0, 0, 1, 0));
        std::vector<float> rgWindow(27);
        for (int i = 0; i < 11; ++i)
            for (int j = 0; j < 7; ++j)
            {
                // Three pixels of three channels lie next to each other in a row, so each window
                // row is 9 consecutive floats and the window has 27.
                for (int ky = 0; ky < 3; ++ky)
                    for (int t = 0; t < 9; ++t)
                        rgWindow[ky * 9 + t] = input.GetBuffer(j, i + ky)[t];
                // The filters are packed without gaps, filter 2 starting at float 54. The expected
                // value has no bias although the biases are set, so _CoreConv must deliver the
                // bare sums.
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(output.GetBuffer(j, i)[k],
                              DotProduct(rgWindow.data(), layer.m_vecWeight.m_pData + k * 27, 27, nLanes))
                        << "at " << j << "," << i << " filter " << k;
            }
        // The network dies at the end of this pass while the layer lives on, so the pointer is
        // cleared first.
        layer.m_pNetwork = nullptr;
    }
}

TEST(ConvLayer, CreateLayerLimits)
{
    CConvLayer accepted;
    // The largest accepted window is 8 · 8 · 125 = 8000 inputs; depth 126 would make 8064 and is
    // refused below.
    EXPECT_TRUE(accepted.CreateLayer(/*nFilterCount=*/1, /*nFilterSize=*/8, /*nInputDepth=*/125, 1, RELU));
    EXPECT_EQ(accepted.GetInputNumber(), 8000);
    CConvLayer refused;
    EXPECT_FALSE(refused.CreateLayer(1, 8, 126, 1, RELU));
    EXPECT_TRUE(refused.m_rgpNode.empty());
    EXPECT_FALSE(refused.CreateLayer(1, 0, 1, 1, RELU));
    // A 3x3 window over 256 channels has only 2304 inputs, so here it is the depth itself that is
    // refused.
    EXPECT_FALSE(refused.CreateLayer(1, 3, 256, 1, RELU));
    EXPECT_FALSE(refused.CreateLayer(2, 3, 1, /*nStep=*/2, RELU));
    EXPECT_TRUE(refused.m_rgpNode.empty());
}

TEST(ConvLayer, NewFiltersHaveZeroMeanAndZeroBias)
{
    std::srand(1);
    CConvLayer layer;
    ASSERT_TRUE(layer.CreateLayer(3, 3, 2, 1, PRELU));
    for (const CConvNode* pNode : layer.m_rgpNode)
    {
        ASSERT_EQ(pNode->m_rgWeight.size(), 18u);
        ASSERT_EQ(pNode->m_rgInputs.size(), 18u);
        double dSum = 0.0;
        for (float w : pNode->m_rgWeight)
            dSum += w;
        // Balancing in floats leaves a small rounding rest, so the sum is compared with a
        // tolerance while the bias must be exactly zero.
        EXPECT_NEAR(dSum, 0.0, 1e-6);
        EXPECT_EQ(pNode->m_fBias, 0.0f);
        EXPECT_EQ(pNode->m_acf, PRELU);
        // Tap order row, column, channel.
        EXPECT_EQ(pNode->m_rgInputs[5].nRow, 0);
        // Tap 5 of a 3x3 filter over 2 channels is (0 · 3 + 2) · 2 + 1.
        EXPECT_EQ(pNode->m_rgInputs[5].nColumn, 2);
        EXPECT_EQ(pNode->m_rgInputs[5].nChannel, 1);
    }
}

TEST(ConvLayer, RunRefusesWrongDepthAndTooSmallInput)
{
    CConvLayer layer;
    ASSERT_TRUE(layer.CreateLayer(2, 3, 2, 1, RELU));
    // With the flat weights in place, the refusals below can only come from the input's shape.
    ASSERT_TRUE(layer.OnWeightsChanged());
    CNNImage wrongDepth, tooSmall;
    ASSERT_TRUE(wrongDepth.Create(5, 5, 3));
    // Only the width of 2 is below the filter size; height and depth fit.
    ASSERT_TRUE(tooSmall.Create(2, 5, 2));
    EXPECT_FALSE(layer.Run(wrongDepth));
    EXPECT_FALSE(layer.Run(tooSmall));
    EXPECT_EQ(layer.m_output.m_pData, nullptr);
    CConvLayer noWeights;
    // Depth 3 matches the 5x5x3 image, which leaves the lacking flat weights as the only ground
    // for refusal.
    ASSERT_TRUE(noWeights.CreateLayer(2, 3, 3, 1, RELU));
    EXPECT_FALSE(noWeights.Run(wrongDepth));  // no flat weights yet
}

TEST(ConvLayer, RepeatedRunReusesOutputAndOverwritesIt)
{
    std::srand(2);
    CConvLayer layer;
    ASSERT_TRUE(layer.CreateLayer(2, 3, 1, 1, DIRECT));
    SetSeededWeights(layer, 4);
    CNNImage a, b;
    ASSERT_TRUE(a.Create(10, 10, 1));
    ASSERT_TRUE(b.Create(10, 10, 1));
    FillSeeded(a, 1);
    FillSeeded(b, 2);
    ASSERT_TRUE(layer.Run(b));
    // The output is 8 · 8 · 2 = 128 floats. It is copied because the next Run writes into the same
    // buffer.
    const std::vector<float> rgFromB(layer.m_output.m_pData, layer.m_output.m_pData + 128);
    // A run on other data in between fills the buffer with different values, so the final
    // comparison shows that b's result was written anew.
    ASSERT_TRUE(layer.Run(a));
    const float* pBuffer = layer.m_output.m_pData;
    ASSERT_TRUE(layer.Run(b));
    EXPECT_EQ(layer.m_output.m_pData, pBuffer);
    EXPECT_EQ(std::vector<float>(layer.m_output.m_pData, layer.m_output.m_pData + 128), rgFromB);
}

TEST(ConvLayer, DuplicateGivesTheSameOutput)
{
    std::srand(9);
    CConvLayer source;
    // No network creates this layer, so its type is set by hand.
    source.m_type = NN_LAYER_CONV;
    ASSERT_TRUE(source.CreateLayer(3, 3, 2, 1, PRELU));
    SetSeededWeights(source, 6);
    CConvLayer copy;
    ASSERT_TRUE(copy.DuplicateFrom(&source));
    CNNImage input;
    ASSERT_TRUE(input.Create(8, 9, 2));
    FillSeeded(input, 10);
    ASSERT_TRUE(source.Run(input));
    // The copy runs without a call to OnWeightsChanged here, so DuplicateFrom has to leave it
    // ready to run.
    ASSERT_TRUE(copy.Run(input));
    // Equal sizes are required first because the loop reads both buffers up to the source's
    // length.
    ASSERT_EQ(copy.m_output.m_nBytes, source.m_output.m_nBytes);
    for (int64_t n = 0; n < source.m_output.m_nBytes / 4; ++n)
        ASSERT_EQ(copy.m_output.m_pData[n], source.m_output.m_pData[n]);
}
} // namespace
