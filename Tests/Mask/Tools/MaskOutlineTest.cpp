// The outline state shared by the outline tools, without a display: the closing tolerance at each zoom, the near-start
// test on both axes, the traced sampling step, closing (the first vertex repeated once), the right button's
// take-back, the modifier latched only while idle, the cursor table and what the overlay draws.
#include "Src/Mask/Tools/MaskOutline.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Window/ToolCursor.h"

namespace
{
// A braced list is not an expression, and the preprocessor would split it at its commas. Inside
// this call's parentheses it passes through EXPECT_EQ as one argument of a comparable type.
std::vector<CPointI> Pts(std::initializer_list<CPointI> rg)
{
    return std::vector<CPointI>(rg);
}

// A clicked outline with the vertices.
CMaskOutline Clicked(std::initializer_list<CPointI> rg)
{
    CMaskOutline outline;
    // Begin has to come first, because an idle outline ignores AddVertex and would stay empty.
    outline.Begin(/*bFreeHand=*/false);
    for (const CPointI& p : rg)
        outline.AddVertex(p);
    return outline;
}
} // namespace

TEST(MaskOutlineTest, CloseToleranceFollowsTheZoomWithAFloorOfThreePixels)
{
    // The positive ratios follow 3 / ratio with 3 as the least result: 3 / 0.75 = 4, while 3 / 8 =
    // 0.375 is raised to 3. A zero or negative ratio gives INT_MAX, and so does 1e-300, whose
    // quotient of 3e300 fits no int.
    const struct
    {
        double dRatio;
        int nTolerance;
    } rgCases[] = {
        {0.5, 6}, {1.0, 3}, {2.0, 3}, {0.25, 12}, {0.75, 4}, {8.0, 3}, {0.0, INT_MAX}, {-1.0, INT_MAX}, {1e-300, INT_MAX},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.dRatio);
        EXPECT_EQ(c.nTolerance, CMaskOutline::CloseTolerance(c.dRatio));
    }
}

TEST(MaskOutlineTest, PointerNearTheFirstVertexOnBothAxesClosesAClickedOutline)
{
    CMaskOutline outline = Clicked({{100, 100}, {200, 100}, {150, 180}});
    // Each axis is compared by itself and the limit is included. (106, 106) is near at 6 although
    // it lies about 8.5 away in a straight line, and (103, 104) fails at 3 because of y alone.
    const struct
    {
        CPointI pt;
        int nTolerance;
        bool bNear;
    } rgCases[] = {
        {{100, 100}, 3, true},  {{103, 97}, 3, true},   {{104, 100}, 3, false}, {{100, 96}, 3, false},
        {{106, 106}, 6, true},  {{107, 100}, 6, false}, {{103, 104}, 3, false}, {{94, 94}, 6, true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y << " within " << c.nTolerance);
        // One outline serves all the rows, so a move away from the start must also clear the state
        // an earlier row set.
        outline.MovePointer(c.pt, c.nTolerance);
        EXPECT_EQ(c.bNear, outline.IsNearStart());
        EXPECT_EQ(c.pt, outline.GetPointer());
        EXPECT_EQ(3u, outline.GetVertices().size()) << "a clicked outline takes no point from moves";
    }
    // Idle, or without a vertex, nothing is near the start.
    CMaskOutline empty = Clicked({});
    // The pointer sits at (0, 0) so that a missing first vertex read as zeros would show up as
    // near.
    empty.MovePointer({0, 0}, 3);
    EXPECT_FALSE(empty.IsNearStart());
    outline.Cancel();
    // This is the point and tolerance of the first row, which was near; only the cancelled state
    // makes the answer differ.
    outline.MovePointer({100, 100}, 3);
    EXPECT_FALSE(outline.IsNearStart());
}

