// Convolution layer: shaping, the banded forward pass, network-file records and copying.
#include "Lib/NN/ConvLayer.h"

#include "Lib/NN/DotProduct.h"
#include "Lib/NN/NNAlloc.h"
#include "Lib/NN/NNFileIo.h"
#include "Lib/NN/NNWeights.h"
#include "Lib/NN/NeuralNetwork.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Output rows whose input rows one pass over the columns reads (a multiple of DOT_BATCH).
constexpr int ROW_BLOCK = 64;
} // namespace

CConvLayer::~CConvLayer()
{
    Free();
}

// The layer owns its filters through raw pointers, so they are deleted here before the list is
// cleared. The shape fields keep their old values. A layer that had filters is then refused by
// Run, since its node count of 0 no longer equals m_nFilterNumber.
void CConvLayer::Free()
{
    for (CConvNode* pNode : m_rgpNode)
    {
        pNode->Free();
        delete pNode;
    }
    m_rgpNode.clear();
    m_output.Free();
    m_vecWeight.Create(0, 0);
}

int CConvLayer::GetInputNumber() const
{
    if (m_rgpNode.empty())
        return 0;
    // Counts weights without biases, taking the first filter's size for all: 8 filters of 3 × 3 ×
    // 3 taps give 27 · 8 = 216.
    return static_cast<int>(m_rgpNode.front()->m_rgWeight.size()) * static_cast<int>(m_rgpNode.size());
}

int CConvLayer::LaneCount() const
{
    return m_pNetwork ? m_pNetwork->m_nLanes : CpuDotProductLanes();
}

ACTIVATE_FUNC CConvLayer::FirstActivation() const
{
    return m_rgpNode.empty() ? RELU_LEAK : m_rgpNode.front()->m_acf;
}

// Builds the filters one by one and records the shape only when all exist. The flat vectors that
// Run reads are not touched here, so OnWeightsChanged must follow before the layer can run.
bool CConvLayer::CreateLayer(int nFilterCount, int nFilterSize, int nInputDepth, int nStep, ACTIVATE_FUNC acf)
{
    // The product is taken in 64 bits so that a large size cannot wrap in int and slip under the
    // limit. At depth 3 a filter size of 51 passes with 7803 taps, while 52 is refused with 8112.
    if (nFilterCount < 0 || nFilterSize < 1 || nInputDepth < 1 ||
        static_cast<int64_t>(nFilterSize) * nFilterSize * nInputDepth > MAX_FILTER_TAPS)
        return false;
    for (int k = 0; k < nFilterCount; ++k)
    {
        CConvNode* pNode = new (std::nothrow) CConvNode;
        if (!pNode || !pNode->CreateRectFilter(nFilterSize, nInputDepth, nStep, acf))
        {
            // The node is not in m_rgpNode yet, so Free would not reach it. Deleting null does
            // nothing, which lets a failed allocation share this path.
            delete pNode;
            Free();
            return false;
        }
        pNode->m_pLayer = this;
        try
        {
            m_rgpNode.push_back(pNode);
        }
        catch (const std::bad_alloc&)
        {
            delete pNode;
            Free();
            return false;
        }
    }
    m_nFilterSize = nFilterSize;
    m_nInputDepth = nInputDepth;
    // This is the count of this call, while the filters are appended. Run demands that both agree,
    // so the layer should be empty beforehand, as Serialize ensures with Free.
    m_nFilterNumber = nFilterCount;
    // Every filter starts with zero mean.
    for (CConvNode* pNode : m_rgpNode)
        NNBalanceToZeroMean(pNode->m_rgWeight);
    return true;
}

// Packs the filters end to end in node order, filter k starting at k · nTaps: with 27 taps, filter
// 2 starts at float 54. Call it after any change to a filter's weights or bias, because Run takes
// both from the flat copies. Activation and slope are read from the nodes directly and need no
// rebuild.
bool CConvLayer::OnWeightsChanged()
{
    const int nTaps = m_nFilterSize * m_nFilterSize * m_nInputDepth;
    const int nFilters = static_cast<int>(m_rgpNode.size());
    // Sized to the filters every time, so a reshaped layer never runs with a vector of the old shape.
    if (!m_vecWeight.Create(nTaps * nFilters, 1) || !m_vecBias.Create(nFilters, 1))
    {
        // Emptying the weights is what marks the layer as not runnable: the size check in Run then
        // fails for any layer with filters.
        m_vecWeight.Create(0, 0);
        return false;
    }
    for (int k = 0; k < nFilters; ++k)
    {
        const CConvNode* pNode = m_rgpNode[k];
        if (static_cast<int>(pNode->m_rgWeight.size()) < nTaps)
        {
            m_vecWeight.Create(0, 0);
            return false;
        }
        m_vecBias.m_pData[k] = pNode->m_fBias;
        if (nTaps > 0)
            std::memcpy(m_vecWeight.m_pData + static_cast<int64_t>(k) * nTaps, pNode->m_rgWeight.data(),
                        static_cast<size_t>(nTaps) * sizeof(float));
    }
    return true;
}

