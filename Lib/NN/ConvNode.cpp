// Filter node of the convolution layer.
#include "Lib/NN/ConvNode.h"

#include <cstdlib>
#include <new>

namespace
{
// A small starting weight from the C library's shared generator: 100 values from −0.0005 to 0.00049.
float StartingWeight()
{
    return static_cast<float>((std::rand() % 100) / 100000.0 - 0.0005);
}
} // namespace

void CConvNode::Free()
{
    m_rgInputs.clear();
    m_rgWeight.clear();
}

// Fills two parallel lists, the position of each tap and its weight, so index t means the same tap
// in both. The slope m_fLeakRate is left as it was.
bool CConvNode::CreateRectFilter(int nFilterSize, int nDepth, int nStep, ACTIVATE_FUNC acf)
{
    if (nFilterSize < 1 || nDepth < 1 || nDepth > MAX_DEPTH || nStep != 1)
        return false;
    try
    {
        m_rgInputs.clear();
        m_rgWeight.clear();
        const size_t nTaps = static_cast<size_t>(nFilterSize) * nFilterSize * nDepth;
        m_rgInputs.reserve(nTaps);
        m_rgWeight.reserve(nTaps);
        for (int row = 0; row < nFilterSize; row += nStep)
            for (int column = 0; column < nFilterSize; column += nStep)
                for (int channel = 0; channel < nDepth; ++channel)
                {
                    // Channel runs fastest, then column, then row, the order in which _CoreConv
                    // lays out a window. With size 3 and depth 4, row 1, column 2, channel 3 is
                    // tap (1 · 3 + 2) · 4 + 3 = 23.
                    m_rgInputs.push_back(CONV_INPUT{column, row, channel});
                    m_rgWeight.push_back(StartingWeight());
                }
    }
    catch (const std::bad_alloc&)
    {
        // Drops a partly built filter so that both lists end up empty together.
        m_rgInputs.clear();
        m_rgWeight.clear();
        return false;
    }
    m_acf = acf;
    m_fBias = 0.0f;
    return true;
}
