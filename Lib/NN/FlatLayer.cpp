// Fully connected layer: batch forward pass, sensitivities and the momentum weight update of its training.
#include "Lib/NN/FlatLayer.h"

#include "Lib/NN/DotProduct.h"
#include "Lib/NN/NNAlloc.h"
#include "Lib/NN/NNWeights.h"
#include "Lib/NN/NeuralNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Weight kinds of InitWeights.
constexpr int WEIGHTS_UNIFORM = 0;
constexpr int WEIGHTS_NORMAL = 1;
constexpr int WEIGHTS_UNIFORM_FAN = 2;
// u1 and u2 of the weight draw take the values 0.001 … 1, so ln(u1) stays finite.
constexpr int DRAW_STEPS = 1000;
constexpr double TWO_PI = 6.2831852;

// Copies DOT_BATCH rows' first nCount floats into pBand so that element k of row s lands at k · DOT_BATCH + s.
void TransposeRows(const CNNVector& input, int nFirstRow, int nCount, float* pBand)
{
    for (int s = 0; s < DOT_BATCH; ++s)
    {
        const float* pRow = input.GetData(nFirstRow + s);
        for (int k = 0; k < nCount; ++k)
            pBand[k * DOT_BATCH + s] = pRow[k];
    }
}
} // namespace

CFlatLayer::CFlatLayer()
{
    m_type = NN_LAYER_FLAT;
}

CFlatLayer::~CFlatLayer()
{
    CFlatLayer::Free();
}

void CFlatLayer::Free()
{
    for (CConnectNode* pNode : m_rgpNode)
    {
        pNode->Free();
        delete pNode;
    }
    m_rgpNode.clear();
}

bool CFlatLayer::DuplicateFrom(const CLayer* pLayer)
{
    if (!pLayer || pLayer == this || pLayer->m_type != NN_LAYER_FLAT)
        return false;
    const CFlatLayer& source = *static_cast<const CFlatLayer*>(pLayer);
    // The nodes are copied apart first and the momentum matrix is sized before anything is replaced, so running
    // out of memory leaves the layer as it was. Copying the nodes whole, rather than shaping the layer with
    // CreateLayer, keeps the C library's generator untouched.
    std::vector<CConnectNode*> rgpNode;
    try
    {
        rgpNode.reserve(source.m_rgpNode.size());
        for (const CConnectNode* pSourceNode : source.m_rgpNode)
        {
            rgpNode.push_back(new CConnectNode(*pSourceNode));
            rgpNode.back()->m_pNetwork = m_pNetwork;
            rgpNode.back()->m_pLayer = this;
        }
    }
    catch (const std::bad_alloc&)
    {
        for (CConnectNode* pNode : rgpNode)
            delete pNode;
        return false;
    }
    const CNNVector& sourceDelta = source.m_vecLastDelta;
    const bool bDelta = sourceDelta.m_pData != nullptr;
    if (!m_vecLastDelta.Create(bDelta ? sourceDelta.m_nWidth : 0, bDelta ? sourceDelta.m_nHeight : 0))
    {
        for (CConnectNode* pNode : rgpNode)
            delete pNode;
        return false;
    }
    if (bDelta && m_vecLastDelta.m_nTotal > 0)
        std::memcpy(m_vecLastDelta.m_pData, sourceDelta.m_pData,
                    static_cast<size_t>(m_vecLastDelta.m_nTotal) * sizeof(float));
    Free();
    m_rgpNode.swap(rgpNode);
    m_nInputSize = source.m_nInputSize;
    m_nOutputSize = source.m_nOutputSize;
    m_fOldDeltaRate = source.m_fOldDeltaRate;
    m_fLearningSpeed = source.m_fLearningSpeed;
    m_fSignalEnergy = source.m_fSignalEnergy;
    m_fErrorEnergy = source.m_fErrorEnergy;
    // The last run's buffers belong to the source's run: dropping them makes a training step of the copy wait
    // for a Forward of its own instead of reading an input the copy never saw.
    m_vecOutput.Create(0, 0);
    m_vecSensmap.Create(0, 0);
    m_pLastInputVec = nullptr;
    return true;
}

