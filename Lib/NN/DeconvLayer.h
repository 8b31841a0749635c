// The deconvolution and extent layer: enlarges its input, then runs the convolution layer's forward pass on it. A
// deconvolution layer (scale ≥ 2) spreads the input samples m_nScale pixels apart with zeros between them; an extent
// layer (scale 1) surrounds the input with a zero border of m_nExtent pixels.
#pragma once

#include "Lib/NN/ConvLayer.h"

class CDeconvLayer : public CConvLayer
{
public:
    CDeconvLayer() = default;
    ~CDeconvLayer() override;

    // Reads (bLoad) or writes the record; a scale byte below 2 reads an extent layer. Fails as the convolution
    // layer's record does, and on an even filter size with a scale of 2 or more.
    bool Serialize(FILE* pFile, bool bLoad) override;
    // Makes this fresh layer a copy of a deconvolution or extent layer.
    bool DuplicateFrom(const CLayer* pLayer) override;

    void AddShrink(int& nTotal, int& nScale) const override { nTotal += m_nShrink * nScale; }
    bool RunTensor(const CNNImage& input) override { return Run(input); }

    // A deconvolution layer: nScale ≥ 2 and an odd filter size; false, with nothing changed, otherwise.
    bool CreateLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nScale, ACTIVATE_FUNC acf);
    // An extent layer of any filter size and a zero border of nExtent ≥ 0 pixels on every side.
    bool CreateExtentLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nExtent, ACTIVATE_FUNC acf);
    // Enlarges the input into m_expanded and runs the convolution on it into m_output: m_nScale·(W − m_nShrink)
    // wide for a deconvolution layer, W − m_nShrink for an extent layer.
    bool Run(const CNNImage& input);

    int m_nScale = 1;
    // Input pixels this layer loses, as the network's shrink counts them: (fs − 1 − m_nBorder) / m_nScale for a
    // deconvolution layer, fs − 1 − 2·m_nExtent for an extent layer (negative when the layer grows its input).
    int m_nShrink = 0;
    int m_nBorder = 0;  // zero columns and rows before the first input sample
    int m_nExtent = 0;  // zero columns and rows after the last input sample
    CNNImage m_expanded;
};
