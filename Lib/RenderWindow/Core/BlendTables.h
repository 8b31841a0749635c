// The two 256 x 256 blend tables every sprite composition reads: Fwd[a][v] = (v * a + 127) / 255 is the share of a
// layer value v at coverage a, Bk[a][v] = (v * (255 - a) + 127) / 255 the share of the value beneath; a blended
// channel is Fwd[a][layer] + Bk[a][base]. Built once, before the render thread starts, and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>

// Index a * 256 + v. Empty until PrepareBlendingTable succeeds.
extern std::unique_ptr<uint8_t[]> g_pFwdBlendTab;
extern std::unique_ptr<uint8_t[]> g_pBkBlendTab;

// Builds both tables; false when either cannot be allocated. Later calls keep the tables already built (a table
// is never replaced while a render pass may read it) and return true.
bool PrepareBlendingTable();

// Whether both tables exist.
inline bool HaveBlendTables()
{
    return g_pFwdBlendTab && g_pBkBlendTab;
}