bool CFlatLayer::CreateLayer(int nNodes, int nInputSize, const CFlatLayer* pPrevious, ACTIVATE_FUNC acf)
{
    if (nNodes <= 0 || nInputSize < 0 || (nInputSize == 0 && !pPrevious))
        return false;
    const int nInputs = nInputSize ? nInputSize : pPrevious->m_nOutputSize;
    // The new nodes are made apart first, so running out of memory leaves the layer as it was.
    std::vector<CConnectNode*> rgpNode;
    try
    {
        rgpNode.reserve(static_cast<size_t>(nNodes));
        for (int j = 0; j < nNodes; ++j)
        {
            rgpNode.push_back(new CConnectNode);
            CConnectNode* pNode = rgpNode.back();
            pNode->m_pNetwork = m_pNetwork;
            pNode->m_pLayer = this;
            pNode->m_acf = acf;
            pNode->InitWeights(nInputs);
        }
    }
    catch (const std::bad_alloc&)
    {
        for (CConnectNode* pNode : rgpNode)
            delete pNode;
        return false;
    }
    Free();
    m_rgpNode.swap(rgpNode);
    m_nInputSize = nInputs;
    m_nOutputSize = nNodes;
    return true;
}

bool CFlatLayer::InitWeights(float x, int nKind)
{
    const int nFanNext = m_pNextLayer ? m_pNextLayer->GetInputNumber() : 0;
    const int nFan = m_nInputSize + nFanNext;
    const float b = nFan > 0 ? static_cast<float>(std::sqrt(6.0 / nFan) * 2.0 * x) : 0.0f;
    for (CConnectNode* pNode : m_rgpNode)
    {
        for (float& fWeight : pNode->m_rgWeight)
        {
            const float u1 = static_cast<float>((std::rand() % DRAW_STEPS + 1) / static_cast<double>(DRAW_STEPS));
            // The second number is drawn for every kind, so the generator's state after the call depends only on
            // the weight count.
            const int r2 = std::rand();
            switch (nKind)
            {
            case WEIGHTS_UNIFORM:
                fWeight = static_cast<float>(u1 * x - x * 0.5);
                break;
            case WEIGHTS_NORMAL:
            {
                // Box–Muller.
                const float u2 = static_cast<float>((r2 % DRAW_STEPS + 1) / static_cast<double>(DRAW_STEPS));
                const float fCos = std::cos(static_cast<float>(u2 * TWO_PI));
                fWeight = fCos * std::sqrt(std::log(u1) * -2.0f) * x;
                break;
            }
            case WEIGHTS_UNIFORM_FAN:
                fWeight = static_cast<float>(u1 * b - b * 0.5);
                break;
            default:
                fWeight = u1;
                break;
            }
        }
    }
    BalanceWeightsAverageMean();
    return true;
}

void CFlatLayer::BalanceWeightsAverageMean()
{
    for (CConnectNode* pNode : m_rgpNode)
        NNBalanceToZeroMean(pNode->m_rgWeight);
}

