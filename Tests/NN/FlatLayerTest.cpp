// Tests of the fully connected layer: shaping, starting weights, the batch forward pass, sensitivities and the
// momentum update, with a finite-difference gradient check for every activation.
#include "Lib/NN/FlatLayer.h"

#include "Lib/NN/DotProduct.h"
#include "Lib/NN/NeuralNetwork.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// One node, one input, identity activation, weight and bias given: the hand-checked update cases use it.
struct OneNode
{
    CFlatLayer layer;
    CNNVector input;
    CNNVector target;

    // The batch is nBatch equal samples, one per row, each one value wide. Tests that need mixed
    // samples overwrite single rows afterwards.
    OneNode(float fWeight, float fBias, int nBatch, float fInput, float fTarget)
    {
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // hence EXPECT.
        EXPECT_TRUE(layer.CreateLayer(/*nNodes=*/1, /*nInputSize=*/1, nullptr, DIRECT));
        // The given weight replaces the starting weight CreateLayer drew, which makes the expected
        // results computable by hand.
        layer.m_rgpNode[0]->m_rgWeight[0] = fWeight;
        layer.m_rgpNode[0]->m_fBias = fBias;
        layer.SetLearningSpeed(0.1f);
        input.Create(1, nBatch);
        target.Create(1, nBatch);
        for (int i = 0; i < nBatch; ++i)
        {
            input.Set(i, 0, fInput);
            target.Set(i, 0, fTarget);
        }
    }
    // The order is fixed: the sensitivities need the outputs of Forward, and the update needs the
    // sensitivities. The chain stops at the first refusal. A null next layer makes this the output
    // layer, measured against the target.
    bool Step()
    {
        return layer.Forward(input) && layer.UpdateSensmap(&target, nullptr) && layer.UpdateWeights(false);
    }
    float Weight() const { return layer.m_rgpNode[0]->m_rgWeight[0]; }
    float Bias() const { return layer.m_rgpNode[0]->m_fBias; }
};

// The width is the number of values per sample and the height the number of samples. The vector is
// shaped here, so callers pass an empty one.
void FillSeeded(CNNVector& vec, int nWidth, int nHeight, unsigned uSeed, float fLow, float fHigh)
{
    vec.Create(nWidth, nHeight);
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<float> dist(fLow, fHigh);
    for (int i = 0; i < vec.m_nTotal; ++i)
        vec.m_pData[i] = dist(gen);
}

TEST(FlatLayer, CreateLayerTakesInputCountFromPreviousLayer)
{
    CFlatLayer previous;
    // Node count 8 and input size 9 differ on purpose: a layer that took over the previous input
    // size instead of its output size would show 9 below.
    ASSERT_TRUE(previous.CreateLayer(8, 9, nullptr, RELU_LEAK));
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(8, 0, &previous, SIGMOND));
    EXPECT_EQ(layer.m_nInputSize, 8);
    EXPECT_EQ(layer.m_nOutputSize, 8);
    ASSERT_EQ(layer.m_rgpNode.size(), 8u);
    for (const CConnectNode* pNode : layer.m_rgpNode)
    {
        EXPECT_EQ(pNode->m_nInputCount, 8);
        EXPECT_EQ(pNode->m_rgWeight.size(), 8u);
        EXPECT_EQ(pNode->m_acf, SIGMOND);
        EXPECT_EQ(pNode->m_pLayer, &layer);
        EXPECT_EQ(pNode->m_fBias, 0.0f);
        // Starting weights take 100 values from −0.0005 to 0.00049.
        for (float f : pNode->m_rgWeight)
        {
            EXPECT_GE(f, -0.0005f);
            // The small slack allows for float rounding at the upper end of the range.
            EXPECT_LE(f, 0.00049f + 1e-9f);
        }
    }
}

