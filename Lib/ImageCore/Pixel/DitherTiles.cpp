// Tiles of the error-diffused 16-to-8-bit conversion, taken by the image core's strips as they become ready.
#include "Lib/ImageCore/Pixel/DitherTiles.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Lib/ImageCore/Pixel/DitherError.h"
#include "Lib/ImageCore/StripRunner.h"

namespace
{
constexpr int TILE_ROWS = 64;
constexpr int TILE_COLUMNS = 256;
// Below this many pixels the one-pass conversion is as fast as the waves.
constexpr uint64_t TILES_MIN_PIXELS = uint64_t(1) << 20;

// What one row of a tile hands to the same row of the tile to its right: the shares its last pixel sends right
// (to the next tile's first pixel of the row) and below-right (to the next tile's first pixel of the next row).
// Zero when the pixel spreads nothing; a zero share changes no pixel.
struct CRowCarry
{
    int nRightR = 0, nRightG = 0, nRightB = 0;
    int nBelowR = 0, nBelowG = 0, nBelowB = 0;
};

class CDitherTiles
{
public:
    CDitherTiles(const CHalvicImage16& image, CHalvicImage8& image8, int nType, int nTileRows, int nTileColumns)
        : m_image(image), m_image8(image8), m_nType(nType), m_nWidth(static_cast<int>(image.m_nWidth)),
          m_nHeight(static_cast<int>(image.m_nHeight)), m_nTileRows(nTileRows), m_nTileColumns(nTileColumns),
          m_nStrips((m_nHeight + nTileRows - 1) / nTileRows), m_nBlocks((m_nWidth + nTileColumns - 1) / nTileColumns)
    {
    }

