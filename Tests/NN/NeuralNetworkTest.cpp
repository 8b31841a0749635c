// Tests of the network: layer list and links, empty-network results, tensor-run rules, the training step's order,
// the error measure, and seeded training of the stroke classifier's 9-8-8-8-1 network.
#include "Lib/NN/NeuralNetwork.h"

#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNVector.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace
{
TEST(NeuralNetwork, EmptyNetworkRunsAndReportsZero)
{
    CNeuralNetwork network;
    CNNImage img;
    ASSERT_TRUE(img.Create(2, 2, 1));
    CNNVector vec;
    ASSERT_TRUE(vec.Create(9, 16));
    EXPECT_TRUE(network.RunImageInput(img));
    EXPECT_TRUE(network.RunVectorFwd(vec));
    EXPECT_TRUE(network.RunVectorBwd(vec, false));
    EXPECT_EQ(network.GetCNNImageShrink(), 0);
    EXPECT_EQ(network.GetOutputDepth(nullptr), 0);
    EXPECT_TRUE(network.m_bMultiCore);
    EXPECT_EQ(network.m_nIterations, 0);
}

TEST(NeuralNetwork, NewLayerRefusesUnknownKinds)
{
    CNeuralNetwork network;
    EXPECT_EQ(network.NewLayer(static_cast<LAYER_TYPE>(0)), nullptr);
    EXPECT_EQ(network.NewLayer(static_cast<LAYER_TYPE>(7)), nullptr);
    EXPECT_TRUE(network.m_rgpLayers.empty());
}

TEST(NeuralNetwork, NewLayerLinksLayersInOrder)
{
    CNeuralNetwork network;
    CLayer* p1 = network.NewLayer(NN_LAYER_FLAT);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->m_pNetwork, &network);
    EXPECT_EQ(p1->m_type, NN_LAYER_FLAT);
    EXPECT_EQ(p1->m_pNextLayer, nullptr);
    CLayer* p2 = network.NewLayer(NN_LAYER_FLAT);
    EXPECT_EQ(p1->m_pNextLayer, p2);
    EXPECT_EQ(p2->m_pNextLayer, nullptr);
    ASSERT_EQ(network.m_rgpLayers.size(), 2u);
    EXPECT_EQ(network.m_rgpLayers[1], p2);
    EXPECT_FLOAT_EQ(p2->m_fLearningSpeed, 0.02f);
    network.Free();
    EXPECT_TRUE(network.m_rgpLayers.empty());
}

TEST(NeuralNetwork, OutputDepthIsThatOfThePreviousLayer)
{
    CNeuralNetwork network;
    CFlatLayer* p1 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
    CFlatLayer* p2 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
    ASSERT_TRUE(p1->CreateLayer(8, 9, nullptr, RELU_LEAK));
    ASSERT_TRUE(p2->CreateLayer(3, 0, p1, DIRECT));
    CFlatLayer foreign;
    EXPECT_EQ(network.GetOutputDepth(p1), 0);
    EXPECT_EQ(network.GetOutputDepth(p2), 8);
    EXPECT_EQ(network.GetOutputDepth(nullptr), 3);
    EXPECT_EQ(network.GetOutputDepth(&foreign), 3);
}

TEST(NeuralNetwork, FullyConnectedLayerWithoutFlatteningLayerIsRefusedInTensorRun)
{
    CNeuralNetwork network;
    CFlatLayer* pLayer = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
    ASSERT_TRUE(pLayer->CreateLayer(2, 4, nullptr, DIRECT));
    CNNImage img;
    ASSERT_TRUE(img.Create(2, 2, 1));
    EXPECT_FALSE(network.RunImageInput(img));
}

// A tensor layer that passes its input through and carries a flattening vector, as a convolution layer does.
class CPassLayer : public CLayer
{
public:
    bool RunTensor(const CNNImage& input) override
    {
        if (!m_output.Create(input.m_nWidth, input.m_nHeight, input.m_nDepth))
            return false;
        for (int64_t i = 0; i < static_cast<int64_t>(input.m_nTotalPixel) * input.m_nDepth; ++i)
            m_output.m_pData[i] = 2.0f * input.m_pData[i];
        return true;
    }
    const CNNImage* GetOutputImage() const override { return &m_output; }
    CNNVector* GetFlattenVector() override { return &m_vecFlat; }

    CNNImage m_output;
    CNNVector m_vecFlat;
};