TEST(MaskOutlineTest, ATraceTakesPointsMoreThanOnePixelFromTheLastOne)
{
    CMaskOutline outline;
    outline.Begin(/*bFreeHand=*/true);
    // The first point is measured from (-1, -1), so (0, 0) is too close to be taken.
    const struct
    {
        CPointI pt;
        bool bTaken;
    } rgSteps[] = {
        {{0, 0}, false}, {{1, 0}, true}, {{2, 1}, false}, {{3, 1}, true}, {{3, 3}, true},
        {{4, 4}, false}, {{4, 2}, false}, {{1, 3}, true}, {{1, 3}, false},
    };
    size_t nCount = 0;
    for (const auto& s : rgSteps)
    {
        SCOPED_TRACE(testing::Message() << s.pt.x << "," << s.pt.y);
        // A tolerance of 1000 takes in every point here, so only the free-hand mode can keep
        // IsNearStart false.
        outline.MovePointer(s.pt, /*nTolerance=*/1000);
        nCount += s.bTaken ? 1 : 0;
        ASSERT_EQ(nCount, outline.GetVertices().size());
        // The first step takes nothing, and back() on an empty vector is undefined.
        if (s.bTaken)
        {
            EXPECT_EQ(s.pt, outline.GetVertices().back());
        }
        EXPECT_FALSE(outline.IsNearStart()) << "a trace never closes near its start";
    }
}

TEST(MaskOutlineTest, ClosingRepeatsTheFirstVertexOnceAndEmptiesTheOutline)
{
    // Two vertices are enough to close; with fewer the result is empty. A last vertex equal to the
    // first is not repeated again.
    const struct
    {
        const char* pszCase;
        std::vector<CPointI> rgVertices;
        std::vector<CPointI> rgClosed;
    } rgCases[] = {
        {"triangle", Pts({{0, 0}, {10, 0}, {5, 8}}), Pts({{0, 0}, {10, 0}, {5, 8}, {0, 0}})},
        {"two vertices", Pts({{0, 0}, {10, 0}}), Pts({{0, 0}, {10, 0}, {0, 0}})},
        {"already closed", Pts({{0, 0}, {10, 0}, {5, 8}, {0, 0}}), Pts({{0, 0}, {10, 0}, {5, 8}, {0, 0}})},
        {"one vertex", Pts({{4, 4}}), Pts({})},
        {"none", Pts({}), Pts({})},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszCase);
        CMaskOutline outline;
        outline.Begin(false);
        for (const CPointI& p : c.rgVertices)
            outline.AddVertex(p);
        EXPECT_EQ(c.rgClosed, outline.Close());
        // The outline ends even when there was too little to close, as in the last two rows.
        EXPECT_FALSE(outline.IsActive());
        EXPECT_TRUE(outline.GetVertices().empty());
        EXPECT_TRUE(outline.DrawPoints().empty());
    }
}

TEST(MaskOutlineTest, TakeBackRemovesVerticesAndTheLastOneAbandonsTheOutline)
{
    CMaskOutline outline = Clicked({{1, 1}, {9, 1}, {5, 7}});
    // The result tells whether the outline was abandoned: with three vertices the first two calls
    // return false and the third, which removes the last vertex, returns true.
    EXPECT_FALSE(outline.TakeBack());
    EXPECT_EQ(Pts({{1, 1}, {9, 1}}), outline.GetVertices());
    EXPECT_FALSE(outline.TakeBack());
    EXPECT_TRUE(outline.IsActive());
    EXPECT_TRUE(outline.TakeBack());
    EXPECT_FALSE(outline.IsActive());
    EXPECT_TRUE(outline.GetVertices().empty());
    // Vertices are taken only while an outline is in progress.
    outline.AddVertex({3, 3});
    EXPECT_TRUE(outline.GetVertices().empty());
}

