// Tests of copying networks and fully connected layers: a copy of the trained stroke classifier runs bit for bit as
// the original and trains on as it would without touching it; mixed networks copy; a failed copy leaves the target
// as it was.
#include "Lib/NN/ConvLayer.h"
#include "Lib/NN/FlatLayer.h"
#include "Lib/NN/NeuralNetwork.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNVector.h"
#include "Lib/NN/PoolLayer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int FEATURES = 9;
constexpr int BATCH = 16;

// The stroke classifier: 9 inputs, three hidden layers of 8 leaky rectifiers, one identity output, with the
// stroke grower's starting weights, learning speeds and momentum.
void BuildStrokeNetwork(CNeuralNetwork& network, unsigned uSeed)
{
    std::srand(uSeed);
    const int rgNodes[] = {8, 8, 8, 1};
    CFlatLayer* pPrevious = nullptr;
    for (int l = 0; l < 4; ++l)
    {
        CFlatLayer* pLayer = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        ASSERT_NE(pLayer, nullptr);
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
}

void FillSeeded(CNNVector& vec, int nWidth, int nHeight, std::mt19937& gen)
{
    ASSERT_TRUE(vec.Create(nWidth, nHeight));
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (int i = 0; i < vec.m_nTotal; ++i)
        vec.m_pData[i] = dist(gen);
}

// nBatches training steps on seeded samples labelled by a plane.
void Train(CNeuralNetwork& network, int nBatches, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    CNNVector input, target;
    ASSERT_TRUE(target.Create(1, BATCH));
    for (int b = 0; b < nBatches; ++b)
    {
        FillSeeded(input, FEATURES, BATCH, gen);
        for (int i = 0; i < BATCH; ++i)
        {
            const float* p = input.GetData(i);
            target.Set(i, 0, p[0] + p[1] - p[2] - 0.5f * p[3] + 0.25f > 0.0f ? 1.0f : 0.0f);
        }
        ASSERT_TRUE(network.RunVectorFwd(input));
        ASSERT_TRUE(network.RunVectorBwd(target, false));
    }
}

// Every float that a fully connected network's training changes or reads, layer by layer: weights, biases,
// last weight steps and energy sums.
std::vector<float> TrainedState(const CNeuralNetwork& network)
{
    std::vector<float> rgState;
    for (const CLayer* pLayer : network.m_rgpLayers)
    {
        const CFlatLayer* pFlat = static_cast<const CFlatLayer*>(pLayer);
        for (const CConnectNode* pNode : pFlat->m_rgpNode)
        {
            rgState.insert(rgState.end(), pNode->m_rgWeight.begin(), pNode->m_rgWeight.end());
            rgState.push_back(pNode->m_fBias);
        }
        const CNNVector& delta = pFlat->m_vecLastDelta;
        if (delta.m_pData)
            rgState.insert(rgState.end(), delta.m_pData, delta.m_pData + delta.m_nTotal);
        rgState.push_back(pFlat->m_fSignalEnergy);
        rgState.push_back(pFlat->m_fErrorEnergy);
    }
    return rgState;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::vector<float> Floats(const CNNVector& vec)
{
    return vec.m_pData ? std::vector<float>(vec.m_pData, vec.m_pData + vec.m_nTotal) : std::vector<float>();
}

TEST(NeuralNetwork, DuplicateOfTrainedStrokeNetworkRunsBitForBitAfterTheSourceIsGone)
{
    auto pSource = std::make_unique<CNeuralNetwork>();
    BuildStrokeNetwork(*pSource, /*uSeed=*/3);
    Train(*pSource, /*nBatches=*/25, /*uSeed=*/4);
    pSource->m_nIterations = 25;
    // 37 rows: two blocks of the batched dot product and rows left over for the per-node path.
    std::mt19937 gen(5);
    CNNVector input;
    FillSeeded(input, FEATURES, 37, gen);
    ASSERT_TRUE(pSource->RunVectorFwd(input));
    const std::vector<float> rgExpected = Floats(static_cast<CFlatLayer*>(pSource->m_rgpLayers.back())->m_vecOutput);

    CNeuralNetwork copy;
    ASSERT_TRUE(copy.DuplicateFrom(*pSource));
    EXPECT_EQ(copy.m_nIterations, 25);
    // The copy must hold nothing of the source: it runs after the source is destroyed.
    pSource.reset();
    ASSERT_EQ(copy.m_rgpLayers.size(), 4u);
    for (size_t l = 0; l < copy.m_rgpLayers.size(); ++l)
    {
        const CFlatLayer* pLayer = static_cast<const CFlatLayer*>(copy.m_rgpLayers[l]);
        EXPECT_EQ(pLayer->m_pNetwork, &copy);
        EXPECT_EQ(pLayer->m_pNextLayer, l + 1 < copy.m_rgpLayers.size() ? copy.m_rgpLayers[l + 1] : nullptr);
        for (const CConnectNode* pNode : pLayer->m_rgpNode)
        {
            EXPECT_EQ(pNode->m_pNetwork, &copy);
            EXPECT_EQ(pNode->m_pLayer, pLayer);
        }
    }
    ASSERT_TRUE(copy.RunVectorFwd(input));
    const std::vector<float> rgActual = Floats(static_cast<CFlatLayer*>(copy.m_rgpLayers.back())->m_vecOutput);
    ASSERT_EQ(rgActual.size(), 37u);
    EXPECT_TRUE(SameBits(rgActual, rgExpected));
}

TEST(NeuralNetwork, TrainingTheDuplicateLeavesTheSourceAndContinuesAsTheSourceWould)
{
    CNeuralNetwork source;
    BuildStrokeNetwork(source, /*uSeed=*/11);
    Train(source, /*nBatches=*/10, /*uSeed=*/12);
    const std::vector<float> rgBefore = TrainedState(source);

    CNeuralNetwork copy;
    ASSERT_TRUE(copy.DuplicateFrom(source));
    EXPECT_TRUE(SameBits(TrainedState(copy), rgBefore));
    // A training step needs a forward run of the copy's own.
    CNNVector target;
    ASSERT_TRUE(target.Create(1, BATCH));
    target.Clear();
    EXPECT_FALSE(copy.RunVectorBwd(target, false));

    Train(copy, /*nBatches=*/10, /*uSeed=*/13);
    EXPECT_TRUE(SameBits(TrainedState(source), rgBefore));
    EXPECT_FALSE(SameBits(TrainedState(copy), rgBefore));
    // The same batches on the source give the same network only when the learning speeds, the momentum factor,
    // the last weight steps and the energy sums were all copied.
    Train(source, /*nBatches=*/10, /*uSeed=*/13);
    EXPECT_TRUE(SameBits(TrainedState(copy), TrainedState(source)));
    EXPECT_EQ(copy.m_rgpLayers.back()->GetLastPSNR(), source.m_rgpLayers.back()->GetLastPSNR());
}

TEST(NeuralNetwork, DuplicateOfConvolutionPoolingAndFullyConnectedNetworkGivesTheSameTensorRun)
{
    std::srand(21);
    CNeuralNetwork source;
    CConvLayer* pConv1 = static_cast<CConvLayer*>(source.NewLayer(NN_LAYER_CONV));
    ASSERT_TRUE(pConv1->CreateLayer(/*nFilterCount=*/4, /*nFilterSize=*/3, /*nInputDepth=*/2, 1, PRELU));
    ASSERT_NE(source.NewLayer(NN_LAYER_POOL), nullptr);
    CConvLayer* pConv2 = static_cast<CConvLayer*>(source.NewLayer(NN_LAYER_CONV));
    ASSERT_TRUE(pConv2->CreateLayer(/*nFilterCount=*/3, /*nFilterSize=*/2, /*nInputDepth=*/4, 1, RELU_LEAK));
    // Input 12 × 10: convolution 10 × 8, pooling 5 × 4, convolution 4 × 3 × 3 = 36 values.
    CFlatLayer* pFlat1 = static_cast<CFlatLayer*>(source.NewLayer(NN_LAYER_FLAT));
    ASSERT_TRUE(pFlat1->CreateLayer(5, 36, nullptr, SIGMOND));
    CFlatLayer* pFlat2 = static_cast<CFlatLayer*>(source.NewLayer(NN_LAYER_FLAT));
    ASSERT_TRUE(pFlat2->CreateLayer(2, 0, pFlat1, DIRECT));
    std::mt19937 gen(22);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (CConvLayer* pConv : {pConv1, pConv2})
    {
        for (CConvNode* pNode : pConv->m_rgpNode)
        {
            for (float& f : pNode->m_rgWeight)
                f = dist(gen);
            pNode->m_fBias = dist(gen);
            pNode->m_fLeakRate = 0.5f * dist(gen);
        }
        ASSERT_TRUE(pConv->OnWeightsChanged());
    }
    for (CFlatLayer* pFlat : {pFlat1, pFlat2})
        for (CConnectNode* pNode : pFlat->m_rgpNode)
        {
            for (float& f : pNode->m_rgWeight)
                f = dist(gen);
            pNode->m_fBias = dist(gen);
        }
    CNNImage image;
    ASSERT_TRUE(image.Create(12, 10, 2));
    for (int64_t n = 0; n < static_cast<int64_t>(image.m_nTotalPixel) * image.m_nDepth; ++n)
        image.m_pData[n] = dist(gen);
    ASSERT_TRUE(source.RunImageInput(image));

    CNeuralNetwork copy;
    ASSERT_TRUE(copy.DuplicateFrom(source));
    ASSERT_EQ(copy.m_rgpLayers.size(), source.m_rgpLayers.size());
    for (size_t l = 0; l < copy.m_rgpLayers.size(); ++l)
        EXPECT_EQ(copy.m_rgpLayers[l]->m_type, source.m_rgpLayers[l]->m_type);
    EXPECT_EQ(copy.GetCNNImageShrink(), source.GetCNNImageShrink());
    ASSERT_TRUE(copy.RunImageInput(image));
    const CNNVector& expected = pFlat2->m_vecOutput;
    const CNNVector& actual = static_cast<CFlatLayer*>(copy.m_rgpLayers.back())->m_vecOutput;
    ASSERT_EQ(actual.m_nWidth, 2);
    ASSERT_EQ(actual.m_nHeight, 1);
    EXPECT_TRUE(SameBits(Floats(actual), Floats(expected)));
}

// A source whose last layer cannot be copied, for each way a layer copy fails.
struct FAILING_SOURCE
{
    const char* pszName;
    void (*pBuild)(CNeuralNetwork& source);
};

void AddUnshapedConvolution(CNeuralNetwork& source)
{
    BuildStrokeNetwork(source, /*uSeed=*/31);
    // A convolution layer without filters has no shape to copy.
    ASSERT_NE(source.NewLayer(NN_LAYER_CONV), nullptr);
}

void AddUnallocatableMomentum(CNeuralNetwork& source)
{
    BuildStrokeNetwork(source, /*uSeed=*/32);
    Train(source, /*nBatches=*/1, /*uSeed=*/33);
    // The last layer claims a momentum matrix too large to allocate; its buffer stays the real one, so nothing
    // reads past it, and the test puts the shape back before the source is destroyed.
    CNNVector& delta = static_cast<CFlatLayer*>(source.m_rgpLayers.back())->m_vecLastDelta;
    delta.m_nWidth = 1 << 20;
    delta.m_nHeight = 1 << 20;
}

void RestoreMomentumShape(CNeuralNetwork& source)
{
    if (source.m_rgpLayers.empty() || source.m_rgpLayers.back()->m_type != NN_LAYER_FLAT)
        return;
    CFlatLayer* pLast = static_cast<CFlatLayer*>(source.m_rgpLayers.back());
    if (pLast->m_vecLastDelta.m_pData)
    {
        pLast->m_vecLastDelta.m_nWidth = pLast->m_nInputSize;
        pLast->m_vecLastDelta.m_nHeight = pLast->m_nOutputSize;
    }
}

TEST(NeuralNetwork, FailedDuplicateLeavesTheTargetAsItWas)
{
    const FAILING_SOURCE rgCases[] = {
        {"unshaped convolution layer", AddUnshapedConvolution},
        {"momentum matrix cannot be allocated", AddUnallocatableMomentum},
    };
    for (const FAILING_SOURCE& c : rgCases)
    {
        SCOPED_TRACE(c.pszName);
        CNeuralNetwork source;
        c.pBuild(source);
        source.DisableMultiCore();
        source.m_nIterations = 7;

        CNeuralNetwork empty;
        EXPECT_FALSE(empty.DuplicateFrom(source));
        EXPECT_TRUE(empty.m_rgpLayers.empty());
        EXPECT_TRUE(empty.m_bMultiCore);
        EXPECT_EQ(empty.m_nIterations, 0);

        // A target that already holds a layer keeps it, still last.
        CNeuralNetwork holding;
        CFlatLayer* pOwn = static_cast<CFlatLayer*>(holding.NewLayer(NN_LAYER_FLAT));
        ASSERT_TRUE(pOwn->CreateLayer(2, 3, nullptr, DIRECT));
        EXPECT_FALSE(holding.DuplicateFrom(source));
        ASSERT_EQ(holding.m_rgpLayers.size(), 1u);
        EXPECT_EQ(holding.m_rgpLayers[0], pOwn);
        EXPECT_EQ(pOwn->m_pNextLayer, nullptr);
        EXPECT_EQ(pOwn->m_rgpNode.size(), 2u);
        RestoreMomentumShape(source);
    }
}

TEST(NeuralNetwork, DuplicateIntoItselfIsRefused)
{
    CNeuralNetwork network;
    BuildStrokeNetwork(network, /*uSeed=*/41);
    const std::vector<float> rgBefore = TrainedState(network);
    EXPECT_FALSE(network.DuplicateFrom(network));
    EXPECT_EQ(network.m_rgpLayers.size(), 4u);
    EXPECT_TRUE(SameBits(TrainedState(network), rgBefore));
}

TEST(FlatLayer, DuplicateRefusesOtherKindsAndKeepsTheLayer)
{
    std::srand(51);
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(3, 4, nullptr, SIGMOND));
    const std::vector<float> rgWeights = layer.m_rgpNode[1]->m_rgWeight;
    CConvLayer conv;
    conv.m_type = NN_LAYER_CONV;
    ASSERT_TRUE(conv.CreateLayer(1, 1, 1, 1, DIRECT));
    EXPECT_FALSE(layer.DuplicateFrom(nullptr));
    EXPECT_FALSE(layer.DuplicateFrom(&conv));
    EXPECT_FALSE(layer.DuplicateFrom(&layer));
    ASSERT_EQ(layer.m_rgpNode.size(), 3u);
    EXPECT_EQ(layer.m_nInputSize, 4);
    EXPECT_EQ(layer.m_rgpNode[1]->m_rgWeight, rgWeights);
}

TEST(FlatLayer, DuplicateCopiesNodeActivationsAndSlopesAndDrawsNoRandomNumber)
{
    std::srand(61);
    CFlatLayer source;
    ASSERT_TRUE(source.CreateLayer(3, 2, nullptr, RELU_LEAK));
    // Nodes of one layer may differ in activation and slope; each keeps its own.
    source.m_rgpNode[1]->m_acf = PRELU;
    source.m_rgpNode[1]->m_fLeakRate = 0.3f;
    source.m_rgpNode[2]->m_acf = SIGMOND;
    source.SetUseOldDelta(0.5f);
    source.SetLearningSpeed(0.07f);

    std::srand(62);
    const int nExpectedDraw = std::rand();
    std::srand(62);
    CFlatLayer copy;
    ASSERT_TRUE(copy.DuplicateFrom(&source));
    EXPECT_EQ(std::rand(), nExpectedDraw);

    EXPECT_EQ(copy.m_nInputSize, 2);
    EXPECT_EQ(copy.m_nOutputSize, 3);
    EXPECT_EQ(copy.m_fOldDeltaRate, 0.5f);
    EXPECT_EQ(copy.m_fLearningSpeed, 0.07f);
    ASSERT_EQ(copy.m_rgpNode.size(), 3u);
    for (size_t j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(copy.m_rgpNode[j]->m_acf, source.m_rgpNode[j]->m_acf);
        EXPECT_EQ(copy.m_rgpNode[j]->m_fLeakRate, source.m_rgpNode[j]->m_fLeakRate);
        EXPECT_EQ(copy.m_rgpNode[j]->m_rgWeight, source.m_rgpNode[j]->m_rgWeight);
        EXPECT_EQ(copy.m_rgpNode[j]->m_nInputCount, 2);
    }
    // The source was never trained, so the copy has no momentum to carry.
    EXPECT_EQ(copy.m_vecLastDelta.m_pData, nullptr);
}

TEST(FlatLayer, DuplicateOfLayerWithoutNodesIsAnEmptyLayer)
{
    // A fully connected layer read from a network file has no nodes.
    CFlatLayer source;
    CFlatLayer copy;
    ASSERT_TRUE(copy.DuplicateFrom(&source));
    EXPECT_TRUE(copy.m_rgpNode.empty());
    EXPECT_EQ(copy.m_nOutputSize, 0);
}
} // namespace
