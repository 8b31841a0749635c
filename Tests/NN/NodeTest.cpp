// Tests of the node activations and their derivatives.
#include "Lib/NN/Node.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace
{
struct ActivationCase
{
    int nAcf;
    float x;
    float fExpected;
};

TEST(NNode, ActivationTable)
{
    const ActivationCase rgCase[] = {
        {SIGMOND, 0.0f, 0.5f},
        {SIGMOND, 40.0f, 1.0f},
        {RELU, 2.5f, 2.5f},
        {RELU, -2.5f, 0.0f},
        {RELU_LEAK, 2.0f, 2.0f},
        {RELU_LEAK, -2.0f, -0.1f},
        {PRELU, -2.0f, -0.6f},  // the node's slope 0.3 below
        {PRELU, 1.5f, 1.5f},
        {DIRECT, -3.25f, -3.25f},
        {7, -3.25f, -3.25f},  // codes outside the table leave the sum unchanged
        {-1, 4.0f, 4.0f},
    };
    for (const ActivationCase& c : rgCase)
    {
        SCOPED_TRACE(testing::Message() << "acf=" << c.nAcf << " x=" << c.x);
        CNNode node;
        node.m_acf = static_cast<ACTIVATE_FUNC>(c.nAcf);
        node.m_fLeakRate = 0.3f;
        EXPECT_FLOAT_EQ(node.ConvertValue(c.x), c.fExpected);
    }
}

TEST(NNode, SigmoidUsesItsFixedBase)
{
    CNNode node;
    node.m_acf = SIGMOND;
    EXPECT_EQ(node.ConvertValue(1.0f), static_cast<float>(1.0 / (1.0 / 2.718281828 + 1.0)));
}

TEST(NNode, RectifierMapsNegativeZeroAndNaNToZero)
{
    CNNode node;
    node.m_acf = RELU;
    const float fNegZero = node.ConvertValue(-0.0f);
    EXPECT_EQ(fNegZero, 0.0f);
    EXPECT_FALSE(std::signbit(fNegZero));
    const float fNaN = node.ConvertValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(fNaN, 0.0f);
}

TEST(NNode, NewNodeIsLeakyRectifier)
{
    CNNode node;
    EXPECT_EQ(node.m_acf, RELU_LEAK);
    EXPECT_FLOAT_EQ(node.m_fLeakRate, 0.05f);
    EXPECT_EQ(node.m_pLayer, nullptr);
}

TEST(NNode, DerivativeTable)
{
    const ActivationCase rgCase[] = {
        // x holds the activation's output y here.
        {SIGMOND, 0.25f, 0.1875f},
        {RELU, 2.0f, 1.0f},
        {RELU, 0.0f, 0.0f},  // an output of 0 comes from a non-positive sum
        {RELU_LEAK, 0.5f, 1.0f},
        {RELU_LEAK, 0.0f, 0.05f},
        {RELU_LEAK, -0.5f, 0.05f},
        {PRELU, -0.5f, 0.3f},
        {PRELU, 0.5f, 1.0f},
        {DIRECT, -7.0f, 1.0f},
        {7, 3.0f, 0.0f},
    };
    for (const ActivationCase& c : rgCase)
    {
        SCOPED_TRACE(testing::Message() << "acf=" << c.nAcf << " y=" << c.x);
        CNNode node;
        node.m_acf = static_cast<ACTIVATE_FUNC>(c.nAcf);
        node.m_fLeakRate = 0.3f;
        EXPECT_FLOAT_EQ(node.InvConvertValue(c.x, /*fError=*/123.0f), c.fExpected);
    }
}
TEST(NNode, ActivateAllEqualsActivateBitForBit)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float rgValue[] = {-0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), fInf, -fInf, 1e-40f, -1e-40f,
                             -3.4e38f, 3.4e38f, -1.0f, 0.7f, -123.456f, 2.5f};
    constexpr int COUNT = sizeof(rgValue) / sizeof(rgValue[0]);
    for (int nAcf = -1; nAcf <= 5; ++nAcf)
    {
        SCOPED_TRACE(testing::Message() << "acf=" << nAcf);
        const ACTIVATE_FUNC acf = static_cast<ACTIVATE_FUNC>(nAcf);
        float rgAll[COUNT];
        std::memcpy(rgAll, rgValue, sizeof(rgAll));
        CNNode::ActivateAll(acf, 0.3f, rgAll, COUNT);
        for (int i = 0; i < COUNT; ++i)
        {
            const float fOne = CNNode::Activate(acf, 0.3f, rgValue[i]);
            EXPECT_EQ(std::memcmp(&fOne, &rgAll[i], sizeof(float)), 0) << "value " << rgValue[i];
        }
    }
}
} // namespace