TEST(FlatLayer, CreateLayerRefusesNoNodesOrNoInputSize)
{
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(3, 4, nullptr, DIRECT));
    // The node's address is kept because a refused call that rebuilt the nodes with equal sizes
    // would pass a mere count check.
    const CConnectNode* pFirst = layer.m_rgpNode[0];
    EXPECT_FALSE(layer.CreateLayer(0, 9, nullptr, RELU_LEAK));
    EXPECT_FALSE(layer.CreateLayer(8, 0, nullptr, RELU_LEAK));
    EXPECT_FALSE(layer.CreateLayer(-2, 9, nullptr, RELU_LEAK));
    EXPECT_EQ(layer.m_rgpNode.size(), 3u);
    EXPECT_EQ(layer.m_rgpNode[0], pFirst);
    EXPECT_EQ(layer.m_nInputSize, 4);
}

TEST(FlatLayer, InitWeightsBalancesToZeroMeanAndDrawsTwoNumbersPerWeight)
{
    for (int nKind : {0, 1, 2, 5})
    {
        SCOPED_TRACE(testing::Message() << "kind=" << nKind);
        CFlatLayer layer;
        ASSERT_TRUE(layer.CreateLayer(3, 5, nullptr, RELU_LEAK));
        // Seeding comes after CreateLayer so that numbers drawn while shaping the layer stay out
        // of the count.
        std::srand(42);
        ASSERT_TRUE(layer.InitWeights(0.2f, nKind));
        // The next number reveals how far InitWeights moved the generator. Three nodes of five
        // weights at two draws each make 30, so after the same seed and 30 discarded draws the
        // same number must follow; one draw more or less would shift the sequence.
        const int nAfter = std::rand();
        std::srand(42);
        for (int i = 0; i < 2 * 3 * 5; ++i)
            std::rand();
        EXPECT_EQ(nAfter, std::rand());
        for (const CConnectNode* pNode : layer.m_rgpNode)
        {
            float fSum = 0.0f;
            float fSpread = 0.0f;
            for (float f : pNode->m_rgWeight)
            {
                fSum += f;
                fSpread = std::max(fSpread, std::fabs(f));
            }
            EXPECT_NEAR(fSum, 0.0f, 1e-5f);
            // Weights that are all zero would also sum to zero, so at least one must differ from
            // it.
            EXPECT_GT(fSpread, 0.0f);
        }
    }
}

TEST(FlatLayer, NodeWithoutInputsOutputsActivationOfBias)
{
    CFlatLayer empty;  // no nodes: the next layer's nodes get no inputs
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(2, 0, &empty, RELU_LEAK));
    EXPECT_EQ(layer.m_nInputSize, 0);
    ASSERT_TRUE(layer.InitWeights(0.2f, 1));  // nothing to draw, and no division by a zero fan
    layer.m_rgpNode[0]->m_fBias = -2.0f;
    layer.m_rgpNode[1]->m_fBias = 3.0f;
    CNNVector input;
    // The rows are empty but there are still three of them, and each must yield an output.
    ASSERT_TRUE(input.Create(0, 3));
    ASSERT_TRUE(layer.Forward(input));
    ASSERT_EQ(layer.m_vecOutput.m_nHeight, 3);
    // With no products to add, the node activates its bias alone: −2 is scaled by the slope 0.05
    // the node starts with, while 3 passes unchanged.
    EXPECT_FLOAT_EQ(layer.m_vecOutput.GetData(2)[0], -0.1f);
    EXPECT_FLOAT_EQ(layer.m_vecOutput.GetData(2)[1], 3.0f);
}

TEST(FlatLayer, SetUseOldDeltaCapsMomentum)
{
    CFlatLayer layer;
    layer.SetUseOldDelta(0.995f);
    // Values above 0.99 are cut to it; 0.9 below is taken as it is.
    EXPECT_FLOAT_EQ(layer.m_fOldDeltaRate, 0.99f);
    layer.SetUseOldDelta(0.9f);
    EXPECT_FLOAT_EQ(layer.m_fOldDeltaRate, 0.9f);
}

