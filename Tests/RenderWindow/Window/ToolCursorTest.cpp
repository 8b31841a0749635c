// Tool cursors: every type maps to its stock cursor or picture with its hot spot, the pictures are 32 x 32 in their
// colours, and setting a type reaches the window (pictures through the resource object's cursor loader).
#include "Lib/RenderWindow/Window/ToolCursor.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/colour.h>
#include <wx/image.h>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/Support/RecordingCursorLoader.h"
#include "Tests/Support/SpriteHarness.h"

namespace
{
using ToolCursor::Kind;

struct CURSOR_CASE
{
    int nType;
    Kind kind;
    wxStockCursor nStock; // Kind::Stock and the pan cursor's fallback
    const char* pszName;  // pictures
    wxPoint hot;          // pictures
};

const CURSOR_CASE CASES[] = {
    {0, Kind::Picture, wxCURSOR_NONE, "cur00001", wxPoint(9, 25)},
    {1, Kind::Picture, wxCURSOR_NONE, "cur00002", wxPoint(9, 25)},
    {2, Kind::Picture, wxCURSOR_NONE, "cursor2", wxPoint(9, 25)},
    {3, Kind::Picture, wxCURSOR_NONE, "cur00003", wxPoint(9, 25)},
    {4, Kind::Stock, wxCURSOR_SIZING, "", wxPoint()},
    {5, Kind::Stock, wxCURSOR_SIZENWSE, "", wxPoint()},
    {6, Kind::Stock, wxCURSOR_SIZENESW, "", wxPoint()},
    {7, Kind::Stock, wxCURSOR_SIZENS, "", wxPoint()},
    {8, Kind::Stock, wxCURSOR_SIZEWE, "", wxPoint()},
    {9, Kind::Stock, wxCURSOR_HAND, "", wxPoint()},
    {10, Kind::Picture, wxCURSOR_NONE, "cur00004", wxPoint(7, 9)},
    {11, Kind::Picture, wxCURSOR_NONE, "cur00008", wxPoint(16, 9)},
    {12, Kind::Stock, wxCURSOR_IBEAM, "", wxPoint()},
    {13, Kind::Stock, wxCURSOR_PENCIL, "", wxPoint()},
    {14, Kind::Picture, wxCURSOR_NONE, "cur00010", wxPoint(10, 18)},
    {15, Kind::Picture, wxCURSOR_NONE, "cur00011", wxPoint(10, 18)},
    {16, Kind::Picture, wxCURSOR_NONE, "cur00012", wxPoint(7, 19)},
    {17, Kind::Picture, wxCURSOR_NONE, "cur00013", wxPoint(6, 20)},
    {18, Kind::Picture, wxCURSOR_NONE, "cur00014", wxPoint(6, 20)},
    {19, Kind::Stock, wxCURSOR_CROSS, "", wxPoint()},
    {20, Kind::Picture, wxCURSOR_NONE, "cur00015", wxPoint(16, 13)},
    // The three stroke labels carry no hot spot in their headers: the middle.
    {21, Kind::Picture, wxCURSOR_NONE, "cur00018", wxPoint(15, 15)},
    {22, Kind::Picture, wxCURSOR_NONE, "cur00020", wxPoint(15, 15)},
    {23, Kind::Picture, wxCURSOR_NONE, "cur00019", wxPoint(15, 15)},
    {24, Kind::Picture, wxCURSOR_NONE, "cur00021", wxPoint(15, 15)},
    {25, Kind::Pan, wxCURSOR_HAND, "cur_hand_move", wxPoint(15, 15)},
    // The photo preview's arrows point at their tips.
    {26, Kind::Picture, wxCURSOR_NONE, "curnext", wxPoint(29, 14)},
    {27, Kind::Picture, wxCURSOR_NONE, "curprev", wxPoint(2, 14)},
    // The colour pick points with the pipette's tip.
    {28, Kind::Picture, wxCURSOR_NONE, "curpipette", wxPoint(4, 23)},
    // Every other value, negative ones included, is the arrow.
    {29, Kind::Stock, wxCURSOR_ARROW, "", wxPoint()},
    {100, Kind::Stock, wxCURSOR_ARROW, "", wxPoint()},
    {-1, Kind::Stock, wxCURSOR_ARROW, "", wxPoint()},
};

// The colour each picture adds to black, white and transparent.
const std::map<std::string, wxColour> FOURTH_COLOURS = {
    {"cur00018", wxColour(0, 0, 255)},
    {"cur00020", wxColour(255, 0, 0)},
    {"cur00019", wxColour(0, 255, 0)},
};
} // namespace

