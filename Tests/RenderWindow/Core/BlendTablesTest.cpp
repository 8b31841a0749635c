// The blend tables: the fixed points every composition relies on, nearest rounding over the whole table, and that
// building twice never replaces a table a render pass may be reading.
#include "Lib/RenderWindow/Core/BlendTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(BlendTables, EdgeRowsAndHalfCoverage)
{
    ASSERT_TRUE(PrepareBlendingTable());
    const uint8_t* pFwd = g_pFwdBlendTab.get();
    const uint8_t* pBk = g_pBkBlendTab.get();
    for (int v = 0; v < 256; v++)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(v, pFwd[255 * 256 + v]);
        EXPECT_EQ(0, pBk[255 * 256 + v]);
        EXPECT_EQ(0, pFwd[0 * 256 + v]);
        EXPECT_EQ(v, pBk[0 * 256 + v]);
    }
    EXPECT_EQ(128, pFwd[128 * 256 + 255]);
    EXPECT_EQ(127, pBk[128 * 256 + 255]);
}

TEST(BlendTables, EveryEntryIsTheNearestShareAndRowsRise)
{
    ASSERT_TRUE(PrepareBlendingTable());
    const uint8_t* pFwd = g_pFwdBlendTab.get();
    const uint8_t* pBk = g_pBkBlendTab.get();
    for (int a = 0; a < 256; a++)
        for (int v = 0; v < 256; v++)
        {
            // The exact shares v * a / 255 and v * (255 - a) / 255 are never a half (255 is odd), so each entry
            // is within 0.5 of its share.
            ASSERT_LE(std::fabs(pFwd[a * 256 + v] - v * a / 255.0), 0.5) << a << "," << v;
            ASSERT_LE(std::fabs(pBk[a * 256 + v] - v * (255 - a) / 255.0), 0.5) << a << "," << v;
            // A blend of two equal values keeps the value within 1, and never leaves 0..255.
            ASSERT_LE(std::abs(pFwd[a * 256 + v] + pBk[a * 256 + v] - v), 1) << a << "," << v;
            if (v > 0)
            {
                ASSERT_GE(pFwd[a * 256 + v], pFwd[a * 256 + v - 1]);
                ASSERT_GE(pBk[a * 256 + v], pBk[a * 256 + v - 1]);
            }
        }
}

TEST(BlendTables, BuildingAgainKeepsTheTables)
{
    ASSERT_TRUE(PrepareBlendingTable());
    const uint8_t* pFwd = g_pFwdBlendTab.get();
    const uint8_t* pBk = g_pBkBlendTab.get();
    ASSERT_TRUE(PrepareBlendingTable());
    EXPECT_EQ(pFwd, g_pFwdBlendTab.get());
    EXPECT_EQ(pBk, g_pBkBlendTab.get());
}
