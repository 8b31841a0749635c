// Full matting-Laplacian weights row by row from shared window terms.
#include "Src/Algorithm/Matting/Laplacian/LaplacianWeightRows.h"

#include <algorithm>
#include <new>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/TargetClones.h"

namespace
{
using MattingLaplacian::CENTRE;
using MattingLaplacian::NEIGHBOURS;
using MattingLaplacian::SPREAD_MASK;
using MattingLaplacian::SPREAD_SHIFT;
using MattingLaplacian::WINDOW_EPSILON;
using MattingLaplacian::WINDOW_PIXELS;

constexpr int CHUNK = CLaplacianWeightRows::CHUNK;
// Windows of a chunk: its pixels' columns and one more either side.
constexpr int STRIDE = CHUNK + 2;
// Pairs of distinct pixels of a 3x3 window.
constexpr int PAIRS = 36;

// Index of the pair of window pixels p and q (0..8, row-major in the window), in either order.
struct PAIR_TABLE
{
    int rg[WINDOW_PIXELS][WINDOW_PIXELS];
    constexpr PAIR_TABLE() : rg()
    {
        int n = 0;
        for (int p = 0; p < WINDOW_PIXELS; ++p)
            for (int q = p + 1; q < WINDOW_PIXELS; ++q)
            {
                rg[p][q] = n;
                rg[q][p] = n;
                ++n;
            }
    }
};
constexpr PAIR_TABLE g_pairs;

inline int Component(const CPixel16& px, int c)
{
    return c == 0 ? px.b : (c == 1 ? px.g : px.r);
}

// pTerms[pair * STRIDE + t] for the n windows t: -(1 + dev_p * dev_q / d) / 9, as ComputeWeights forms each term.
TREVIX_CLONES_AVX2 void PairTerms(const double (*rgDev)[STRIDE], const double* pD, int n, double* pTerms)
{
    for (int p = 0; p < WINDOW_PIXELS; ++p)
        for (int q = p + 1; q < WINDOW_PIXELS; ++q)
        {
            double* pOut = pTerms + g_pairs.rg[p][q] * STRIDE;
            const double* pP = rgDev[p];
            const double* pQ = rgDev[q];
            for (int t = 0; t < n; ++t)
                pOut[t] = -(1.0 + pP[t] * pQ[t] / pD[t]) / WINDOW_PIXELS;
        }
}

// The window terms that make up each weight of an interior pixel, in window raster order: for entry e, window row
// offset b (-1..1), column offset a (-1..1) and the pair of the window's pixels.
struct COMBO
{
    int8_t b, a, nPair;
};
struct COMBO_TABLE
{
    COMBO rg[NEIGHBOURS][6];
    int rgCount[NEIGHBOURS];
    COMBO_TABLE() : rg(), rgCount()
    {
        for (int b = -1; b <= 1; ++b)
            for (int a = -1; a <= 1; ++a)
            {
                // Pixel i sits at (-a, -b) in window (a, b).
                const int p = (1 - b) * 3 + (1 - a);
                for (int q = 0; q < WINDOW_PIXELS; ++q)
                {
                    if (q == p)
                        continue;
                    const int e = (b + q / 3 - 1 + 2) * 5 + (a + q % 3 - 1 + 2);
                    rg[e][rgCount[e]++] = COMBO{static_cast<int8_t>(b), static_cast<int8_t>(a),
                                                static_cast<int8_t>(g_pairs.rg[p][q])};
                }
            }
    }
};
const COMBO_TABLE g_combos;

// pOut[t] = 0 + the NC terms of column t in order, for t < n.
template <int NC>
void SumTerms(const double* const* rgpTerms, double* pOut, int n)
{
    for (int t = 0; t < n; ++t)
    {
        double dSum = 0;
        for (int c = 0; c < NC; ++c)
            dSum += rgpTerms[c][t];
        pOut[t] = dSum;
    }
}

// The 24 weights of the n interior pixels of a chunk, entry-major in pAcc (CHUNK apart), from the terms of the
// three window rows around them.
TREVIX_CLONES_AVX2 void SumChunk(const double* const* rgpRowTerms, double* pAcc, int n)
{
    for (int e = 0; e < NEIGHBOURS; ++e)
    {
        if (e == CENTRE)
            continue;
        const double* rgpTerms[6];
        const int nc = g_combos.rgCount[e];
        for (int c = 0; c < nc; ++c)
        {
            const COMBO& k = g_combos.rg[e][c];
            rgpTerms[c] = rgpRowTerms[k.b + 1] + k.nPair * STRIDE + 1 + k.a;
        }
        double* pOut = pAcc + e * CHUNK;
        switch (nc)
        {
        case 1: SumTerms<1>(rgpTerms, pOut, n); break;
        case 2: SumTerms<2>(rgpTerms, pOut, n); break;
        case 3: SumTerms<3>(rgpTerms, pOut, n); break;
        case 4: SumTerms<4>(rgpTerms, pOut, n); break;
        default: SumTerms<6>(rgpTerms, pOut, n); break;
        }
    }
}
} // namespace

