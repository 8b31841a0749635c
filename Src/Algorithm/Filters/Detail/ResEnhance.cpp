// Each strip converts its rows and the window's reach around them to YUV, builds the edge strengths of its rows from
// the shared grey plane and writes its own output rows, so strips give the one-task result. A margin of the window's
// reach at the left and top and of its far end at the right and bottom keeps its luma.
#include "Src/Algorithm/Filters/Detail/ResEnhance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/SchemeStepTable.h"

namespace
{
constexpr int RADIUS_MIN = 3;
constexpr int RADIUS_MAX = 8;
constexpr int THRESHOLD_END = 256;
// Edge strength: gradients below 17 are flat; above, they map 16..256 onto 0..255.
constexpr int EDGE_FLOOR = 16;
constexpr int EDGE_SPAN = 240;
// Blend weight a = E * 144 / 256 + 64: even a flat pixel takes a quarter of the push.
constexpr int BLEND_SCALE = 144;
constexpr int BLEND_BASE = 64;
// Push away from the window's middle: 500 / 256, about twice the distance.
constexpr int PUSH = 500;

// Edge strength of the inner pixel x of row y from the grey rows above, at and below it.
inline int EdgeAt(const uint8_t* pUp, const uint8_t* pRow, const uint8_t* pDown, int x)
{
    const int gh = std::abs((pUp[x - 1] + pRow[x - 1] + pDown[x - 1]) - (pUp[x + 1] + pRow[x + 1] + pDown[x + 1]));
    const int gv = std::abs((pUp[x - 1] + pUp[x] + pUp[x + 1]) - (pDown[x - 1] + pDown[x] + pDown[x + 1]));
    const int g = std::min(std::max(gh, gv), 255);
    return g <= EDGE_FLOOR ? 0 : (g - EDGE_FLOOR) * 255 / EDGE_SPAN;
}

// The new luma of one pixel with luma y, window extremes nMax and nMin and edge strength e.
inline int EnhancedLuma(int y, int nMax, int nMin, int e)
{
    const int a = e * BLEND_SCALE / 256 + BLEND_BASE;
    const int mid = (nMax + nMin) >> 1;
    int v = y + (((y - mid) * PUSH) >> 8);
    v = (v * a + y * (255 - a)) >> 8;
    return std::clamp(v, nMin, nMax);
}
} // namespace

CResEnhance::CResEnhance() = default;
CResEnhance::~CResEnhance() = default;

int CResEnhance::SearchRadiusFor(double dStrength)
{
    if (!(dStrength == dStrength))
        dStrength = 0;
    // Cut before squaring and converting, so a huge or infinite strength stays defined.
    dStrength = std::clamp(dStrength, 0.0, static_cast<double>(RADIUS_MAX));
    return std::clamp(static_cast<int>(2 * dStrength * dStrength), RADIUS_MIN, RADIUS_MAX);
}

void CResEnhance::PrepareOrderSearch()
{
    int t = 0;
    m_nOrderCount = 0;
    for (int i = 0; t < THRESHOLD_END && i < WINDOW_TABLE_SIZE; i++)
    {
        RES_WINDOW& w = m_rgOrderSearch[i];
        w.nThreshold = static_cast<uint8_t>(t);
        w.nX0 = static_cast<int8_t>((-i - 2) / 4);
        w.nX1 = static_cast<int8_t>((i + 4) / 4);
        w.nY0 = static_cast<int8_t>((-i - 3) / 4);
        w.nY1 = static_cast<int8_t>((i + 5) / 4);
        m_nOrderCount = i + 1;
        t += (i + 1) / 2 + 1;
    }
}

const RES_WINDOW& CResEnhance::ChosenWindow() const
{
    for (int i = 0; i < m_nOrderCount; i++)
        if (m_rgOrderSearch[i].nThreshold >= m_nSearchRadius)
            return m_rgOrderSearch[i];
    return m_rgOrderSearch[m_nOrderCount - 1];
}

