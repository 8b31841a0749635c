// Double-precision relaxation passes on the weights of CLaplasianMattingOptimize.
#include "Src/Algorithm/Matting/Laplacian/DoubleLaplacian.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
constexpr uint8_t FIXED = 255;
}

CDoubleLaplacian::CDoubleLaplacian() = default;

CDoubleLaplacian::~CDoubleLaplacian() = default;

// Both buffers start as copies of the alpha; each pass computes m_rgCur from m_rgPrev and then the
// two swap. The alpha plane is written only in the final loop, so every earlier return leaves it
// as it was.
bool CDoubleLaplacian::DoAlgorithm()
{
    if (!CopyParamRecord(m_param, m_pParam))
        return false;
    if (!HasMatchingPlanes() || CallocLMatrix() == 0)
        return false;
    const bool bWeights = m_param.pRefImg != nullptr ? CreateMatrixByColor() : CreateMatrixByGray();
    if (!bWeights || !CreateData())
    {
        Free();
        return false;
    }
    for (int i = 0; i < m_param.nIterations; ++i)
    {
        BlurOneTime();
        if (!m_bSuccess || AssertAbort())
        {
            Free();
            m_rgCur = std::vector<double>();
            m_rgPrev = std::vector<double>();
            return false;
        }
        std::swap(m_rgCur, m_rgPrev);
    }
    // After the last swap the newest values are in m_rgPrev.
    CChannel16* pAlpha = m_param.pchAlpha;
    // The sweeps do not clamp and weights can be negative, so a value may lie outside 0..65535
    // here; converting such a double straight to uint16_t would be undefined.
    for (uint32_t i = 0; i < pAlpha->m_nTotalPixel; ++i)
        pAlpha->m_pBits[i] = static_cast<uint16_t>(std::clamp(m_rgPrev[i], 0.0, 65535.0));
    Free();
    // Assigning an empty vector gives the memory back, which clear() would not do.
    m_rgCur = std::vector<double>();
    m_rgPrev = std::vector<double>();
    return true;
}

bool CDoubleLaplacian::CreateData()
{
    const CChannel16* pAlpha = m_param.pchAlpha;
    try
    {
        m_rgCur.assign(pAlpha->m_pBits, pAlpha->m_pBits + pAlpha->m_nTotalPixel);
        // Sweeps skip fixed pixels, so both buffers need their alpha from the start; otherwise the
        // swap would expose unset values to the neighbours.
        m_rgPrev = m_rgCur;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void CDoubleLaplacian::BlurOneTime()
{
    m_bSuccess = RunPhase(PHASE::SWEEP);
}

void CDoubleLaplacian::SweepRows(int nFrom, int nTo)
{
    const CChannel8* pMask = m_param.pchUnknown;
    const int w = static_cast<int>(pMask->m_nWidth), h = static_cast<int>(pMask->m_nHeight);
    const int nReach = m_param.bSingleWindow ? 1 : 2;
    const double* pPrev = m_rgPrev.data();
    double* pCur = m_rgCur.data();
    for (int y = nFrom; y < nTo; ++y)
    {
        const L_MAT* pMat = m_rgpRowMat[y];
        if (pMat == nullptr)
            continue;
        const uint8_t* pRow = pMask->GetBuffer(0, y);
        for (int x = 0; x < w; ++x)
        {
            if (pRow[x] == FIXED)
                continue;
            // The weight records are packed, one for each unknown pixel of the row, so the pointer
            // may advance only after the mask test.
            const int16_t* pW = pMat->w;
            ++pMat;
            double S = 0, A = 0;
            int32_t N = 0;
            for (int dy = -nReach; dy <= nReach; ++dy)
            {
                const int ny = y + dy;
                if (ny < 0 || ny >= h)
                    continue;
                const double* pPrevRow = pPrev + static_cast<ptrdiff_t>(ny) * w;
                // Points at the dx = 0 entry of the weight row, so dx indexes it directly: dy = 0,
                // dx = -1 gives entry 11.
                const int16_t* pRowW = pW + (dy + 2) * 5 + 2;
                const int dxFrom = std::max(-nReach, -x), dxTo = std::min(nReach, w - 1 - x);
                for (int dx = dxFrom; dx <= dxTo; ++dx)
                {
                    if (dx == 0 && dy == 0)
                        continue;
                    const int32_t wt = pRowW[dx];
                    S += wt * pPrevRow[x + dx];
                    N += wt;
                    A += std::abs(wt);
                }
            }
            const size_t i = static_cast<size_t>(y) * w + x;
            // Weights of mixed sign can nearly cancel and make the quotient explode. With weights
            // 60 and -50, N is 10 and A / 10 is 11, so the pixel keeps its previous value.
            // All-zero weights fail the test too, which avoids 0 / 0.
            pCur[i] = std::abs(N) > A / 10 ? S / N : pPrev[i];
        }
    }
}
