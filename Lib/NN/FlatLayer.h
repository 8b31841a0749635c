// A layer of fully connected nodes that works on a batch: each row of the input vector is one sample, each row of
// the output holds every node's output for that sample. It is the layer the engine trains at run time.
#pragma once

#include "Lib/NN/ConnectNode.h"
#include "Lib/NN/Layer.h"
#include "Lib/NN/NNVector.h"

#include <vector>

class CFlatLayer : public CLayer
{
public:
    // Largest momentum factor SetUseOldDelta keeps.
    static constexpr float MAX_OLD_DELTA_RATE = 0.99f;

    CFlatLayer();
    ~CFlatLayer() override;

    // Destroys the nodes; sizes and vectors stay.
    void Free() override;
    // Makes this fresh layer a copy of a fully connected layer: sizes, every node's weights, bias, activation and
    // slope, the learning speed, momentum factor, last weight steps and energy sums, so the copy runs bit for bit
    // as the source and trains on as it would. The outputs, sensitivities and input of the last Forward are not
    // copied: the copy trains only after a Forward of its own. No random number is drawn. False, with this layer
    // unchanged, for a null source, a source of another kind, or when memory runs out.
    bool DuplicateFrom(const CLayer* pLayer) override;
    int OutputDepth() const override { return m_nOutputSize; }

    // Replaces the nodes by nNodes new nodes of nInputSize inputs each (the m_nOutputSize of pPrevious when
    // nInputSize is 0). False, with the layer unchanged, for no node, neither an input size nor a previous layer,
    // or when memory runs out.
    bool CreateLayer(int nNodes, int nInputSize, const CFlatLayer* pPrevious, ACTIVATE_FUNC acf);
    // Draws new weights for every node: nKind 0 uniform over (−x/2, x/2], 1 normal with deviation x, 2 uniform
    // scaled by the fan-in and fan-out; then balances them to zero mean. Draws two numbers of the C library's
    // shared generator per weight.
    bool InitWeights(float x, int nKind);
    // Makes the weights of every node sum to zero.
    void BalanceWeightsAverageMean();
    // Runs every node over every row of input into m_vecOutput and remembers input for the training step. False
    // when a row is narrower than the nodes' input count or memory runs out.
    bool Forward(const CNNVector& input);
    // Sensitivities of the last Forward: against pTarget for the output layer (pNext null), from the next layer's
    // sensitivities for a hidden layer (pTarget null). False before any Forward or for shapes that do not match.
    bool UpdateSensmap(const CNNVector* pTarget, const CFlatLayer* pNext);
    // One momentum step of the mean gradient over the batch. Only bAccumulate false is supported. False without a
    // matching Forward and UpdateSensmap, or when memory runs out; no weight changes then.
    bool UpdateWeights(bool bAccumulate);
    // Stores the momentum factor, at most 0.99.
    void SetUseOldDelta(float fRate);

    std::vector<CConnectNode*> m_rgpNode;
    int32_t m_nInputSize = 0;
    int32_t m_nOutputSize = 0;
    CNNVector m_vecOutput;
    CNNVector m_vecSensmap;
    const CNNVector* m_pLastInputVec = nullptr;
    CNNVector m_vecLastDelta;
    float m_fOldDeltaRate = 0.0f;
};
