// The base of every network node: its activation, the slope of activation PRELU and its owning layer, with the
// activation formulas and their derivatives that every layer kind uses.
#pragma once

#include "Lib/NN/Layer.h"

#include <cmath>

class CNNode
{
public:
    // Slope of the leaky rectifier RELU_LEAK, and the starting slope of PRELU.
    static constexpr double LEAK_SLOPE = 0.05;

    CNNode() = default;
    virtual ~CNNode() = default;

    // Releases what the node owns; the base owns nothing.
    virtual void Free() {}

    // The activation of the biased sum x by m_acf and m_fLeakRate; codes outside the table leave x unchanged.
    float ConvertValue(float x) const { return Activate(m_acf, m_fLeakRate, x); }
    // The activation's derivative, expressed through its output y; fError does not change the result.
    float InvConvertValue(float y, float fError) const { return Derivative(m_acf, m_fLeakRate, y); }

    // Kept inline so that batch loops over one activation vectorise.
    static inline float Activate(ACTIVATE_FUNC acf, float fLeakRate, float x);
    static float Derivative(ACTIVATE_FUNC acf, float fLeakRate, float y);
    // Activate on n values in place, the same result for each; the leaky rectifier runs in the vector unit.
    static void ActivateAll(ACTIVATE_FUNC acf, float fLeakRate, float* pValues, int n);

    ACTIVATE_FUNC m_acf = RELU_LEAK;
    float m_fLeakRate = static_cast<float>(LEAK_SLOPE);
    CLayer* m_pLayer = nullptr;
};

float CNNode::Activate(ACTIVATE_FUNC acf, float fLeakRate, float x)
{
    // The sigmoid's base as the trained networks were made with it, not full-precision e.
    constexpr double SIGMOID_BASE = 2.718281828;
    switch (acf)
    {
    case SIGMOND:
        return static_cast<float>(1.0 / (std::pow(SIGMOID_BASE, -static_cast<double>(x)) + 1.0));
    case RELU:
        // Written so that −0 and NaN sums give 0.
        return x > 0.0f ? x : 0.0f;
    case RELU_LEAK:
        return x >= 0.0f ? x : static_cast<float>(LEAK_SLOPE * x);
    case PRELU:
        return x >= 0.0f ? x : fLeakRate * x;
    case DIRECT:
    default:
        return x;
    }
}
