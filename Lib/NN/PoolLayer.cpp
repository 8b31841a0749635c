// Pooling layer: maximum with positions, or average, over 2 × 2 or 3 × 3 windows.
#include "Lib/NN/PoolLayer.h"

#include "Lib/NN/NNFileIo.h"

#include <cstring>

namespace
{
// The mode shares one byte with the ratio: maximum pooling at ratio 3 is stored as 1 | (3 << 4) =
// 0x31.
constexpr uint8_t LOW_NIBBLE = 0x0F;
constexpr int DEFAULT_RATIO = 2;

bool IsSupportedRatio(int nRatio)
{
    return nRatio == 2 || nRatio == 3;
}
} // namespace

bool CPoolLayer::Serialize(FILE* pFile, bool bLoad)
{
    if (!bLoad)
        return NNWriteU8(pFile, static_cast<uint8_t>((m_nPoolType & LOW_NIBBLE) | (m_nRatio << 4)));
    uint8_t uByte = 0;
    if (!NNReadU8(pFile, uByte))
        return false;
    // A byte of 0x01 loads as maximum pooling with ratio 2 and is written back as 0x21, so a load
    // and save can change the byte.
    const int nRatio = (uByte >> 4) == 0 ? DEFAULT_RATIO : (uByte >> 4);
    // Checked before either member is assigned, so a refused record leaves the layer as it was.
    // The mode is not checked here; Forward deals with unknown ones.
    if (!IsSupportedRatio(nRatio))
        return false;
    m_nPoolType = uByte & LOW_NIBBLE;
    m_nRatio = static_cast<uint8_t>(nRatio);
    return true;
}

bool CPoolLayer::DuplicateFrom(const CLayer* pLayer)
{
    // The type tag is what makes the static_cast below valid.
    if (!pLayer || pLayer->m_type != NN_LAYER_POOL)
        return false;
    m_nPoolType = static_cast<const CPoolLayer*>(pLayer)->m_nPoolType;
    return true;
}

bool CPoolLayer::Forward(const CNNImage& input)
{
    const int r = m_nRatio;
    if (!input.m_pData || !IsSupportedRatio(r))
        return false;
    // Integer division drops a partial window: a width of 7 at ratio 3 gives 2 columns, read from
    // input columns 0 to 5.
    const int W2 = input.m_nWidth / r;
    const int H2 = input.m_nHeight / r;
    const int D = input.m_nDepth;
    if (!m_output.Create(W2, H2, D) || !m_position.Create(W2, H2, D))
        return false;
    if (m_nPoolType != POOL_MAX && m_nPoolType != POOL_AVERAGE)
    {
        // A mode no valid file holds: a defined output of zeros rather than an unwritten buffer.
        std::memset(m_output.m_pData, 0, static_cast<size_t>(m_output.m_nBytes));
        std::memset(m_position.m_pData, 0, static_cast<size_t>(m_position.m_nBytes));
        return true;
    }
    for (int i = 0; i < H2; ++i)
        for (int j = 0; j < W2; ++j)
        {
            float* pOut = m_output.GetBuffer(j, i);
            uint8_t* pPos = m_position.GetBuffer(j, i);
            for (int c = 0; c < D; ++c)
            {
                if (m_nPoolType == POOL_AVERAGE)
                {
                    float fSum = 0.0f;
                    for (int dy = 0; dy < r; ++dy)
                        for (int dx = 0; dx < r; ++dx)
                            fSum += input.GetBuffer(r * j + dx, r * i + dy)[c];
                    // The ratio check above leaves only 2 and 3, so the other divisor is 9; a
                    // further ratio would need its own.
                    pOut[c] = r == 2 ? fSum * 0.25f : fSum / 9.0f;
                    continue;
                }
                // Later candidates replace the kept one only when strictly greater: ties keep the earliest.
                float fMax = input.GetBuffer(r * j, r * i)[c];
                // Index 0 is the top-left value that seeds fMax. A NaN there stays the maximum,
                // since no comparison with it is true; a NaN elsewhere is passed over.
                int nIndex = 0;
                for (int dy = 0; dy < r; ++dy)
                    for (int dx = 0; dx < r; ++dx)
                    {
                        const float f = input.GetBuffer(r * j + dx, r * i + dy)[c];
                        if (f > fMax)
                        {
                            fMax = f;
                            // Row by row within the window: at ratio 2, dx = 1 and dy = 1 give 3,
                            // which CUpsamplingLayer::Forward splits back into column 3 % 2 and
                            // row 3 / 2.
                            nIndex = dy * r + dx;
                        }
                    }
                pOut[c] = fMax;
                pPos[c] = static_cast<uint8_t>(nIndex);
            }
        }
    return true;
}
