// Derivatives of the network nodes' activations.
#include "Lib/NN/Node.h"

float CNNode::Derivative(ACTIVATE_FUNC acf, float fLeakRate, float y)
{
    switch (acf)
    {
    case SIGMOND:
        return static_cast<float>(static_cast<double>(y) * (1.0 - static_cast<double>(y)));
    case RELU:
        // The rectifier's output is never negative; an output of 0 comes from a non-positive sum, whose slope is 0.
        return y > 0.0f ? 1.0f : 0.0f;
    case RELU_LEAK:
        return y > 0.0f ? 1.0f : static_cast<float>(LEAK_SLOPE);
    case PRELU:
        return y > 0.0f ? 1.0f : fLeakRate;
    case DIRECT:
        return 1.0f;
    default:
        return 0.0f;
    }
}