TEST(MaskOutlineTest, TheModifierLatchesOnlyWhileIdle)
{
    CMaskOutline outline;
    const struct
    {
        bool bShift, bCtrl;
        int nKeyState;
    } rgKeys[] = {
        {false, false, CMaskOutline::KEY_REPLACE},
        {true, false, CMaskOutline::KEY_UNITE},
        {false, true, CMaskOutline::KEY_SUBTRACT},
        {true, true, CMaskOutline::KEY_UNITE}, // Shift is asked first
    };
    for (const auto& k : rgKeys)
    {
        // The outline is idle throughout the loop, so each call replaces the state latched before
        // it.
        outline.LatchKeys(k.bShift, k.bCtrl);
        EXPECT_EQ(k.nKeyState, outline.GetKeyState());
    }
    // Shift is latched before Begin; the Ctrl call after it must leave KEY_UNITE in place.
    outline.LatchKeys(true, false);
    outline.Begin(false);
    outline.LatchKeys(false, true);
    EXPECT_EQ(CMaskOutline::KEY_UNITE, outline.GetKeyState()) << "keys pressed during an outline do not count";
    outline.Cancel();
    outline.LatchKeys(false, true);
    EXPECT_EQ(CMaskOutline::KEY_SUBTRACT, outline.GetKeyState());
    // The state is KEY_SUBTRACT at this point, so the return to KEY_REPLACE is the work of Reset.
    outline.Reset();
    EXPECT_EQ(CMaskOutline::KEY_REPLACE, outline.GetKeyState());
}

TEST(MaskOutlineTest, CursorTable)
{
    // Being near the start outranks the modifiers. Ctrl on a free-hand outline shows the plain
    // lasso, and no row pairs free hand with near, since a trace never reports it.
    const struct
    {
        bool bFreeHand;
        bool bShift, bCtrl;
        bool bNearStart;
        int nCursor;
    } rgCases[] = {
        {false, false, false, false, TOOL_CURSOR_LASSO},       {false, true, false, false, TOOL_CURSOR_LASSO_ADD},
        {false, false, true, false, TOOL_CURSOR_LASSO_SUBTRACT}, {true, false, false, false, TOOL_CURSOR_PENCIL},
        {true, true, false, false, TOOL_CURSOR_PENCIL_ADD},    {true, false, true, false, TOOL_CURSOR_LASSO},
        {false, false, false, true, TOOL_CURSOR_LASSO_CLOSE},  {false, true, false, true, TOOL_CURSOR_LASSO_CLOSE},
        {false, false, true, true, TOOL_CURSOR_LASSO_CLOSE},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << "free " << c.bFreeHand << " shift " << c.bShift << " ctrl " << c.bCtrl
                                        << " near " << c.bNearStart);
        CMaskOutline outline;
        // Keys are latched before Begin, as they would be ignored once the outline is in progress.
        outline.LatchKeys(c.bShift, c.bCtrl);
        outline.Begin(c.bFreeHand);
        if (c.bNearStart)
        {
            outline.AddVertex({10, 10});
            outline.MovePointer({11, 11}, 3);
            // If the near state were not reached, the cursor check below would be testing a
            // different row of the table.
            ASSERT_TRUE(outline.IsNearStart());
        }
        EXPECT_EQ(c.nCursor, outline.GetCursorType());
    }
}

TEST(MaskOutlineTest, DrawPointsAreTheVerticesThenThePointer)
{
    CMaskOutline outline;
    outline.MovePointer({7, 7}, 3);
    EXPECT_TRUE(outline.DrawPoints().empty()) << "idle";
    outline.Begin(false);
    EXPECT_TRUE(outline.DrawPoints().empty()) << "no vertex yet";
    outline.AddVertex({1, 2});
    // The pointer is only appended to the drawn points, not stored as a vertex. (30, 40) stays in
    // the later result because AddVertex takes it before the pointer moves on to (50, 10).
    outline.MovePointer({30, 40}, 3);
    EXPECT_EQ(Pts({{1, 2}, {30, 40}}), outline.DrawPoints()) << "the rubber band alone";
    outline.AddVertex({30, 40});
    outline.MovePointer({50, 10}, 3);
    EXPECT_EQ(Pts({{1, 2}, {30, 40}, {50, 10}}), outline.DrawPoints());
    outline.Cancel();
    EXPECT_TRUE(outline.DrawPoints().empty());
}
