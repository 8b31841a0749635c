// The blend tables, filled from their integer formulas.
#include "Lib/RenderWindow/Core/BlendTables.h"

#include <mutex>
#include <new>

// Builds both tables under one lock and publishes them only when both are filled, so a failed
// allocation leaves the globals empty and a later call can try again.
std::unique_ptr<uint8_t[]> g_pFwdBlendTab;
std::unique_ptr<uint8_t[]> g_pBkBlendTab;

namespace
{
constexpr int TABLE_SIDE = 256;
std::mutex s_csBuild;
} // namespace

bool PrepareBlendingTable()
{
    std::lock_guard<std::mutex> lock(s_csBuild);
    if (HaveBlendTables())
        return true;
    std::unique_ptr<uint8_t[]> pFwd(new (std::nothrow) uint8_t[TABLE_SIDE * TABLE_SIDE]);
    std::unique_ptr<uint8_t[]> pBk(new (std::nothrow) uint8_t[TABLE_SIDE * TABLE_SIDE]);
    if (!pFwd || !pBk)
        return false;
    for (int a = 0; a < TABLE_SIDE; a++)
        for (int v = 0; v < TABLE_SIDE; v++)
        {
            // Adding 127 rounds to nearest: v 200 at a 128 gives 100 in each table. At v 255 the
            // shares are a and 255 - a, so their sum stays within a byte.
            pFwd[a * TABLE_SIDE + v] = static_cast<uint8_t>((v * a + 127) / 255);
            pBk[a * TABLE_SIDE + v] = static_cast<uint8_t>((v * (255 - a) + 127) / 255);
        }
    g_pFwdBlendTab = std::move(pFwd);
    g_pBkBlendTab = std::move(pBk);
    return true;
}