TEST(FlatLayer, BatchForwardEqualsEveryNodeOnEveryRow)
{
    // 21 rows: two blocks of the batched path and five rows one by one.
    for (int nLanes : {1, 4})
        for (int nAcf = SIGMOND; nAcf <= DIRECT; ++nAcf)
        {
            SCOPED_TRACE(testing::Message() << "lanes=" << nLanes << " acf=" << nAcf);
            CNeuralNetwork network;
            network.m_nLanes = nLanes;
            // The layer is made by the network so that it works with the lane count set there.
            CFlatLayer* pLayer = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
            std::srand(3);
            // Thirteen inputs make three blocks of four and one single product in the four-lane
            // form, so both parts of the sum are used.
            ASSERT_TRUE(pLayer->CreateLayer(6, 13, nullptr, static_cast<ACTIVATE_FUNC>(nAcf)));
            ASSERT_TRUE(pLayer->InitWeights(1.0f, 1));
            for (CConnectNode* pNode : pLayer->m_rgpNode)
            {
                // A bias and a slope set away from their starting values would expose a batched
                // path that ignored either one.
                pNode->m_fBias = 0.1f;
                pNode->m_fLeakRate = 0.2f;
            }
            CNNVector input;
            FillSeeded(input, 13, 21, 9, -2.0f, 2.0f);
            ASSERT_TRUE(pLayer->Forward(input));
            for (int i = 0; i < 21; ++i)
                for (int j = 0; j < 6; ++j)
                {
                    // The node's own Forward on one row is the reference for the batched result.
                    const float fOne = pLayer->m_rgpNode[j]->Forward(input.GetData(i));
                    // Comparing bytes is stricter than comparing floats, as 0 and −0 count as
                    // different.
                    EXPECT_EQ(std::memcmp(&fOne, pLayer->m_vecOutput.GetData(i) + j, sizeof(float)), 0)
                        << "row " << i << " node " << j;
                }
        }
}

TEST(FlatLayer, ForwardRefusesNarrowerInput)
{
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(2, 9, nullptr, RELU_LEAK));
    CNNVector input;
    // Rows of 8 floats cannot feed nodes that read 9; accepting them would mix in the next row or
    // run past the end.
    ASSERT_TRUE(input.Create(8, 16));
    EXPECT_FALSE(layer.Forward(input));
    ASSERT_TRUE(input.Create(10, 16));  // wider rows: the nodes read their first 9 floats
    EXPECT_TRUE(layer.Forward(input));
}

TEST(FlatLayer, OneStepMovesWeightAndBiasByRateTimesSensitivity)
{
    // Output 0.5 under identity, target 1: sensitivity 0.5, step 0.1 · 0.5.
    OneNode one(/*fWeight=*/0.5f, /*fBias=*/0.0f, /*nBatch=*/1, /*fInput=*/1.0f, /*fTarget=*/1.0f);
    ASSERT_TRUE(one.Step());
    // The sensitivity is target minus output and is added, so the output moves towards the target.
    // With input 1 the weight and the bias move by the same amount.
    EXPECT_FLOAT_EQ(one.Weight(), 0.55f);
    EXPECT_FLOAT_EQ(one.Bias(), 0.05f);
}

TEST(FlatLayer, BatchStepIsTheMeanOverSamples)
{
    OneNode single(0.5f, 0.0f, 1, 1.0f, 1.0f);
    // Sixteen copies of one sample have the same mean as the sample alone; an update that summed
    // without dividing would move sixteen times as far.
    OneNode batch(0.5f, 0.0f, 16, 1.0f, 1.0f);
    ASSERT_TRUE(single.Step());
    ASSERT_TRUE(batch.Step());
    EXPECT_FLOAT_EQ(batch.Weight(), single.Weight());
    EXPECT_FLOAT_EQ(batch.Bias(), single.Bias());

    // Mixed samples: inputs 1 and 3 with targets giving errors 0.5 and −1.5.
    OneNode mixed(0.5f, 0.0f, 2, 1.0f, 1.0f);
    // Input 3 gives output 1.5, so target 0 makes the error −1.5.
    mixed.input.Set(1, 0, 3.0f);
    mixed.target.Set(1, 0, 0.0f);
    ASSERT_TRUE(mixed.Step());
    // The products of input and error are 0.5 and −4.5, their mean is −2, and the weight goes from
    // 0.5 to 0.3.
    EXPECT_FLOAT_EQ(mixed.Weight(), 0.5f + 0.1f * (1.0f * 0.5f + 3.0f * -1.5f) / 2.0f);
    // The bias sees the errors without the inputs: their mean is −0.5 and the step −0.05.
    EXPECT_FLOAT_EQ(mixed.Bias(), 0.1f * (0.5f - 1.5f) / 2.0f);
}