bool CFlatLayer::Forward(const CNNVector& input)
{
    int nMaxInputs = 0;
    for (const CConnectNode* pNode : m_rgpNode)
        nMaxInputs = std::max(nMaxInputs, pNode->m_nInputCount);
    const int nRows = input.m_nHeight;
    if (nMaxInputs > input.m_nWidth || (nRows > 0 && nMaxInputs > 0 && !input.m_pData))
        return false;
    const int nNodes = static_cast<int>(m_rgpNode.size());
    if (!m_vecOutput.Create(nNodes, nRows))
        return false;
    m_pLastInputVec = &input;
    if (nNodes == 0 || nRows == 0)
        return true;

    // Blocks of DOT_BATCH samples run through the batched dot product, which gives every sample the very sum the
    // node's own Forward gives it; the rows left over go through the nodes one by one.
    const int nBatchRows = nRows - nRows % DOT_BATCH;
    if (nBatchRows > 0)
    {
        float* pBand = NNAllocFloats(static_cast<int64_t>(std::max(nMaxInputs, 1)) * DOT_BATCH);
        if (!pBand)
            return false;
        float rgSum[DOT_BATCH];
        // The nodes of a layer share their network, and so its lane count.
        const int nLanes = m_rgpNode[0]->LaneCount();
        for (int i0 = 0; i0 < nBatchRows; i0 += DOT_BATCH)
        {
            TransposeRows(input, i0, nMaxInputs, pBand);
            for (int j = 0; j < nNodes; ++j)
            {
                const CConnectNode& node = *m_rgpNode[j];
                DotProductBatch(node.m_rgWeight.data(), pBand, node.m_nInputCount, nLanes, rgSum);
                for (int s = 0; s < DOT_BATCH; ++s)
                    rgSum[s] = node.m_fBias + rgSum[s];
                CNNode::ActivateAll(node.m_acf, node.m_fLeakRate, rgSum, DOT_BATCH);
                for (int s = 0; s < DOT_BATCH; ++s)
                    m_vecOutput.m_pData[static_cast<int64_t>(i0 + s) * nNodes + j] = rgSum[s];
            }
        }
        delete[] pBand;
    }
    for (int i = nBatchRows; i < nRows; ++i)
    {
        const float* pRow = input.GetData(i);
        float* pOut = m_vecOutput.GetData(i);
        for (int j = 0; j < nNodes; ++j)
            pOut[j] = m_rgpNode[j]->Forward(pRow);
    }
    // Each node's sum and output are those of the last sample, as if it had run every row itself.
    if (nBatchRows == nRows)
        for (CConnectNode* pNode : m_rgpNode)
            pNode->Forward(input.GetData(nRows - 1));
    return true;
}

bool CFlatLayer::UpdateSensmap(const CNNVector* pTarget, const CFlatLayer* pNext)
{
    if (!m_vecOutput.m_pData || (!pTarget && !pNext))
        return false;
    const int nRows = m_vecOutput.m_nHeight;
    const int nNodes = m_vecOutput.m_nWidth;
    if (nNodes != static_cast<int>(m_rgpNode.size()))
        return false;
    if (pNext)
    {
        // Every node of the next layer must hold one weight for each of our outputs.
        for (const CConnectNode* pNextNode : pNext->m_rgpNode)
            if (pNextNode->m_nInputCount != nNodes)
                return false;
        const CNNVector& nextSens = pNext->m_vecSensmap;
        const bool bNextSens = nextSens.m_pData && nextSens.m_nHeight == nRows
                               && nextSens.m_nWidth == static_cast<int>(pNext->m_rgpNode.size());
        if (!m_vecSensmap.Create(nNodes, nRows))
            return false;
        const int nNext = static_cast<int>(pNext->m_rgpNode.size());
        for (int i = 0; i < nRows; ++i)
        {
            const float* pOut = m_vecOutput.GetData(i);
            float* pSens = m_vecSensmap.GetData(i);
            const float* pNextSens = bNextSens ? nextSens.GetData(i) : nullptr;
            for (int j = 0; j < nNodes; ++j)
            {
                float a = 0.0f;
                if (pNextSens)
                    for (int k = 0; k < nNext; ++k)
                        a += pNext->m_rgpNode[k]->m_rgWeight[j] * pNextSens[k];
                pSens[j] = m_rgpNode[j]->InvConvertValue(pOut[j], a) * a;
            }
        }
        return true;
    }
    if (pTarget->m_nWidth != nNodes || pTarget->m_nHeight != nRows || !pTarget->m_pData)
        return false;
    if (!m_vecSensmap.Create(nNodes, nRows))
        return false;
    // The energy sums decay by half each step, so the error measure follows the last few batches.
    m_fSignalEnergy = 0.5f * m_fSignalEnergy;
    m_fErrorEnergy = 0.5f * m_fErrorEnergy;
    for (int i = 0; i < nRows; ++i)
    {
        const float* pOut = m_vecOutput.GetData(i);
        const float* pT = pTarget->GetData(i);
        float* pSens = m_vecSensmap.GetData(i);
        for (int j = 0; j < nNodes; ++j)
        {
            const float t = pT[j];
            const float y = pOut[j];
            m_fSignalEnergy += t * t;
            const float d = t - y;
            m_fErrorEnergy += d * d;
            pSens[j] = m_rgpNode[j]->InvConvertValue(y, d) * d;
        }
    }
    return true;
}

