// The convolution layer: one output channel per filter, each a sliding dot product of the filter over the input
// (a correlation over the valid region, no padding), plus the filter's bias, through its activation. The forward
// pass reads the flat weight and bias vectors that OnWeightsChanged builds from the filters. One thread at a time.
#pragma once

#include "Lib/NN/ConvNode.h"
#include "Lib/NN/Layer.h"
#include "Lib/NN/NNImage.h"
#include "Lib/NN/NNVector.h"

#include <vector>

class CConvLayer : public CLayer
{
public:
    // Most taps one filter may have (fs · fs · D).
    static constexpr int MAX_FILTER_TAPS = 8000;
    // Most filters a layer may have: the output depth of a tensor.
    static constexpr int MAX_FILTERS = 255;
    // Size of a convolution or deconvolution record's head in a network file.
    static constexpr int RECORD_HEAD_BYTES = 16;

    CConvLayer() = default;
    ~CConvLayer() override;

    // Destroys the filters, releases the output and the flat weights; the bias vector keeps its buffer.
    void Free() override;
    // Reads (bLoad) the layer's record of a network file and shapes the layer by it, or writes it. A read fails on
    // a short file, a step other than 1, a filter count outside 1 … 255, an input depth of 0 or a shape CreateLayer
    // refuses; the layer is then empty.
    bool Serialize(FILE* pFile, bool bLoad) override;
    // Makes this fresh layer a copy of a convolution layer (filters, biases, slopes, flat vectors).
    bool DuplicateFrom(const CLayer* pLayer) override;
    // Rebuilds m_vecWeight and m_vecBias from the filters; false when memory runs out (the layer then must not run).
    virtual bool OnWeightsChanged();

    int OutputDepth() const override { return m_nFilterNumber; }
    void AddShrink(int& nTotal, int& nScale) const override { nTotal += (m_nFilterSize - 1) * nScale; }
    int GetInputNumber() const override;
    bool RunTensor(const CNNImage& input) override { return Run(input); }
    const CNNImage* GetOutputImage() const override { return &m_output; }
    CNNVector* GetFlattenVector() override { return &m_vecFlatten; }

    // Appends nFilterCount filters of nFilterSize × nFilterSize × nInputDepth taps with small starting weights,
    // balanced to zero mean each. False, with nothing changed, when fs · fs · D exceeds 8000 or the count is
    // negative; a filter that cannot be built frees the whole layer and gives false.
    bool CreateLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nStep, ACTIVATE_FUNC acf);
    // The forward pass into m_output: (W − fs + 1) × (H − fs + 1) × filters. False, m_output untouched, for an
    // input of another depth, an input smaller than the filter, or a layer without flat weights.
    bool Run(const CNNImage& input);
    // output(j, i, k) = Σ weights[k·K + (ky·fs + kx)·D + d] · input(j·s + xOffset + kx, i·s + yOffset + ky, d) over
    // the whole of output, without bias or activation (K = fs·fs·D, D the input depth, nFilterSize 0 = this layer's).
    // False when the output has no buffer, the windows would reach outside the input, or memory runs out.
    bool _CoreConv(const CNNImage& input, CNNImage& output, const float* pWeights, int xOffset, int yOffset, int nStep,
                   int nFilterSize) const;

    std::vector<CConvNode*> m_rgpNode;
    int m_nFilterSize = 0;
    int m_nInputDepth = 0;
    int m_nFilterNumber = 0;
    CNNVector m_vecWeight;
    CNNVector m_vecBias;
    CNNImage m_output;
    CNNVector m_vecFlatten;  // m_output flattened, when a fully connected layer follows

protected:
    // Filter data of a record: each filter's fs·fs·D weights, its bias and its slope, in filter order.
    bool ReadFilters(FILE* pFile);
    bool WriteFilters(FILE* pFile) const;
    // Weights, biases and slopes of a source of the same shape, then OnWeightsChanged.
    bool CopyFiltersFrom(const CConvLayer& source);
    // The input depth of a record being loaded: the network's output depth before this layer, else nHeadDepth.
    int LoadedInputDepth(int nHeadDepth) const;
    // The activation a record stores for every filter: the first filter's.
    ACTIVATE_FUNC FirstActivation() const;
    // Dot-product lanes of the owning network, or this processor's when the layer has no network.
    int LaneCount() const;
};
