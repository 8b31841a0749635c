// Upsampling layer: unpooling through the linked pooling layer's positions, or repetition.
#include "Lib/NN/UpsamplingLayer.h"

#include "Lib/NN/NeuralNetwork.h"
#include "Lib/NN/PoolLayer.h"

#include <cstring>

bool CUpsamplingLayer::AutoLink(CNeuralNetwork* pNetwork)
{
    if (!pNetwork)
        return true;
    for (auto it = pNetwork->m_rgpLayers.rbegin(); it != pNetwork->m_rgpLayers.rend(); ++it)
    {
        if ((*it)->m_type != NN_LAYER_POOL)
            continue;
        CPoolLayer* pPool = static_cast<CPoolLayer*>(*it);
        if (pPool->m_pLinkLayer)
            continue;
        pPool->m_pLinkLayer = this;
        m_pLinkLayer = pPool;
        break;
    }
    return true;
}

bool CUpsamplingLayer::Forward(const CNNImage& input)
{
    const CPoolLayer* pPool = m_pLinkLayer;
    // The unpooling puts each value into a 2 × 2 block: only a halving pool can be reversed.
    if (!input.m_pData || !pPool || pPool->m_nRatio != 2)
        return false;
    const int W = input.m_nWidth;
    const int H = input.m_nHeight;
    const int D = input.m_nDepth;
    const CNNPosMap& position = pPool->m_position;
    // The pooling output may be larger than this input by what the layers between removed, equally on both sides.
    const int h = (position.m_nWidth - W) / 2;
    if (pPool->m_nPoolType == CPoolLayer::POOL_MAX &&
        (!position.m_pData || h < 0 || h + W > position.m_nWidth || h + H > position.m_nHeight ||
         position.m_nDepth != D))
        return false;
    if (static_cast<int64_t>(W) * 2 > INT32_MAX || static_cast<int64_t>(H) * 2 > INT32_MAX ||
        !m_output.Create(2 * W, 2 * H, D))
        return false;
    if (pPool->m_nPoolType == CPoolLayer::POOL_AVERAGE)
    {
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j)
            {
                const float* pIn = input.GetBuffer(j, i);
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        std::memcpy(m_output.GetBuffer(2 * j + dx, 2 * i + dy), pIn,
                                    static_cast<size_t>(D) * sizeof(float));
            }
        return true;
    }
    std::memset(m_output.m_pData, 0, static_cast<size_t>(m_output.m_nBytes));
    if (pPool->m_nPoolType != CPoolLayer::POOL_MAX)
        return true;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j)
        {
            const float* pIn = input.GetBuffer(j, i);
            const uint8_t* pPos = position.GetBuffer(h + j, h + i);
            for (int c = 0; c < D; ++c)
            {
                // Positions of a halving pool are 0 … 3; the mask keeps a hostile map inside the block.
                const int l = pPos[c] & 3;
                m_output.GetBuffer(2 * j + l % 2, 2 * i + l / 2)[c] = pIn[c];
            }
        }
    return true;
}