bool CFlatLayer::UpdateWeights(bool bAccumulate)
{
    const int nBatch = m_vecSensmap.m_nHeight;
    const int nInputs = m_nInputSize;
    const int nNodes = static_cast<int>(m_rgpNode.size());
    if (bAccumulate || !m_pLastInputVec || m_pLastInputVec->m_nWidth != nInputs
        || m_pLastInputVec->m_nHeight != nBatch || nBatch <= 0 || !m_vecSensmap.m_pData
        || m_vecSensmap.m_nWidth != nNodes)
        return false;
    for (const CConnectNode* pNode : m_rgpNode)
        if (pNode->m_nInputCount != nInputs)
            return false;
    if (!m_vecLastDelta.m_pData || m_vecLastDelta.m_nWidth != nInputs || m_vecLastDelta.m_nHeight != nNodes)
    {
        if (!m_vecLastDelta.Create(nInputs, nNodes))
            return false;
        m_vecLastDelta.Clear();
    }
    float* pGradient = NNAllocFloats(static_cast<int64_t>(nInputs) * nNodes);
    if (!pGradient)
        return false;
    std::fill(pGradient, pGradient + static_cast<int64_t>(nInputs) * nNodes, 0.0f);
    for (int i = 0; i < nBatch; ++i)
    {
        const float* pIn = m_pLastInputVec->GetData(i);
        const float* pSens = m_vecSensmap.GetData(i);
        for (int j = 0; j < nNodes; ++j)
        {
            float* pG = pGradient + static_cast<int64_t>(j) * nInputs;
            const float fSens = pSens[j];
            for (int k = 0; k < nInputs; ++k)
                pG[k] += pIn[k] * fSens;
        }
    }
    const float fBatch = static_cast<float>(nBatch);
    for (int j = 0; j < nNodes; ++j)
    {
        CConnectNode& node = *m_rgpNode[j];
        const float* pG = pGradient + static_cast<int64_t>(j) * nInputs;
        float* pDelta = m_vecLastDelta.GetData(j);
        for (int k = 0; k < nInputs; ++k)
        {
            const double dStep = static_cast<double>(pDelta[k] * m_fOldDeltaRate)
                                 + static_cast<double>((m_fLearningSpeed * pG[k]) / fBatch);
            node.m_rgWeight[k] = static_cast<float>(node.m_rgWeight[k] + dStep);
            pDelta[k] = static_cast<float>(dStep);
        }
        // The bias steps by the mean sensitivity, without momentum.
        double dSum = 0.0;
        for (int i = 0; i < nBatch; ++i)
            dSum += m_vecSensmap.GetData(i)[j];
        node.m_fBias = static_cast<float>(node.m_fBias + (dSum / nBatch) * m_fLearningSpeed);
    }
    delete[] pGradient;
    return true;
}

void CFlatLayer::SetUseOldDelta(float fRate)
{
    m_fOldDeltaRate = std::min(fRate, MAX_OLD_DELTA_RATE);
}