TEST(ToolCursor, EveryTypeMapsToItsCursor)
{
    for (const CURSOR_CASE& c : CASES)
    {
        SCOPED_TRACE("type " + std::to_string(c.nType));
        const ToolCursor::ENTRY entry = ToolCursor::Lookup(c.nType);
        EXPECT_EQ(c.kind, entry.kind);
        if (c.kind == Kind::Stock)
        {
            EXPECT_EQ(c.nStock, entry.nStock);
            EXPECT_EQ(nullptr, entry.rgszXpm);
            continue;
        }
        EXPECT_STREQ(c.pszName, entry.pszName);
        ASSERT_NE(nullptr, entry.rgszXpm);
        EXPECT_EQ(c.hot, ToolCursor::HotSpot(entry));
    }
    // The pan cursor is the resource object's own hand picture, not a copy.
    EXPECT_EQ(CHalvicResource::HandCursorXpm(), ToolCursor::Lookup(TOOL_CURSOR_PAN).rgszXpm);
}

TEST(ToolCursor, PicturesAre32x32InTheirColours)
{
    std::set<const char* const*> seen;
    for (const CURSOR_CASE& c : CASES)
    {
        const ToolCursor::ENTRY entry = ToolCursor::Lookup(c.nType);
        if (!entry.rgszXpm)
            continue;
        SCOPED_TRACE(entry.pszName);
        EXPECT_TRUE(seen.insert(entry.rgszXpm).second) << "each type has a picture of its own";
        const wxImage image(entry.rgszXpm);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(32, image.GetWidth());
        EXPECT_EQ(32, image.GetHeight());
        ASSERT_TRUE(image.HasMask());
        const auto it = FOURTH_COLOURS.find(entry.pszName);
        int nBlack = 0, nWhite = 0, nFourth = 0, nOther = 0, nTransparent = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                if (image.IsTransparent(x, y))
                {
                    ++nTransparent;
                    continue;
                }
                const wxColour px(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                if (px == *wxBLACK)
                    ++nBlack;
                else if (px == *wxWHITE || px == wxColour(0xFC, 0xFE, 0xFC)) // the hand's white
                    ++nWhite;
                else if (it != FOURTH_COLOURS.end() && px == it->second)
                    ++nFourth;
                else
                    ++nOther;
            }
        EXPECT_EQ(0, nOther) << "only transparent, black, white and the picture's fourth colour";
        EXPECT_GT(nBlack, 0);
        EXPECT_GT(nWhite, 0) << "white shapes with a black rim show on light and dark photos alike";
        EXPECT_GT(nTransparent, 512) << "a cursor covers little of the photo";
        if (it != FOURTH_COLOURS.end())
        {
            EXPECT_GT(nFourth, 50) << "the label's coloured disc";
        }
    }
    EXPECT_EQ(20u, seen.size()) << "nineteen pictures and the hand";
}

TEST(ToolCursor, SettingATypeReachesTheWindow)
{
    CSpriteHarness h;
    ASSERT_TRUE(h.IsReady());
    CRecordingCursorLoader loader;
    for (const CURSOR_CASE& c : CASES)
    {
        SCOPED_TRACE("type " + std::to_string(c.nType));
        loader.m_rgLoads.clear();
        h.SetStandardCursor(wxCURSOR_WATCH);
        ToolSetCursor(&h, c.nType);
        switch (c.kind)
        {
        case Kind::Stock:
            EXPECT_EQ(c.nStock, h.GetStandardCursor());
            EXPECT_TRUE(loader.m_rgLoads.empty());
            break;
        case Kind::Picture:
            // Built anew on every call; a loader that gives no cursor leaves none shown.
            ASSERT_EQ(1u, loader.m_rgLoads.size());
            EXPECT_EQ(ToolCursor::Lookup(c.nType).rgszXpm, loader.m_rgLoads[0].rgszXpm);
            EXPECT_EQ(c.hot, loader.m_rgLoads[0].hot);
            EXPECT_EQ(wxCURSOR_NONE, h.GetStandardCursor());
            break;
        case Kind::Pan:
            // The resource object built no hand here (no display): the stock hand stands in.
            EXPECT_TRUE(loader.m_rgLoads.empty());
            EXPECT_EQ(wxCURSOR_HAND, h.GetStandardCursor());
            break;
        }
    }
    // The same type twice builds its picture twice and shows the same thing.
    loader.m_rgLoads.clear();
    ToolSetCursor(&h, TOOL_CURSOR_PEN);
    ToolSetCursor(&h, TOOL_CURSOR_PEN);
    ASSERT_EQ(2u, loader.m_rgLoads.size());
    EXPECT_EQ(loader.m_rgLoads[0].rgszXpm, loader.m_rgLoads[1].rgszXpm);
    // No window, nothing to set.
    ToolSetCursor(nullptr, TOOL_CURSOR_CROSS);
}
