// One filter of a convolution layer: its taps (column, row, channel of the filter window) in weight order, one weight
// a tap and a bias. The layer runs its filters from its own flat weight vector; the nodes hold what is loaded,
// copied and trained.
#pragma once

#include "Lib/NN/Node.h"

#include <cstdint>
#include <vector>

// One tap of a filter window.
struct CONV_INPUT
{
    int32_t nColumn = 0;
    int32_t nRow = 0;
    int32_t nChannel = 0;
};

class CConvNode : public CNNode
{
public:
    // Deepest input a filter may span.
    static constexpr int MAX_DEPTH = 255;

    // Empties the taps and weights.
    void Free() override;
    // Builds a square filter of nFilterSize × nFilterSize × nDepth taps, row-major over (row, column, channel), with
    // small starting weights (rand() mod 100) / 100000 − 0.0005 from the C library's shared generator; the bias
    // becomes 0. Only a step of 1 is built (any other gives fewer taps than the layer's flat weights expect).
    // False for a filter size below 1, a depth outside 1 … 255, another step, or when memory runs out.
    bool CreateRectFilter(int nFilterSize, int nDepth, int nStep, ACTIVATE_FUNC acf);

    std::vector<CONV_INPUT> m_rgInputs;
    std::vector<float> m_rgWeight;
    float m_fBias = 0.0f;
};
