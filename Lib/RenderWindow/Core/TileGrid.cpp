// Dirty-tile marking of the window canvas.
#include "Lib/RenderWindow/Core/TileGrid.h"

#include <algorithm>

// Marks go into the per-tile flags first, and one summary flag is then raised with release order.
// TakeAnyMarked consumes it with acquire order, so a scan that follows sees the tile marks made
// before that raise.
CTileGrid::CTileGrid(int nColumns, int nRows)
{
    Resize(nColumns, nRows);
}

void CTileGrid::Resize(int nColumns, int nRows)
{
    m_nColumns = std::max(1, nColumns);
    m_nRows = std::max(1, nRows);
    // The old flags are dropped uncopied; MarkAll gives the new ones their values.
    m_pFlags.reset(new std::atomic<uint8_t>[static_cast<size_t>(m_nColumns) * m_nRows]);
    MarkAll();
}

void CTileGrid::MarkRect(const wxRect& rect)
{
    int nCol0 = rect.x / TILE_SIZE;
    int nRow0 = rect.y / TILE_SIZE;
    // With x = 60 and width = 10, columns run from 0 up to (70 + 63) / 64 = 2, exclusive: tiles 0
    // and 1.
    int nCol1 = (rect.x + rect.width + TILE_SIZE - 1) / TILE_SIZE;
    int nRow1 = (rect.y + rect.height + TILE_SIZE - 1) / TILE_SIZE;
    if (nCol1 < 0 || nRow1 < 0 || nCol0 >= m_nColumns || nRow0 >= m_nRows)
        return;
    nCol0 = std::max(nCol0, 0);
    nRow0 = std::max(nRow0, 0);
    nCol1 = std::min(nCol1, m_nColumns);
    nRow1 = std::min(nRow1, m_nRows);
    for (int r = nRow0; r < nRow1; r++)
        for (int c = nCol0; c < nCol1; c++)
            m_pFlags[static_cast<size_t>(r) * m_nColumns + c].store(1, std::memory_order_relaxed);
    // A clipped range can be empty: x = -100 with width 50 gives columns 0 to 0.
    if (nCol0 < nCol1 && nRow0 < nRow1)
        m_bAnyMarked.store(true, std::memory_order_release);
}

void CTileGrid::MarkAll()
{
    const size_t nCount = static_cast<size_t>(m_nColumns) * m_nRows;
    for (size_t i = 0; i < nCount; i++)
        m_pFlags[i].store(1, std::memory_order_relaxed);
    m_bAnyMarked.store(true, std::memory_order_release);
}

bool CTileGrid::IsMarked(int nColumn, int nRow) const
{
    // Unchecked index: the caller keeps both arguments inside the grid.
    return m_pFlags[static_cast<size_t>(nRow) * m_nColumns + nColumn].load(std::memory_order_relaxed) != 0;
}

void CTileGrid::Clear(int nColumn, int nRow)
{
    m_pFlags[static_cast<size_t>(nRow) * m_nColumns + nColumn].store(0, std::memory_order_relaxed);
}

bool CTileGrid::TakeAnyMarked()
{
    // Reading and clearing are one atomic step, so a concurrent raise is not lost between them.
    return m_bAnyMarked.exchange(false, std::memory_order_acq_rel);
}
