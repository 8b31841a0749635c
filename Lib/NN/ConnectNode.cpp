// Fully connected node.
#include "Lib/NN/ConnectNode.h"

#include "Lib/NN/DotProduct.h"
#include "Lib/NN/NeuralNetwork.h"

#include <cstdlib>

namespace
{
// Starting weights take 100 values from −0.0005 to 0.00049.
constexpr int START_WEIGHT_STEPS = 100;
constexpr double START_WEIGHT_DIVISOR = 100000.0;
constexpr double START_WEIGHT_OFFSET = 0.0005;
} // namespace

float CConnectNode::Forward(const float* pValues)
{
    // The dot product takes m_nInputCount floats from both arrays, so the count must not exceed
    // the weights held or the floats the caller passes.
    const float s = m_fBias + DotProduct(m_rgWeight.data(), pValues, m_nInputCount, LaneCount());
    m_fSum = s;
    m_fOutput = ConvertValue(s);
    return m_fOutput;
}

void CConnectNode::InitWeights(int n)
{
    m_rgWeight.clear();
    m_rgWeight.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // A remainder of 37 gives 0.00037, and taking off the offset leaves a weight of −0.00013.
        const float f = static_cast<float>((std::rand() % START_WEIGHT_STEPS) / START_WEIGHT_DIVISOR);
        m_rgWeight.push_back(static_cast<float>(f - START_WEIGHT_OFFSET));
    }
    // Set together with the weights because Forward goes by this count, not by the vector's size.
    m_nInputCount = n;
    m_fBias = 0.0f;
}

int CConnectNode::LaneCount() const
{
    return m_pNetwork ? m_pNetwork->m_nLanes : CpuDotProductLanes();
}
