// Local-maximum layer: window mean in channel 0, window maximum in the others.
#include "Lib/NN/LocalMaxLayer.h"

#include "Lib/NN/NNFileIo.h"

// Slides a square window over a tensor one pixel at a time and writes an output pixel and a
// position pixel for each place it fits. The window size is the layer's only setting, and
// Serialize and DuplicateFrom carry just that. Forward shapes both results first and then fills
// every element, because Create hands out uncleared buffers.
bool CLocalMaxLayer::Serialize(FILE* pFile, bool bLoad)
{
    if (!bLoad)
        return NNWriteU8(pFile, static_cast<uint8_t>(m_nWindowSize));
    // Read into a local first, so a refused record leaves the window size as it was.
    uint8_t uSize = 0;
    if (!NNReadU8(pFile, uSize) || uSize < 1)
        return false;
    m_nWindowSize = uSize;
    return true;
}

bool CLocalMaxLayer::DuplicateFrom(const CLayer* pLayer)
{
    // The type test must come before the cast below, which checks nothing itself.
    if (!pLayer || pLayer->m_type != NN_LAYER_MAX)
        return false;
    m_nWindowSize = static_cast<const CLocalMaxLayer*>(pLayer)->m_nWindowSize;
    return true;
}

bool CLocalMaxLayer::Forward(const CNNImage& input)
{
    const int s = m_nWindowSize;
    if (!input.m_pData || s < 1)
        return false;
    const int D = input.m_nDepth;
    // A side of 10 with a window of 3 gives 8 places; a window larger than the input gives less
    // than 1, which Create refuses.
    const int Wo = input.m_nWidth - s + 1;
    const int Ho = input.m_nHeight - s + 1;
    if (!m_output.Create(Wo, Ho, D) || !m_position.Create(Wo, Ho, D))
        return false;
    const float fArea = static_cast<float>(s * s);
    for (int i = 0; i < Ho; ++i)
        for (int j = 0; j < Wo; ++j)
        {
            float* pOut = m_output.GetBuffer(j, i);
            uint8_t* pPos = m_position.GetBuffer(j, i);
            for (int c = 0; c < D; ++c)
            {
                if (c == 0)
                {
                    float fSum = 0.0f;
                    for (int l = 0; l < s; ++l)
                        for (int m = 0; m < s; ++m)
                            fSum += input.GetBuffer(j + m, i + l)[0];
                    pOut[0] = fSum / fArea;
                    pPos[0] = 0;
                    continue;
                }
                float fMax = SEARCH_FLOOR;
                uint8_t uPos = NO_POSITION;
                for (int l = 0; l < s; ++l)
                    for (int m = 0; m < s; ++m)
                    {
                        const float f = input.GetBuffer(j + m, i + l)[c];
                        // Strictly greater, so the first of equal values in row order wins. In a 3
                        // × 3 window, row 2, column 1 is stored as 7.
                        if (f > fMax)
                        {
                            fMax = f;
                            uPos = static_cast<uint8_t>(l * s + m);
                        }
                    }
                pOut[c] = fMax;
                pPos[c] = uPos;
            }
        }
    return true;
}