    bool Run()
    {
        // Each strip's first row as the strip above leaves it (the image's first row for the first strip), and
        // each strip's row carries.
        m_rgFirstRows.resize(size_t(m_nStrips) * m_nWidth);
        m_rgCarries.resize(size_t(m_nStrips) * m_nTileRows);
        for (int i = 0; i < m_nStrips; ++i)
            std::memcpy(FirstRow(i), m_image.GetBuffer(0, i * m_nTileRows), size_t(m_nWidth) * sizeof(CPixel16));
        // Tile (strip i, block j) needs (i, j - 1) and (i - 1, j). Each worker takes the topmost tile whose two
        // are done and waits only while another worker is inside a tile, so the workers finish even when the pool
        // runs them one after another, and a worker the system holds back delays only its own strip.
        m_rgDone.assign(size_t(m_nStrips), 0);
        m_rgBusy.assign(size_t(m_nStrips), false);
        const int nWorkers = std::max(1, std::min(StripThreads(), m_nStrips));
        return RunStrips(nWorkers, [this](int) { return Work(); }) && !m_bStopped;
    }

private:
    bool Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            if (m_bStopped || m_nTilesDone == m_nStrips * m_nBlocks)
                return true;
            if (IsStripWorkAborted())
            {
                m_bStopped = true;
                m_ready.notify_all();
                return true;
            }
            int i = 0;
            while (i < m_nStrips &&
                   (m_rgBusy[i] || m_rgDone[i] == m_nBlocks || (i > 0 && m_rgDone[i - 1] <= m_rgDone[i])))
                ++i;
            if (i == m_nStrips)
            {
                m_ready.wait(lock);
                continue;
            }
            m_rgBusy[i] = true;
            const int j = m_rgDone[i];
            lock.unlock();
            ConvertTile(i, j);
            lock.lock();
            m_rgBusy[i] = false;
            ++m_rgDone[i];
            ++m_nTilesDone;
            m_ready.notify_all();
        }
    }

    CPixel16* FirstRow(int i) { return m_rgFirstRows.data() + size_t(i) * m_nWidth; }

    // Converts the tile of strip i and block j as the one-pass conversion does.
    void ConvertTile(int i, int j)
    {
        using DitherError::AddClamped;
        const int y0 = i * m_nTileRows, y1 = std::min(m_nHeight, y0 + m_nTileRows);
        const int x0 = j * m_nTileColumns, n = std::min(m_nWidth, x0 + m_nTileColumns) - x0;
        const int nLastX = m_nWidth - 1, nLastY = m_nHeight - 1;
        std::vector<CPixel16> rgRows(size_t(n) * 2);
        CPixel16* const rgA = rgRows.data();
        CPixel16* const rgB = rgA + n;
        CPixel16* pCur = rgA;
        std::memcpy(pCur, FirstRow(i) + x0, size_t(n) * sizeof(CPixel16));
        for (int y = y0; y < y1; ++y)
        {
            CRowCarry& carry = m_rgCarries[size_t(i) * m_nTileRows + (y - y0)];
            AddClamped(pCur, carry.nRightR, carry.nRightG, carry.nRightB);
            // The next row: the next strip's first row (shared with the tiles to the right, which add to it in
            // turn), else a private copy of the image's row with what the tile to the left sent below-right.
            const bool bLastOfStrip = y + 1 == y1;
            CPixel16* pNext = nullptr;
            if (y < nLastY)
            {
                if (bLastOfStrip)
                    pNext = FirstRow(i + 1) + x0;
                else
                {
                    pNext = pCur == rgA ? rgB : rgA;
                    std::memcpy(pNext, m_image.GetBuffer(x0, y + 1), size_t(n) * sizeof(CPixel16));
                    AddClamped(pNext, carry.nBelowR, carry.nBelowG, carry.nBelowB);
                }
            }
            CPixel8* pOut = m_image8.GetBuffer(x0, y);
            for (int x = 0; x < n; ++x)
            {
                const DitherError::CQuantised q = DitherError::Quantise(pCur[x], m_nType);
                pOut[x] = q.px;
                if (x0 + x >= nLastX || y >= nLastY)
                    continue;
                const DitherError::CShares s(q.nErrR, q.nErrG, q.nErrB);
                AddClamped(pNext + x, s.nR2, s.nG2, s.nB2);
                if (x + 1 < n)
                {
                    AddClamped(pCur + x + 1, s.nR2, s.nG2, s.nB2);
                    AddClamped(pNext + x + 1, s.nR1, s.nG1, s.nB1);
                    continue;
                }
                carry.nRightR = s.nR2, carry.nRightG = s.nG2, carry.nRightB = s.nB2;
                if (bLastOfStrip)
                    AddClamped(pNext + x + 1, s.nR1, s.nG1, s.nB1);
                else
                    carry.nBelowR = s.nR1, carry.nBelowG = s.nG1, carry.nBelowB = s.nB1;
            }
            pCur = pNext;
        }
    }

    const CHalvicImage16& m_image;
    CHalvicImage8& m_image8;
    const int m_nType;
    const int m_nWidth, m_nHeight, m_nTileRows, m_nTileColumns, m_nStrips, m_nBlocks;
    std::vector<CPixel16> m_rgFirstRows;
    std::vector<CRowCarry> m_rgCarries;
    // The scheduling, under m_mutex: blocks done and a tile in hand per strip.
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<int> m_rgDone;
    std::vector<bool> m_rgBusy;
    int m_nTilesDone = 0;
    bool m_bStopped = false;
};
} // namespace

bool To8BitWithDitherInTiles(const CHalvicImage16& image, CHalvicImage8* pImage8, int nType)
{
    if (StripThreads() <= 1 || image.m_nTotalPixel < TILES_MIN_PIXELS)
        return image.To8BitWithDither(pImage8, nType);
    return To8BitWithDitherInTiles(image, pImage8, nType, TILE_ROWS, TILE_COLUMNS);
}

bool To8BitWithDitherInTiles(const CHalvicImage16& image, CHalvicImage8* pImage8, int nType, int nTileRows,
                             int nTileColumns)
{
    if (nTileRows <= 0 || nTileColumns <= 0 || image.m_pBits == nullptr || pImage8 == nullptr ||
        !pImage8->Create(image.m_nWidth, image.m_nHeight))
        return false;
    try
    {
        return CDitherTiles(image, *pImage8, nType, nTileRows, nTileColumns).Run();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
