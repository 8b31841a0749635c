// The hot spot an XPM's first line carries.
#include "Lib/RenderWindow/Window/XpmCursor.h"

#include <gtest/gtest.h>

namespace
{
TEST(XpmCursor, HotSpotComesFromTheFirstLine)
{
    struct
    {
        const char* pszLine;
        wxPoint hot;
    } const rgCases[] = {
        {"32 32 3 1 4 7", wxPoint(4, 7)},
        {"32 32 3 1", wxPoint(15, 15)},   // no hot spot given
        {"32 32 3 1 4", wxPoint(15, 15)}, // half of one
        {"", wxPoint(15, 15)},
        {nullptr, wxPoint(15, 15)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszLine ? c.pszLine : "(null)");
        EXPECT_EQ(c.hot, XpmCursor::HotSpot(c.pszLine));
    }
}
} // namespace
