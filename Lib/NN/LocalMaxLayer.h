// The local-maximum layer: slides a square window with step 1 and keeps the window's mean in the first channel and
// the window's maximum in every other channel, recording where each maximum came from.
#pragma once

#include "Lib/NN/Layer.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNPosMap.h"

class CLocalMaxLayer : public CLayer
{
public:
    // Starting value of the maximum search and the position kept when no value exceeds it.
    static constexpr float SEARCH_FLOOR = -1000.0f;
    static constexpr uint8_t NO_POSITION = 255;

    // Reads (bLoad) or writes the one-byte window size; a read fails on a short file or a size of 0.
    bool Serialize(FILE* pFile, bool bLoad) override;
    // Copies the window size.
    bool DuplicateFrom(const CLayer* pLayer) override;
    void AddShrink(int& nTotal, int& nScale) const override { nTotal += (m_nWindowSize - 1) * nScale; }
    bool RunTensor(const CNNImage& input) override { return Forward(input); }
    const CNNImage* GetOutputImage() const override { return &m_output; }

    // m_output and m_position of (W − s + 1) × (H − s + 1) × D. False for a window size below 1 or an input
    // smaller than the window.
    bool Forward(const CNNImage& input);

    CNNImage m_output;
    CNNPosMap m_position;
    int m_nWindowSize = 1;
};