TEST(NeuralNetwork, TensorRunFlattensForFullyConnectedLayer)
{
    CNeuralNetwork network;
    CPassLayer* pPass = new CPassLayer;
    pPass->m_type = static_cast<LAYER_TYPE>(NN_LAYER_CONV);
    network.m_rgpLayers.push_back(pPass);
    CFlatLayer* pFlat = new CFlatLayer;
    pFlat->m_pNetwork = &network;
    network.m_rgpLayers.push_back(pFlat);
    ASSERT_TRUE(pFlat->CreateLayer(1, 4, nullptr, DIRECT));
    for (int k = 0; k < 4; ++k)
        pFlat->m_rgpNode[0]->m_rgWeight[k] = static_cast<float>(k + 1);
    CNNImage img;
    ASSERT_TRUE(img.Create(2, 2, 1));
    for (int i = 0; i < 4; ++i)
        img.m_pData[i] = static_cast<float>(i);
    ASSERT_TRUE(network.RunImageInput(img));
    // Doubled inputs 0, 2, 4, 6 against weights 1 … 4.
    ASSERT_EQ(pFlat->m_vecOutput.m_nWidth, 1);
    EXPECT_FLOAT_EQ(pFlat->m_vecOutput.GetData(0)[0], 2.0f * 2 + 4.0f * 3 + 6.0f * 4);
    EXPECT_EQ(pPass->m_vecFlat.m_nWidth, 4);
}

TEST(NeuralNetwork, DuplicateCopiesSettingsAndFullyConnectedLayers)
{
    CNeuralNetwork source;
    source.DisableMultiCore();
    source.m_nIterations = 12;
    CNeuralNetwork copy;
    EXPECT_TRUE(copy.DuplicateFrom(source));
    EXPECT_FALSE(copy.m_bMultiCore);
    EXPECT_EQ(copy.m_nIterations, 12);

    ASSERT_NE(source.NewLayer(NN_LAYER_FLAT), nullptr);
    CNeuralNetwork copy2;
    EXPECT_TRUE(copy2.DuplicateFrom(source));
    ASSERT_EQ(copy2.m_rgpLayers.size(), 1u);
    EXPECT_EQ(copy2.m_rgpLayers[0]->m_type, NN_LAYER_FLAT);
}

// Two networks built from the same seed: one trained by RunVectorBwd, the other by hand: every layer's sensitivity
// first, from the output back, and only then every weight change, so each sensitivity reads the weights from before
// the step.
TEST(NeuralNetwork, BackwardStepTakesEverySensitivityBeforeAnyWeightChanges)
{
    CNeuralNetwork rgNetwork[2];
    for (CNeuralNetwork& network : rgNetwork)
    {
        std::srand(5);
        CFlatLayer* p1 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        CFlatLayer* p2 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        ASSERT_TRUE(p1->CreateLayer(4, 3, nullptr, SIGMOND));
        ASSERT_TRUE(p2->CreateLayer(2, 0, p1, DIRECT));
        ASSERT_TRUE(p1->InitWeights(1.0f, 1));
        ASSERT_TRUE(p2->InitWeights(1.0f, 1));
        p1->SetLearningSpeed(0.5f);
        p2->SetLearningSpeed(0.5f);
    }
    CNNVector input, target;
    ASSERT_TRUE(input.Create(3, 2));
    ASSERT_TRUE(target.Create(2, 2));
    for (int i = 0; i < 6; ++i)
        input.m_pData[i] = 0.3f * static_cast<float>(i) - 0.7f;
    for (int i = 0; i < 4; ++i)
        target.m_pData[i] = static_cast<float>(i % 2);

    ASSERT_TRUE(rgNetwork[0].RunVectorFwd(input));
    ASSERT_TRUE(rgNetwork[0].RunVectorBwd(target, false));

    ASSERT_TRUE(rgNetwork[1].RunVectorFwd(input));
    CFlatLayer* p1 = static_cast<CFlatLayer*>(rgNetwork[1].m_rgpLayers[0]);
    CFlatLayer* p2 = static_cast<CFlatLayer*>(rgNetwork[1].m_rgpLayers[1]);
    ASSERT_TRUE(p2->UpdateSensmap(&target, nullptr));
    ASSERT_TRUE(p1->UpdateSensmap(nullptr, p2));
    ASSERT_TRUE(p2->UpdateWeights(false));
    ASSERT_TRUE(p1->UpdateWeights(false));

    for (int l = 0; l < 2; ++l)
        for (size_t j = 0; j < static_cast<CFlatLayer*>(rgNetwork[0].m_rgpLayers[l])->m_rgpNode.size(); ++j)
        {
            const CConnectNode* pA = static_cast<CFlatLayer*>(rgNetwork[0].m_rgpLayers[l])->m_rgpNode[j];
            const CConnectNode* pB = static_cast<CFlatLayer*>(rgNetwork[1].m_rgpLayers[l])->m_rgpNode[j];
            EXPECT_EQ(pA->m_rgWeight, pB->m_rgWeight) << "layer " << l << " node " << j;
            EXPECT_EQ(pA->m_fBias, pB->m_fBias);
        }
}