CLaplacianWeightRows::CLaplacianWeightRows(const CHalvicImage16& img, const CChannel16& chMean,
                                           const CChannel16& chSpread, bool bSingleWindow)
    : m_img(img), m_chMean(chMean), m_chSpread(chSpread), m_bSingleWindow(bSingleWindow),
      m_nWidth(static_cast<int>(img.m_nWidth)), m_nHeight(static_cast<int>(img.m_nHeight))
{
    // Interior pixels: columns 2 .. width - 3.
    if (m_nWidth >= 5)
        m_nChunks = (m_nWidth - 4 + CHUNK - 1) / CHUNK;
}

const double* CLaplacianWeightRows::Terms(int ky, int nChunk)
{
    const int nSlot = ky % 3;
    if (m_rgSlotRow[nSlot] != ky)
    {
        m_rgSlotRow[nSlot] = ky;
        std::fill(m_rgDone[nSlot].begin(), m_rgDone[nSlot].end(), 0);
    }
    double* pTerms = m_rgTerms[nSlot].data() + static_cast<size_t>(nChunk) * PAIRS * STRIDE;
    if (m_rgDone[nSlot][nChunk])
        return pTerms;
    const int x0 = 2 + nChunk * CHUNK;
    const int n = std::min(CHUNK, m_nWidth - 2 - x0) + 2;
    double rgDev[WINDOW_PIXELS][STRIDE];
    double rgD[STRIDE];
    const CPixel16* rgRows[3] = {m_img.GetBuffer(0, ky - 1), m_img.GetBuffer(0, ky), m_img.GetBuffer(0, ky + 1)};
    const uint16_t* pMean = m_chMean.GetBuffer(0, ky);
    const uint16_t* pSpread = m_chSpread.GetBuffer(0, ky);
    for (int t = 0; t < n; ++t)
    {
        const int kx = x0 - 1 + t;
        const uint16_t nSpread = pSpread[kx];
        const int c = nSpread >> SPREAD_SHIFT;
        const double dSigma = 4.0 * (nSpread & SPREAD_MASK);
        rgD[t] = dSigma * dSigma + WINDOW_EPSILON;
        const int nMean = pMean[kx];
        for (int q = 0; q < WINDOW_PIXELS; ++q)
            rgDev[q][t] = static_cast<double>(Component(rgRows[q / 3][kx + q % 3 - 1], c) - nMean);
    }
    PairTerms(rgDev, rgD, n, pTerms);
    m_rgDone[nSlot][nChunk] = 1;
    return pTerms;
}

bool CLaplacianWeightRows::Row(int y, const uint8_t* pMask, uint8_t nSkip, double* pOut)
{
    const int w = m_nWidth, h = m_nHeight;
    auto bWanted = [&](int x) { return pMask == nullptr || pMask[x] != nSkip; };
    auto Scalar = [&](int x) {
        if (bWanted(x))
            MattingLaplacian::ComputeWeights(m_img, m_chMean, m_chSpread, x, y, m_bSingleWindow,
                                             pOut + static_cast<size_t>(x) * NEIGHBOURS);
    };
    if (m_bSingleWindow || m_nChunks == 0 || y < 2 || y >= h - 2)
    {
        for (int x = 0; x < w; ++x)
            Scalar(x);
        return true;
    }
    for (int x : {0, 1, w - 2, w - 1})
        Scalar(x);
    if (m_rgAcc.empty())
    {
        try
        {
            m_rgAcc.resize(static_cast<size_t>(NEIGHBOURS) * CHUNK);
            for (int s = 0; s < 3; ++s)
            {
                m_rgDone[s].assign(m_nChunks, 0);
                m_rgTerms[s].resize(static_cast<size_t>(m_nChunks) * PAIRS * STRIDE);
            }
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    double* pAcc = m_rgAcc.data();
    for (int nChunk = 0; nChunk < m_nChunks; ++nChunk)
    {
        const int x0 = 2 + nChunk * CHUNK;
        const int n = std::min(CHUNK, w - 2 - x0);
        bool bAny = pMask == nullptr;
        for (int i = 0; i < n && !bAny; ++i)
            bAny = pMask[x0 + i] != nSkip;
        if (!bAny)
            continue;
        const double* rgpRowTerms[3] = {Terms(y - 1, nChunk), Terms(y, nChunk), Terms(y + 1, nChunk)};
        SumChunk(rgpRowTerms, pAcc, n);
        for (int i = 0; i < n; ++i)
        {
            const int x = x0 + i;
            if (!bWanted(x))
                continue;
            double* pW = pOut + static_cast<size_t>(x) * NEIGHBOURS;
            double dSum = 0;
            for (int e = 0; e < NEIGHBOURS; ++e)
            {
                pW[e] = pAcc[e * CHUNK + i];
                if (e != CENTRE)
                    dSum += pW[e];
            }
            pW[CENTRE] = -dSum;
        }
    }
    return true;
}