// Convolves into m_output first, then adds bias and applies the activation in place, one channel
// at a time.
bool CConvLayer::Run(const CNNImage& input)
{
    const int nFilters = static_cast<int>(m_rgpNode.size());
    // Comparing the flat vectors with the current shape catches a layer whose filters were created
    // or freed without a successful OnWeightsChanged.
    if (!input.m_pData || input.m_nDepth != m_nInputDepth || nFilters != m_nFilterNumber ||
        m_vecWeight.m_nTotal != m_nFilterSize * m_nFilterSize * m_nInputDepth * nFilters ||
        m_vecBias.m_nTotal != nFilters)
        return false;
    // Only positions where the whole filter fits give a pixel, so a 100 × 80 input with filter
    // size 5 gives 96 × 76.
    if (!m_output.Create(input.m_nWidth - m_nFilterSize + 1, input.m_nHeight - m_nFilterSize + 1, nFilters))
        return false;
    std::memset(m_output.m_pData, 0, static_cast<size_t>(m_output.m_nBytes));
    if (nFilters > 0 && !_CoreConv(input, m_output, m_vecWeight.m_pData, 0, 0, 1, 0))
        return false;
    const int64_t nPixels = m_output.m_nTotalPixel;
    for (int k = 0; k < nFilters; ++k)
    {
        const CConvNode* pNode = m_rgpNode[k];
        const float fBias = m_vecBias.m_pData[k];
        // Channels lie interleaved, so channel k is found every nFilters floats: with 3 filters,
        // channel 1 is at 1, 4, 7 and so on. The walk ignores m_nLineFloats and therefore relies
        // on rows that follow each other without padding.
        float* p = m_output.m_pData + k;
        for (int64_t n = 0; n < nPixels; ++n, p += nFilters)
            *p = CNNode::Activate(pNode->m_acf, pNode->m_fLeakRate, fBias + *p);
    }
    return true;
}

