// Content-aware scaling: numbering the seams. The search runs down the rows of a working copy of the half-resolution
// grey and energy maps (read transposed for horizontal seams, which makes both directions one code path): the
// cumulative energy map gives the cheapest connected seam, the seam is removed from every working row, the energy
// is recomputed at the two pixels that became neighbours across it, and the cumulative map is brought up to date.
// Removing a seam changes the cumulative map only in a band around it that widens by at most a pixel a row, so only
// that band is recomputed; the band ends where the values come out as before.
#include "Src/Algorithm/Resize/ContentAwareScale.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// The working planes of one direction, all with the row stride of the starting width.
class CSeamPlanes
{
public:
    bool Create(const CChannel8& gray, const CChannel8& energy, bool bAcross)
    {
        m_nWidth = static_cast<int>(bAcross ? gray.m_nHeight : gray.m_nWidth);
        m_nHeight = static_cast<int>(bAcross ? gray.m_nWidth : gray.m_nHeight);
        m_nStride = m_nWidth;
        const size_t n = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
        try
        {
            m_rgGray.resize(n);
            m_rgEnergy.resize(n);
            m_rgSum.resize(n);
            m_rgColumn.resize(n);
            m_rgSeam.resize(static_cast<size_t>(m_nHeight));
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (int y = 0; y < m_nHeight; y++)
            for (int x = 0; x < m_nWidth; x++)
            {
                const size_t i = Index(x, y);
                m_rgGray[i] = bAcross ? gray.Get(y, x) : gray.Get(x, y);
                m_rgEnergy[i] = bAcross ? energy.Get(y, x) : energy.Get(x, y);
                m_rgColumn[i] = static_cast<uint16_t>(x);
            }
        return true;
    }

    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_nStride) + x; }

    // M(x, y) = e(x, y) + the smallest of the existing M(x - 1 .. x + 1, y - 1).
    uint32_t SumAt(int x, int y) const
    {
        const uint32_t e = m_rgEnergy[Index(x, y)];
        if (y == 0)
            return e;
        const uint32_t* pUp = &m_rgSum[Index(0, y - 1)];
        uint32_t nBest = pUp[x];
        if (x > 0)
            nBest = std::min(nBest, pUp[x - 1]);
        if (x + 1 < m_nWidth)
            nBest = std::min(nBest, pUp[x + 1]);
        return e + nBest;
    }

    void FullSums()
    {
        for (int y = 0; y < m_nHeight; y++)
            for (int x = 0; x < m_nWidth; x++)
                m_rgSum[Index(x, y)] = SumAt(x, y);
    }

    // The column of the smallest cumulative energy in the last row, the leftmost of equals.
    int CheapestEnd() const
    {
        const uint32_t* pLast = &m_rgSum[Index(0, m_nHeight - 1)];
        return static_cast<int>(std::min_element(pLast, pLast + m_nWidth) - pLast);
    }

    // Follows the seam from the bottom up into m_rgSeam: inside a row the step goes to the smallest parent (ties to
    // the right first, then straight); at the right end it moves left only on a strictly smaller value, at the left
    // end it moves right on an equal or smaller one.
    void TrackSeam(int nEnd)
    {
        int x = nEnd;
        for (int y = m_nHeight - 1; y >= 0; y--)
        {
            m_rgSeam[static_cast<size_t>(y)] = x;
            if (y == 0 || m_nWidth == 1)
                continue;
            const uint32_t* d = &m_rgSum[Index(0, y - 1)];
            if (x == m_nWidth - 1)
                x -= d[x - 1] < d[x] ? 1 : 0;
            else if (x == 0)
                x += d[0] >= d[1] ? 1 : 0;
            else
                x += GetMinValuePos(d[x - 1], d[x], d[x + 1]);
        }
    }

    // Removes the tracked seam from every working row, writing nSeam into the map entry of each removed pixel
    // (fnMapEntry gives the entry of a working row and an original column).
    // Sequential on purpose: the moves are bound by memory bandwidth (helper strips gained nothing measurable), and
    // a strip run would consume the job's abort request, which the analysis polls between seams.
    template <class FN>
    void RemoveSeam(uint16_t nSeam, const FN& fnMapEntry)
    {
        for (int y = 0; y < m_nHeight; y++)
        {
            const int x = m_rgSeam[static_cast<size_t>(y)];
            const size_t i = Index(x, y);
            *fnMapEntry(y, m_rgColumn[i]) = nSeam;
            const size_t nMove = static_cast<size_t>(m_nWidth - 1 - x);
            std::memmove(&m_rgGray[i], &m_rgGray[i + 1], nMove);
            std::memmove(&m_rgEnergy[i], &m_rgEnergy[i + 1], nMove);
            std::memmove(&m_rgSum[i], &m_rgSum[i + 1], nMove * sizeof(uint32_t));
            std::memmove(&m_rgColumn[i], &m_rgColumn[i + 1], nMove * sizeof(uint16_t));
        }
        m_nWidth--;
    }

    // The energy at (x, y) again from the current grey map; the working border keeps its energy.
    void UpdateGradient(int x, int y)
    {
        if (x <= 0 || y <= 0 || x >= m_nWidth - 1 || y >= m_nHeight - 1)
            return;
        const uint8_t* pUp = &m_rgGray[Index(x, y - 1)];
        const uint8_t* pMid = pUp + m_nStride;
        const uint8_t* pDown = pMid + m_nStride;
        const int nLeft = pUp[-1] + pMid[-1] + pDown[-1];
        const int nRight = pUp[1] + pMid[1] + pDown[1];
        const int nTop = pUp[-1] + pUp[0] + pUp[1];
        const int nBottom = pDown[-1] + pDown[0] + pDown[1];
        const int nEnergy = std::max(std::abs(nLeft - nRight) / 3, std::abs(nTop - nBottom) / 3);
        m_rgEnergy[Index(x, y)] = static_cast<uint8_t>(std::min(255, nEnergy));
    }

    // After a removal: the energy at the two pixels on either side of the removed one in every row but the last
    // (a border row), then the cumulative map where the removal can have changed it.
    void AfterRemoval(bool bFullSums)
    {
        for (int y = 0; y + 1 < m_nHeight; y++)
        {
            const int x = m_rgSeam[static_cast<size_t>(y)];
            if (x > 0)
                UpdateGradient(x - 1, y);
            UpdateGradient(x, y);
        }
        if (m_nWidth == 0)
            return;
        if (bFullSums)
        {
            FullSums();
            return;
        }
        // Columns whose value changed in the row above, empty when none did.
        int nChangedFrom = INT_MAX, nChangedTo = -1;
        for (int y = 0; y < m_nHeight; y++)
        {
            const int xSeam = m_rgSeam[static_cast<size_t>(y)];
            const int xAbove = y > 0 ? m_rgSeam[static_cast<size_t>(y - 1)] : xSeam;
            // Near the seam the energy changed or the parents are other pixels than before; beyond it a value can
            // change only below a changed parent.
            int nFrom = std::min(xSeam, xAbove) - 2, nTo = std::max(xSeam, xAbove) + 2;
            if (nChangedFrom <= nChangedTo)
            {
                nFrom = std::min(nFrom, nChangedFrom - 1);
                nTo = std::max(nTo, nChangedTo + 1);
            }
            nFrom = std::max(nFrom, 0);
            nTo = std::min(nTo, m_nWidth - 1);
            nChangedFrom = INT_MAX;
            nChangedTo = -1;
            uint32_t* pRow = &m_rgSum[Index(0, y)];
            for (int x = nFrom; x <= nTo; x++)
            {
                const uint32_t v = SumAt(x, y);
                if (v != pRow[x])
                {
                    pRow[x] = v;
                    nChangedFrom = std::min(nChangedFrom, x);
                    nChangedTo = x;
                }
            }
        }
    }

    int m_nWidth = 0;  // working width, shrinking seam by seam
    int m_nHeight = 0;
    int m_nStride = 0; // the starting width

