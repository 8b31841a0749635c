// The upsampling layer: doubles its input in both directions, reversing the pooling layer it is linked to: each
// value back where that layer's maximum came from (zeros elsewhere), or repeated over its 2 × 2 block after
// average pooling.
#pragma once

#include "Lib/NN/Layer.h"
#include "Lib/NN/NNImage.h"

class CNeuralNetwork;
class CPoolLayer;

class CUpsamplingLayer : public CLayer
{
public:
    // No record and nothing to copy: both return true. A copy links itself inside its own network.
    bool Serialize(FILE* pFile, bool bLoad) override { return true; }
    bool DuplicateFrom(const CLayer* pLayer) override { return pLayer && pLayer->m_type == NN_LAYER_UP; }
    void AddShrink(int& nTotal, int& nScale) const override { nScale /= 2; }
    bool RunTensor(const CNNImage& input) override { return Forward(input); }
    const CNNImage* GetOutputImage() const override { return &m_output; }

    // Links this layer and the last pooling layer of the network that has no upsampling layer yet, both ways; true
    // also when there is none (the layer then stays unlinked and refuses to run).
    bool AutoLink(CNeuralNetwork* pNetwork);
    // m_output of 2W × 2H × D. False when the layer is unlinked, the linked layer's ratio is not 2, or, after
    // maximum pooling, its position map does not cover this input (centred) at the same depth.
    bool Forward(const CNNImage& input);

    CPoolLayer* m_pLinkLayer = nullptr;
    CNNImage m_output;
};
