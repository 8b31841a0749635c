// One node of a fully connected layer: the weighted sum of an input vector plus its bias, through its activation.
#pragma once

#include "Lib/NN/Node.h"

#include <vector>

class CConnectNode : public CNNode
{
public:
    // Weighted sum plus bias of values' first m_nInputCount floats, through the activation; also kept in m_fSum
    // and m_fOutput.
    float Forward(const float* pValues);
    // n small starting weights (rand() mod 100) / 100000 − 0.0005 from the C library's shared generator, which is
    // never seeded here; the bias becomes 0. Throws std::bad_alloc when memory runs out.
    void InitWeights(int n);
    // Lanes of the dot product: the network's when the node has one, else this processor's.
    int LaneCount() const;

    float m_fSum = 0.0f;
    float m_fOutput = 0.0f;
    int32_t m_nInputCount = 0;
    CNeuralNetwork* m_pNetwork = nullptr;
    std::vector<float> m_rgWeight;
    float m_fBias = 0.0f;
};