private:
    std::vector<uint8_t> m_rgGray;
    std::vector<uint8_t> m_rgEnergy;
    std::vector<uint32_t> m_rgSum;     // cumulative energy
    std::vector<uint16_t> m_rgColumn;  // the original column of each working pixel
    std::vector<int> m_rgSeam;         // the tracked seam's column in each row
};
} // namespace

bool CContentAwareScale::CarveSeams(const CChannel8& gray, const CChannel8& energy, uint32_t nTargetHalf,
                                    int nProgressEnd, bool bAcross)
{
    const uint32_t nMapWidth = gray.m_nWidth, nMapHeight = gray.m_nHeight;
    std::unique_ptr<uint16_t[]>& pMap = bAcross ? m_pVSeanMap : m_pHSeanMap;
    uint32_t& nSeams = bAcross ? m_nVSeams : m_nHSeams;
    pMap.reset();
    nSeams = 0;
    CSeamPlanes planes;
    std::unique_ptr<uint16_t[]> pNew(new (std::nothrow) uint16_t[size_t(nMapWidth) * size_t(nMapHeight)]());
    if (!pNew || !planes.Create(gray, energy, bAcross))
        return false;
    uint16_t* pEntries = pNew.get();
    // A working row runs along a map row, or down a map column when the seams run across.
    auto fnMapEntry = [&](int y, uint16_t nColumn) {
        return bAcross ? &pEntries[size_t(nColumn) * nMapWidth + size_t(y)]
                       : &pEntries[size_t(y) * nMapWidth + size_t(nColumn)];
    };
    const int nStart = planes.m_nWidth;
    uint32_t nDone = 0;
    if (nTargetHalf < static_cast<uint32_t>(planes.m_nWidth))
        planes.FullSums();
    while (nTargetHalf < static_cast<uint32_t>(planes.m_nWidth))
    {
        planes.TrackSeam(planes.CheapestEnd());
        planes.RemoveSeam(static_cast<uint16_t>(++nDone), fnMapEntry);
        planes.AfterRemoval(m_bFullSearch);
        if (planes.m_nWidth % 100 == 0 &&
            ReportAndCheckAbort(nProgressEnd - static_cast<int>(uint32_t(planes.m_nWidth) * 45u / uint32_t(nStart))))
            return false;
    }
    pMap = std::move(pNew);
    nSeams = nDone;
    if (bAcross)
        m_nMapHeight = static_cast<uint16_t>(planes.m_nWidth);
    else
        m_nMapWidth = static_cast<uint16_t>(planes.m_nWidth);
    return true;
}