TEST(FlatLayer, MomentumCarriesTheLastStepButNotIntoTheBias)
{
    OneNode one(0.5f, 0.0f, 1, 1.0f, 1.0f);
    one.layer.SetUseOldDelta(0.9f);
    ASSERT_TRUE(one.Step());  // step 0.05 to 0.55, bias 0.05
    ASSERT_TRUE(one.Step());  // output 0.6: step 0.9 · 0.05 + 0.1 · 0.4
    // The second step is 0.045 carried over plus 0.04 new, which takes the weight to 0.635.
    EXPECT_FLOAT_EQ(one.Weight(), 0.55f + 0.085f);
    // The bias gains only the new 0.04; with momentum it would gain a further 0.045.
    EXPECT_FLOAT_EQ(one.Bias(), 0.05f + 0.04f);
    // The stored delta is the whole step, carried part included, so momentum builds up over
    // successive steps.
    EXPECT_FLOAT_EQ(one.layer.m_vecLastDelta.GetData(0)[0], 0.085f);
}

TEST(FlatLayer, EnergySumsStartFromTheFirstBatchAndHalveAfterwards)
{
    OneNode one(0.5f, 0.0f, 2, 1.0f, 1.0f);
    one.target.Set(1, 0, 2.0f);
    ASSERT_TRUE(one.Step());
    // Targets 1 and 2, outputs 0.5: signal 1 + 4, error 0.25 + 2.25.
    EXPECT_FLOAT_EQ(one.layer.m_fSignalEnergy, 5.0f);
    EXPECT_FLOAT_EQ(one.layer.m_fErrorEnergy, 2.5f);
    // The energies have the ratio 5 / 2.5 = 2. std::log is the natural logarithm, so the result is
    // about 6.93.
    EXPECT_FLOAT_EQ(one.layer.GetLastPSNR(), 10.0f * std::log(2.0f));
    ASSERT_TRUE(one.layer.Forward(one.input));
    // The step has changed the weight and the bias, so the new output is read back. Both rows have
    // the same input, so one value stands for both.
    const float y = one.layer.m_vecOutput.GetData(0)[0];
    ASSERT_TRUE(one.layer.UpdateSensmap(&one.target, nullptr));
    // The old sum of 5 is halved before the same targets add 1 + 4 again.
    EXPECT_FLOAT_EQ(one.layer.m_fSignalEnergy, 2.5f + 5.0f);
    // Half of the old 2.5 remains. The output is now about 0.7, so the new errors add roughly 0.09
    // and 1.69.
    EXPECT_FLOAT_EQ(one.layer.m_fErrorEnergy, 1.25f + (1.0f - y) * (1.0f - y) + (2.0f - y) * (2.0f - y));
}