TEST(NeuralNetwork, BackwardStepRefusesWrongTargetWithoutChangingWeights)
{
    CNeuralNetwork network;
    CFlatLayer* p1 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
    ASSERT_TRUE(p1->CreateLayer(2, 3, nullptr, DIRECT));
    CNNVector input, target;
    ASSERT_TRUE(input.Create(3, 4));
    input.Clear();
    ASSERT_TRUE(target.Create(2, 3));
    ASSERT_TRUE(network.RunVectorFwd(input));
    const std::vector<float> rgBefore = p1->m_rgpNode[1]->m_rgWeight;
    EXPECT_FALSE(network.RunVectorBwd(target, false));
    EXPECT_FALSE(network.RunVectorBwd(target, true));
    EXPECT_EQ(p1->m_rgpNode[1]->m_rgWeight, rgBefore);
}

struct PsnrCase
{
    float fSignal, fNoise, fExpected;
};

TEST(NeuralNetwork, PsnrUsesTheNaturalLogarithm)
{
    const PsnrCase rgCase[] = {
        {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, -2.0f, 0.0f},
        {2.0f, 1.0f, 6.931472f},  // 10 · ln 2, not 3.0103
        {1.0f, 1.0f, 0.0f},
    };
    for (const PsnrCase& c : rgCase)
    {
        SCOPED_TRACE(testing::Message() << c.fSignal << " / " << c.fNoise);
        EXPECT_NEAR(GetPSNR(c.fSignal, c.fNoise), c.fExpected, 1e-5f);
    }
}

// Seeded training of the stroke classifier's network: 9 features, three hidden layers of 8 leaky rectifiers, one
// identity output, batches of 16, on two classes that a plane separates with a margin.
TEST(NeuralNetwork, SeededTrainingOfStrokeNetworkReachesTheSuitabilityThreshold)
{
    constexpr int FEATURES = 9;
    constexpr int BATCH = 16;
    constexpr int BATCHES = 400;
    constexpr float SUITABLE_PSNR = 28.0f;

    std::srand(1);
    CNeuralNetwork network;
    CFlatLayer* pPrevious = nullptr;
    const int rgNodes[] = {8, 8, 8, 1};
    for (int l = 0; l < 4; ++l)
    {
        CFlatLayer* pLayer = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        ASSERT_TRUE(pLayer->CreateLayer(rgNodes[l], l == 0 ? FEATURES : 0, pPrevious, l == 3 ? DIRECT : RELU_LEAK));
        pPrevious = pLayer;
    }
    for (CLayer* pLayer : network.m_rgpLayers)
    {
        CFlatLayer* pFlat = static_cast<CFlatLayer*>(pLayer);
        ASSERT_TRUE(pFlat->InitWeights(0.2f, 1));
        pFlat->SetLearningSpeed(pFlat == pPrevious ? 0.02f : 0.1f);
        pFlat->SetUseOldDelta(0.9f);
    }

    std::mt19937 gen(1);
    std::uniform_real_distribution<float> feature(0.0f, 1.0f);
    CNNVector input, target;
    ASSERT_TRUE(input.Create(FEATURES, BATCH));
    ASSERT_TRUE(target.Create(1, BATCH));
    for (int b = 0; b < BATCHES; ++b)
    {
        for (int i = 0; i < BATCH; ++i)
        {
            float fScore = 0.0f;
            do
            {
                for (int k = 0; k < FEATURES; ++k)
                    input.Set(i, k, feature(gen));
                const float* p = input.GetData(i);
                fScore = p[0] + p[1] - p[2] - 0.5f * p[3] + 0.25f;
            } while (std::fabs(fScore) < 0.2f);
            target.Set(i, 0, fScore > 0.0f ? 1.0f : 0.0f);
        }
        ASSERT_TRUE(network.RunVectorFwd(input));
        ASSERT_TRUE(network.RunVectorBwd(target, false));
    }
    EXPECT_GT(pPrevious->GetLastPSNR(), SUITABLE_PSNR);
}
} // namespace