bool CResEnhance::DoAlgorithm()
{
    if (!CheckSourceAndDest() || m_pParam == nullptr)
        return false;
    std::memcpy(&m_dStrength, m_pParam, sizeof(m_dStrength));
    m_nSearchRadius = SearchRadiusFor(m_dStrength);
    PrepareOrderSearch();
    if (!m_pSrcImage->BuildGrayChannel(&m_Gray))
        return false;
    if (m_pDstImage != m_pSrcImage && m_pDstImage->m_pBits == nullptr &&
        !m_pDstImage->Create(m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight))
        return false;
    // In place, a strip would read rows its neighbour has already rewritten: work from a copy of the source.
    CHalvicImage16 copy;
    m_pRunSrc = m_pSrcImage;
    m_pRunDst = m_pDstImage;
    if (m_pDstImage == m_pSrcImage)
    {
        if (!copy.DuplicateFrom(m_pSrcImage))
            return false;
        m_pRunSrc = &copy;
    }
    const RES_WINDOW& w = ChosenWindow();
    const uint64_t nWork = uint64_t(m_pRunSrc->m_nTotalPixel) * (w.nY1 - w.nY0 + w.nX1 - w.nX0);
    const bool bOk = RunRowStrips(static_cast<int>(m_pRunSrc->m_nHeight), nWork);
    m_pRunSrc = nullptr;
    m_Gray.Free();
    return bOk;
}

bool CResEnhance::ProcessRows(int nFrom, int nTo)
{
    if (AssertAbort())
        return true;
    const RES_WINDOW& w = ChosenWindow();
    const int W = static_cast<int>(m_pRunSrc->m_nWidth), H = static_cast<int>(m_pRunSrc->m_nHeight);
    // The rows the window reaches from [nFrom, nTo), in YUV (luma in the red slot).
    const int nFirst = std::max(0, nFrom + w.nY0), nEnd = std::min(H, nTo + w.nY1 - 1);
    CHalvicImage16 yuv;
    if (!yuv.Create(W, nEnd - nFirst))
        return false;
    std::memcpy(yuv.m_pBits, m_pRunSrc->GetBuffer(0, nFirst), size_t(W) * (nEnd - nFirst) * sizeof(CPixel16));
    CHalvicImage16::PixelsToYUV(yuv.m_pBits, yuv.m_nTotalPixel);
    std::vector<uint16_t> rgMax, rgMin, rgLuma;
    try
    {
        rgMax.resize(W);
        rgMin.resize(W);
        rgLuma.resize(W);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    for (int y = nFrom; y < nTo; y++)
    {
        const CPixel16* pYuvRow = yuv.GetBuffer(0, y - nFirst);
        CPixel16* pOut = m_pRunDst->GetBuffer(0, y);
        std::memcpy(pOut, pYuvRow, size_t(W) * sizeof(CPixel16));
        // Rows -y0 .. H - y1 - 1 and columns -x0 .. W - x1 - 1 are enhanced; the margin keeps its luma.
        const bool bRowInside = y >= -w.nY0 && y < H - w.nY1;
        if (bRowInside)
        {
            for (int x = 0; x < W; x++)
            {
                uint16_t nMax = 0, nMin = 65535;
                for (int k = y + w.nY0; k < y + w.nY1; k++)
                {
                    const uint16_t v = yuv.GetBuffer(x, k - nFirst)->r;
                    nMax = std::max(nMax, v);
                    nMin = std::min(nMin, v);
                }
                rgMax[x] = nMax;
                rgMin[x] = nMin;
            }
            const bool bEdgeRow = y > 0 && y < H - 1;
            const uint8_t* pUp = bEdgeRow ? m_Gray.GetBuffer(0, y - 1) : nullptr;
            const uint8_t* pRow = m_Gray.GetBuffer(0, y);
            const uint8_t* pDown = bEdgeRow ? m_Gray.GetBuffer(0, y + 1) : nullptr;
            for (int x = -w.nX0; x < W - w.nX1; x++)
            {
                int nMax = 0, nMin = 65535;
                for (int c = x + w.nX0; c < x + w.nX1; c++)
                {
                    nMax = std::max<int>(nMax, rgMax[c]);
                    nMin = std::min<int>(nMin, rgMin[c]);
                }
                const int e = bEdgeRow && x > 0 && x < W - 1 ? EdgeAt(pUp, pRow, pDown, x) : 0;
                pOut[x].r = static_cast<uint16_t>(EnhancedLuma(pYuvRow[x].r, nMax, nMin, e));
            }
        }
        CHalvicImage16::PixelsToRGB(pOut, W);
    }
    return true;
}

SCHEME_STEP_ALGORITHM(26, CResEnhance);