TEST(FlatLayer, TrainingStepsRefuseMissingOrMismatchedData)
{
    CFlatLayer layer;
    ASSERT_TRUE(layer.CreateLayer(2, 3, nullptr, RELU_LEAK));
    CNNVector target;
    ASSERT_TRUE(target.Create(2, 4));
    EXPECT_FALSE(layer.UpdateSensmap(&target, nullptr));  // before any Forward
    EXPECT_FALSE(layer.UpdateWeights(false));

    CNNVector input;
    FillSeeded(input, 3, 4, 1, -1.0f, 1.0f);
    ASSERT_TRUE(layer.Forward(input));
    CNNVector wrong;
    // Three rows of targets do not match the four samples of the last Forward.
    ASSERT_TRUE(wrong.Create(2, 3));
    EXPECT_FALSE(layer.UpdateSensmap(&wrong, nullptr));
    // Without a target and without a next layer there is nothing to derive sensitivities from.
    EXPECT_FALSE(layer.UpdateSensmap(nullptr, nullptr));
    EXPECT_FALSE(layer.UpdateWeights(false));  // no sensitivities yet

    const std::vector<float> rgBefore = layer.m_rgpNode[0]->m_rgWeight;
    CNNVector wider;
    FillSeeded(wider, 4, 4, 2, -1.0f, 1.0f);
    // Forward accepts rows wider than the input size, so the mismatch has to be caught later, by
    // UpdateWeights.
    ASSERT_TRUE(layer.Forward(wider));
    target.Clear();
    ASSERT_TRUE(layer.UpdateSensmap(&target, nullptr));
    EXPECT_FALSE(layer.UpdateWeights(false));  // the input is wider than the layer's input size
    EXPECT_FALSE(layer.UpdateWeights(true));   // accumulation is not supported
    // The refused updates must leave the weights exactly as they were, with no partial change.
    EXPECT_EQ(layer.m_rgpNode[0]->m_rgWeight, rgBefore);

    // A hidden layer whose next layer does not take our outputs as its inputs.
    CFlatLayer next;
    // The next layer expects 5 inputs while this one delivers 2 outputs.
    ASSERT_TRUE(next.CreateLayer(1, 5, nullptr, DIRECT));
    EXPECT_FALSE(layer.UpdateSensmap(nullptr, &next));
}

// Half the squared error of a network's last output against the target.
double HalfSquaredError(CNeuralNetwork& network, const CNNVector& input, const CNNVector& target)
{
    // The function returns a value, so the ASSERT macros cannot be used here.
    EXPECT_TRUE(network.RunVectorFwd(input));
    // The cast requires the network's last layer to be a flat one.
    const CNNVector& out = static_cast<CFlatLayer*>(network.m_rgpLayers.back())->m_vecOutput;
    double dSum = 0.0;
    for (int i = 0; i < out.m_nTotal; ++i)
    {
        const double d = static_cast<double>(target.m_pData[i]) - out.m_pData[i];
        // The factor one half cancels the 2 from the square, so the derivative by an output is
        // plainly output minus target. The sum runs over all samples without dividing by the batch
        // size.
        dSum += 0.5 * d * d;
    }
    return dSum;
}

