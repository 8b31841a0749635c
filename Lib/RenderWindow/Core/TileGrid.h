// The window canvas's grid of dirty 64 x 64-pixel tiles: tile (column c, row r) covers canvas pixels
// [64c, 64c + 64) x [64r, 64r + 64). Any thread marks tiles without a lock (each flag is one atomic byte); the render
// pass reads and clears them. A mark that meets the pass clearing the same tile is caught up by the periodic full
// refresh. Besides the flags the grid keeps one "something was marked" flag, so a pass can tell that a merge is due
// even when no sprite reports a change.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <wx/gdicmn.h>

class CTileGrid
{
public:
    static constexpr int TILE_SIZE = 64;
    // The grid a new window starts with: canvases up to 12800 x 12800 pixels.
    static constexpr int DEFAULT_SIDE = 200;

    // All tiles marked.
    explicit CTileGrid(int nColumns = DEFAULT_SIDE, int nRows = DEFAULT_SIDE);
    CTileGrid(const CTileGrid&) = delete;
    CTileGrid& operator=(const CTileGrid&) = delete;

    // Re-sizes the grid (at least 1 x 1) with every tile marked. Not safe against a concurrent mark or pass: the
    // caller holds the render lock and no other thread marks meanwhile.
    void Resize(int nColumns, int nRows);
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }

    // Marks the tiles that cover rect (canvas pixels, exclusive right and bottom edges). Columns and rows start at
    // left / 64 and top / 64 and end (exclusively) at (right + 63) / 64 and (bottom + 63) / 64, all truncating
    // toward zero; the range is clipped to the grid only where it reaches into it, and a range wholly outside marks
    // nothing.
    void MarkRect(const wxRect& rect);
    // Marks every tile.
    void MarkAll();
    bool IsMarked(int nColumn, int nRow) const;
    void Clear(int nColumn, int nRow);
    // Whether a tile was marked since the last TakeAnyMarked; clears that flag.
    bool TakeAnyMarked();

private:
    int m_nColumns = 0;
    int m_nRows = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> m_pFlags; // index row * columns + column
    std::atomic<bool> m_bAnyMarked{true};
};