// Works column by column: the input strip under one output column is copied into a band, and every
// filter then slides down that band. The caller supplies the weights, K floats per output channel,
// so they need not be the layer's own.
bool CConvLayer::_CoreConv(const CNNImage& input, CNNImage& output, const float* pWeights, int xOffset, int yOffset,
                           int nStep, int nFilterSize) const
{
    const int fs = nFilterSize == 0 ? m_nFilterSize : nFilterSize;
    const int D = input.m_nDepth;
    const int K = fs * fs * D;
    const int Wo = output.m_nWidth;
    const int Ho = output.m_nHeight;
    const int Do = output.m_nDepth;
    // An output of depth 0 that has a buffer holds nothing to compute and counts as success; the
    // other cases caught here fail.
    if (!output.m_pData || !input.m_pData || fs < 1 || nStep < 1 || xOffset < 0 || yOffset < 0 || Do < 1)
        return Do == 0 && output.m_pData;
    // Every window must lie inside the input.
    if (static_cast<int64_t>(Wo - 1) * nStep + xOffset + fs > input.m_nWidth ||
        static_cast<int64_t>(Ho - 1) * nStep + yOffset + fs > input.m_nHeight)
        return false;

    const int nLanes = LaneCount();
    // With fs 3 and D 4 a band row has 12 floats and a window 36. The window for input row y
    // starts at 12 · y, so at step 1 neighbouring windows share 24 floats without being copied
    // again.
    const int nRowFloats = fs * D;  // one band row: fs input pixels of D channels
    // The band holds input columns j·s + xOffset … + fs − 1 of every input row, so fs consecutive band rows are one
    // contiguous window of K floats in the weights' tap order.
    std::unique_ptr<float[]> pBand(NNAllocFloats(static_cast<int64_t>(input.m_nHeight) * nRowFloats));
    // DOT_BATCH windows side by side (element t of window s at t·DOT_BATCH + s), so one weight row runs over
    // several output rows at once in the vector unit, with exactly DotProduct's sums.
    std::unique_ptr<float[]> pBatch(NNAllocFloats(static_cast<int64_t>(K) * DOT_BATCH));
    if (!pBand || !pBatch)
        return false;
    float rgResult[DOT_BATCH];
    const size_t nRowBytes = static_cast<size_t>(nRowFloats) * sizeof(float);
    // Output rows are taken a block at a time, so the input rows a block reads stay in cache while every column's
    // band is cut from them; the windows and sums are the same as for one band over all rows.
    for (int i0 = 0; i0 < Ho; i0 += ROW_BLOCK)
    {
        const int i1 = std::min(Ho, i0 + ROW_BLOCK);
        const int yFirst = yOffset + i0 * nStep;
        // One past the last input row the block needs. At step 1, offset 0 and filter size 5,
        // output rows 64 to 127 read input rows 64 to 131. The next block cuts rows 128 to 131
        // again, as the band is overwritten for each column.
        const int yEnd = yOffset + (i1 - 1) * nStep + fs;
        for (int j = 0; j < Wo; ++j)
        {
            const int64_t nInputOffset = static_cast<int64_t>(j * nStep + xOffset) * D;
            // Band rows are indexed by the absolute input row, which is why the band is allocated
            // for the full input height although a block fills only part of it.
            for (int y = yFirst; y < yEnd; ++y)
                std::memcpy(pBand.get() + static_cast<int64_t>(y) * nRowFloats,
                            input.m_pData + static_cast<int64_t>(y) * input.m_nLineFloats + nInputOffset, nRowBytes);
            float* pOutColumn = output.m_pData + static_cast<int64_t>(j) * Do;
            int i = i0;
            // Takes full batches only. As ROW_BLOCK is a multiple of DOT_BATCH, rows are left over
            // for the single-row loop only in the last block.
            for (; i + DOT_BATCH <= i1; i += DOT_BATCH)
            {
                for (int s = 0; s < DOT_BATCH; ++s)
                {
                    const float* pWindow = pBand.get() + static_cast<int64_t>(yOffset + (i + s) * nStep) * nRowFloats;
                    for (int t = 0; t < K; ++t)
                        pBatch[static_cast<int64_t>(t) * DOT_BATCH + s] = pWindow[t];
                }
                // The interleaved batch is built once and serves all filters, so the cost of
                // rearranging is shared among them.
                for (int k = 0; k < Do; ++k)
                {
                    DotProductBatch(pWeights + static_cast<int64_t>(k) * K, pBatch.get(), K, nLanes, rgResult);
                    for (int s = 0; s < DOT_BATCH; ++s)
                        pOutColumn[static_cast<int64_t>(i + s) * output.m_nLineFloats + k] = rgResult[s];
                }
            }
            for (; i < i1; ++i)
            {
                const float* pWindow = pBand.get() + static_cast<int64_t>(yOffset + i * nStep) * nRowFloats;
                float* pOut = pOutColumn + static_cast<int64_t>(i) * output.m_nLineFloats;
                for (int k = 0; k < Do; ++k)
                    pOut[k] = DotProduct(pWindow, pWeights + static_cast<int64_t>(k) * K, K, nLanes);
            }
        }
    }
    return true;
}

int CConvLayer::LoadedInputDepth(int nHeadDepth) const
{
    // A depth of 0 means the network gives none, and the record's own is used. Otherwise the
    // network's wins: 16 channels before this layer override a 3 in the record.
    const int nPrevious = m_pNetwork ? m_pNetwork->GetOutputDepth(this) : 0;
    return nPrevious != 0 ? nPrevious : nHeadDepth;
}

// The filters must already be shaped, since their size decides how many floats are read. The order
// of weights, bias and slope must match WriteFilters. A failure can leave earlier filters already
// overwritten, so Serialize frees the layer then.
bool CConvLayer::ReadFilters(FILE* pFile)
{
    const size_t nTaps = static_cast<size_t>(m_nFilterSize) * m_nFilterSize * m_nInputDepth;
    for (CConvNode* pNode : m_rgpNode)
    {
        if (pNode->m_rgWeight.size() != nTaps || !NNReadFloats(pFile, pNode->m_rgWeight.data(), nTaps) ||
            !NNReadFloats(pFile, &pNode->m_fBias, 1) || !NNReadFloats(pFile, &pNode->m_fLeakRate, 1))
            return false;
    }
    return true;
}