TEST(FlatLayer, SensitivitiesMatchFiniteDifferencesForEveryActivation)
{
    constexpr int BATCH = 5;
    constexpr double EPS = 1e-3;
    for (int nAcf = SIGMOND; nAcf <= DIRECT; ++nAcf)
    {
        SCOPED_TRACE(testing::Message() << "acf=" << nAcf);
        const ACTIVATE_FUNC acf = static_cast<ACTIVATE_FUNC>(nAcf);
        CNeuralNetwork network;
        std::srand(11);
        CFlatLayer* p1 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        CFlatLayer* p2 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        CFlatLayer* p3 = static_cast<CFlatLayer*>(network.NewLayer(NN_LAYER_FLAT));
        // The layers chain 4 inputs to 5, 3 and 2 nodes, so two hidden layers get their
        // sensitivities from the layer after them.
        ASSERT_TRUE(p1->CreateLayer(5, 4, nullptr, acf));
        ASSERT_TRUE(p2->CreateLayer(3, 0, p1, acf));
        ASSERT_TRUE(p3->CreateLayer(2, 0, p2, acf));
        for (CLayer* pLayer : network.m_rgpLayers)
        {
            CFlatLayer* pFlat = static_cast<CFlatLayer*>(pLayer);
            ASSERT_TRUE(pFlat->InitWeights(1.5f, 1));
            // A rate of 1 makes the step equal to the mean gradient with its sign turned, so it
            // can be read off the parameters.
            pFlat->SetLearningSpeed(1.0f);
            for (CConnectNode* pNode : pFlat->m_rgpNode)
            {
                pNode->m_fBias = 0.1f;
                pNode->m_fLeakRate = 0.2f;
            }
        }
        CNNVector input, target;
        FillSeeded(input, 4, BATCH, 21, -1.0f, 1.0f);
        FillSeeded(target, 2, BATCH, 22, 0.0f, 1.0f);

        // Numeric gradient of every weight and bias, by central differences.
        std::vector<double> rgNumeric;
        for (CLayer* pLayer : network.m_rgpLayers)
            for (CConnectNode* pNode : static_cast<CFlatLayer*>(pLayer)->m_rgpNode)
            {
                // The pointers go into the node itself and stay valid as long as its weight vector
                // is not resized. Weights first and bias last is the order rgBefore and rgAfter
                // must follow too.
                std::vector<float*> rgpParam;
                for (float& f : pNode->m_rgWeight)
                    rgpParam.push_back(&f);
                rgpParam.push_back(&pNode->m_fBias);
                for (float* pParam : rgpParam)
                {
                    // The exact value is kept and written back, since adding and subtracting EPS
                    // in floats would not always return to it.
                    const float fKeep = *pParam;
                    *pParam = static_cast<float>(fKeep + EPS);
                    const double dPlus = HalfSquaredError(network, input, target);
                    *pParam = static_cast<float>(fKeep - EPS);
                    const double dMinus = HalfSquaredError(network, input, target);
                    *pParam = fKeep;
                    // Taking the difference on both sides cancels the second-order term, so the
                    // error shrinks with the square of EPS.
                    rgNumeric.push_back((dPlus - dMinus) / (2 * EPS));
                }
            }

        // With learning speed 1 and no momentum, one step moves every parameter by −(dE/dp) / batch.
        std::vector<float> rgBefore;
        for (CLayer* pLayer : network.m_rgpLayers)
            for (CConnectNode* pNode : static_cast<CFlatLayer*>(pLayer)->m_rgpNode)
            {
                rgBefore.insert(rgBefore.end(), pNode->m_rgWeight.begin(), pNode->m_rgWeight.end());
                rgBefore.push_back(pNode->m_fBias);
            }
        // The last numeric pass ran with a shifted parameter, so the outputs are computed again
        // from the restored values before the backward pass uses them.
        ASSERT_TRUE(network.RunVectorFwd(input));
        ASSERT_TRUE(network.RunVectorBwd(target, false));
        // One index runs through all layers, in step with the order in which rgNumeric and
        // rgBefore were filled.
        size_t n = 0;
        double dLargest = 0.0;
        for (CLayer* pLayer : network.m_rgpLayers)
            for (CConnectNode* pNode : static_cast<CFlatLayer*>(pLayer)->m_rgpNode)
            {
                // The copy is there to append the bias without touching the node.
                std::vector<float> rgAfter = pNode->m_rgWeight;
                rgAfter.push_back(pNode->m_fBias);
                for (float fAfter : rgAfter)
                {
                    // The step is the negative mean gradient, so turning the sign and multiplying
                    // by the batch gives the gradient of the summed error: a move of −0.02 with 5
                    // samples means 0.1.
                    const double dAnalytic = -(static_cast<double>(fAfter) - rgBefore[n]) * BATCH;
                    // Float forward passes: the differences carry about 1e-7 / EPS of noise.
                    EXPECT_NEAR(dAnalytic, rgNumeric[n], 2e-3 + 1e-2 * std::fabs(rgNumeric[n])) << "parameter " << n;
                    dLargest = std::max(dLargest, std::fabs(rgNumeric[n]));
                    ++n;
                }
            }
        // The network has 5 · 5 + 3 · 6 + 2 · 4 = 51 parameters, biases included, and each must
        // have been compared.
        EXPECT_EQ(n, rgNumeric.size());
        EXPECT_GT(dLargest, 0.05);  // the check compares real gradients, not zeros
    }
}
} // namespace
