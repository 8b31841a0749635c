// The pooling layer: shrinks its input by m_nRatio (2 or 3) in both directions, by the maximum of each window
// (recording where it came from in m_position) or by its average.
#pragma once

#include "Lib/NN/Layer.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNPosMap.h"

#include <cstdint>

class CUpsamplingLayer;

class CPoolLayer : public CLayer
{
public:
    static constexpr uint8_t POOL_MAX = 1;
    static constexpr uint8_t POOL_AVERAGE = 2;

    // Reads (bLoad) or writes the one-byte record: the mode in the low four bits, the ratio in the high four (0
    // meaning 2). A read fails on a short file and on a ratio other than 2 or 3.
    bool Serialize(FILE* pFile, bool bLoad) override;
    // Copies the mode only; the copy keeps the ratio 2 it was constructed with, as every runner copy does.
    bool DuplicateFrom(const CLayer* pLayer) override;
    // Every pooling layer counts as halving, whatever its ratio.
    void AddShrink(int& nTotal, int& nScale) const override { nScale *= 2; }
    bool RunTensor(const CNNImage& input) override { return Forward(input); }
    const CNNImage* GetOutputImage() const override { return &m_output; }

    // m_output (and for maximum pooling m_position) of W / r × H / r × D; the columns and rows beyond are not
    // read. An unknown mode gives zeros. False for an input too small for one window or an unsupported ratio.
    bool Forward(const CNNImage& input);

    CUpsamplingLayer* m_pLinkLayer = nullptr;
    CNNImage m_output;
    CNNPosMap m_position;
    uint8_t m_nPoolType = POOL_MAX;
    uint8_t m_nRatio = 2;
};