bool CConvLayer::WriteFilters(FILE* pFile) const
{
    for (const CConvNode* pNode : m_rgpNode)
        if (!NNWriteFloats(pFile, pNode->m_rgWeight.data(), pNode->m_rgWeight.size()) ||
            !NNWriteFloats(pFile, &pNode->m_fBias, 1) || !NNWriteFloats(pFile, &pNode->m_fLeakRate, 1))
            return false;
    return true;
}

// Sizes are compared filter by filter, so a mismatch later in the list leaves the earlier ones
// already copied. The activation is not copied; DuplicateFrom hands it to CreateLayer.
bool CConvLayer::CopyFiltersFrom(const CConvLayer& source)
{
    if (source.m_rgpNode.size() != m_rgpNode.size())
        return false;
    for (size_t k = 0; k < m_rgpNode.size(); ++k)
    {
        if (source.m_rgpNode[k]->m_rgWeight.size() != m_rgpNode[k]->m_rgWeight.size())
            return false;
        m_rgpNode[k]->m_rgWeight = source.m_rgpNode[k]->m_rgWeight;
        m_rgpNode[k]->m_fBias = source.m_rgpNode[k]->m_fBias;
        m_rgpNode[k]->m_fLeakRate = source.m_rgpNode[k]->m_fLeakRate;
    }
    return OnWeightsChanged();
}

bool CConvLayer::Serialize(FILE* pFile, bool bLoad)
{
    if (!bLoad)
    {
        // Counts the weights only, without biases and slopes: 16 filters of 3 × 3 × 3 taps give 4
        // · 27 · 16 = 1728.
        const uint32_t nBytes = static_cast<uint32_t>(4u * m_nFilterSize * m_nFilterSize * m_nInputDepth *
                                                      static_cast<uint32_t>(m_rgpNode.size()));
        // The head takes 1 + 1 + 2 + 2 + 2 + 4 + 4 = 16 bytes, which is RECORD_HEAD_BYTES. The
        // reads below must keep the same order and widths.
        return NNWriteU8(pFile, 1) && NNWriteU8(pFile, static_cast<uint8_t>(m_nFilterSize)) &&
               NNWriteU16(pFile, static_cast<uint16_t>(m_nInputDepth)) &&
               NNWriteU16(pFile, static_cast<uint16_t>(m_rgpNode.size())) && NNWriteU16(pFile, 0) &&
               NNWriteU32(pFile, static_cast<uint32_t>(FirstActivation())) && NNWriteU32(pFile, nBytes) &&
               WriteFilters(pFile);
    }
    // Needed before CreateLayer, which appends to whatever filters are there.
    Free();
    uint8_t uStep = 0, uFilterSize = 0;
    uint16_t uDepth = 0, uFilters = 0, uUnused = 0;
    uint32_t uActivation = 0, uSize = 0;
    if (!NNReadU8(pFile, uStep) || !NNReadU8(pFile, uFilterSize) || !NNReadU16(pFile, uDepth) ||
        !NNReadU16(pFile, uFilters) || !NNReadU16(pFile, uUnused) || !NNReadU32(pFile, uActivation) ||
        !NNReadU32(pFile, uSize))
        return false;
    const int nDepth = LoadedInputDepth(uDepth);
    // Only a step of 1 fills the flat weights; more than 255 filters cannot form an output tensor.
    if (uStep != 1 || uFilters < 1 || uFilters > MAX_FILTERS || nDepth < 1 ||
        !CreateLayer(uFilters, uFilterSize, nDepth, uStep, static_cast<ACTIVATE_FUNC>(uActivation)))
        return false;
    // The flat vectors are built last, from the weights just read, which have replaced the random
    // starting ones.
    if (!ReadFilters(pFile) || !OnWeightsChanged())
    {
        Free();
        return false;
    }
    return true;
}

bool CConvLayer::DuplicateFrom(const CLayer* pLayer)
{
    // The type tag is what makes the static_cast below valid.
    if (!pLayer || pLayer->m_type != NN_LAYER_CONV)
        return false;
    const CConvLayer& source = *static_cast<const CConvLayer*>(pLayer);
    // Passes step 1, the only one CreateRectFilter accepts.
    if (!CreateLayer(static_cast<int>(source.m_rgpNode.size()), source.m_nFilterSize, source.m_nInputDepth, 1,
                     source.FirstActivation()))
        return false;
    return CopyFiltersFrom(source);
}
