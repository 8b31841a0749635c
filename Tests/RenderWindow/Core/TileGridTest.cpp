// The window's dirty-tile grid: tile ranges from a table of rects, clipping at the grid's end, and the flag that
// tells a pass something was marked.
#include "Lib/RenderWindow/Core/TileGrid.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
// Collects the marked tiles as (column, row) pairs. The set sorts by column and then by row, so
// for a solid block begin() is its top-left tile and rbegin() its bottom-right one.
std::set<std::pair<int, int>> Marked(const CTileGrid& grid)
{
    std::set<std::pair<int, int>> tiles;
    for (int r = 0; r < grid.GetRows(); r++)
        for (int c = 0; c < grid.GetColumns(); c++)
            if (grid.IsMarked(c, r))
                tiles.insert({c, r});
    return tiles;
}

void ClearAll(CTileGrid& grid)
{
    for (int r = 0; r < grid.GetRows(); r++)
        for (int c = 0; c < grid.GetColumns(); c++)
            grid.Clear(c, r);
    // Clearing the tiles leaves the separate flag to be dealt with, so it is taken here; otherwise
    // a later TakeAnyMarked could report marks made before the test's own.
    grid.TakeAnyMarked();
}
} // namespace

TEST(TileGrid, MarksTheTilesOfATableOfRects)
{
    struct CASE
    {
        const char* szName;
        wxRect rect;
        size_t nCount;
        std::pair<int, int> first; // lowest (column, row) marked
        std::pair<int, int> last;  // highest
    };
    // Tiles are 64 pixels wide. The rect at 63 of size 2 covers pixels 63 and 64, hence tiles 0
    // and 1 on both axes. 12700 / 64 gives column 198, and 12800 / 64 = 200 columns leave 199 as
    // the last.
    const CASE cases[] = {
        {"exactly one tile", wxRect(0, 0, 64, 64), 1, {0, 0}, {0, 0}},
        {"four around a corner", wxRect(63, 63, 2, 2), 4, {0, 0}, {1, 1}},
        {"one pixel", wxRect(64, 128, 1, 1), 1, {1, 2}, {1, 2}},
        {"past 12800 stops at 199", wxRect(12700, 0, 500, 10), 2, {198, 0}, {199, 0}},
        {"negative origin starts at 0", wxRect(-100, -100, 130, 130), 1, {0, 0}, {0, 0}},
        {"wholly left", wxRect(-200, 0, 50, 10), 0, {0, 0}, {0, 0}},
        {"wholly beyond the grid", wxRect(12800, 0, 64, 64), 0, {0, 0}, {0, 0}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CTileGrid grid;
        ClearAll(grid);
        grid.MarkRect(c.rect);
        const auto tiles = Marked(grid);
        ASSERT_EQ(c.nCount, tiles.size());
        if (c.nCount)
        {
            EXPECT_EQ(c.first, *tiles.begin());
            EXPECT_EQ(c.last, *tiles.rbegin());
        }
        // A rect that is clipped away entirely must not raise the flag either.
        EXPECT_EQ(c.nCount != 0, grid.TakeAnyMarked());
    }
}

TEST(TileGrid, StartsAndResizesFullyMarked)
{
    CTileGrid grid(3, 2);
    EXPECT_EQ(6u, Marked(grid).size());
    EXPECT_TRUE(grid.TakeAnyMarked());
    EXPECT_FALSE(grid.TakeAnyMarked()) << "taking clears the flag";
    grid.Resize(300, 250);
    EXPECT_EQ(300, grid.GetColumns());
    EXPECT_TRUE(grid.IsMarked(299, 249));
    ClearAll(grid);
    grid.MarkRect(wxRect(18000, 15000, 10, 10)); // beyond 12800: a larger grid takes it
    // 18000 / 64 = 281 and 15000 / 64 = 234, both inside the 300 x 250 grid.
    EXPECT_TRUE(grid.IsMarked(281, 234));
}
