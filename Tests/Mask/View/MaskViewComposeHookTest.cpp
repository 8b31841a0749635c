// The mask view's render-hook decisions on an injected clock: composition requests, repaints, the ants phase, the
// fade of the original, and the marching-ants pattern.
#include "Src/Mask/View/MaskViewRenderHook.h"

#include "Src/Mask/View/MaskViewCompositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace
{
constexpr int64_t SECOND = 1000000;

// A clock the test moves by hand.
struct FAKE_CLOCK
{
    int64_t nNow = 0;
    MaskViewClock Fn()
    {
        return [this] { return nNow; };
    }
};

TEST(MaskViewComposeTest, FadeFallsFromFullToNothingAfterTheMouseRests)
{
    const struct
    {
        int64_t nElapsed;
        int nOpacity;
    } rgCases[] = {
        {0, 256},
        {-5 * SECOND, 256},        // a movement stamped after now still shows the original
        {750000, 256},             // held for 0.75 s
        {750001, 256},             // 256 - 1 x 96 / 100000 truncates to 256
        {850000, 160},             // 0.1 s later: 96 less
        {950000, 64},
        {1016666, 1},              // 256 - 266666 x 96 / 100000 = 256 - 255
        {1016667, 0},
        {1020000, 0},              // 256 - 259, clamped
        {3600 * SECOND, 0},        // and 0 for as long as the mouse rests
        {std::numeric_limits<int64_t>::max(), 0},
        {std::numeric_limits<int64_t>::min(), 256},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(CMaskViewRenderHook::FadeOpacity(c.nElapsed), c.nOpacity) << c.nElapsed;
}

TEST(MaskViewComposeTest, FadeRunsOnTheInjectedClock)
{
    FAKE_CLOCK clock;
    CMaskViewRenderHook hook(clock.Fn());
    MASK_RENDER_STATE state;
    state.bHasDocument = true;
    state.bDisplayEmpty = false;
    state.bFadeTool = true;
    clock.nNow = 40 * SECOND;
    state.nLastMoveMicros = hook.Now();
    const struct
    {
        int64_t nAfter;
        int nOpacity;
    } rgSteps[] = {{0, 256}, {750000, 256}, {850000, 160}, {1020000, 0}, {100 * SECOND, 0}};
    for (const auto& s : rgSteps)
    {
        clock.nNow = 40 * SECOND + s.nAfter;
        const MASK_RENDER_PLAN plan = hook.Plan(state);
        EXPECT_TRUE(plan.bSetOpacity);
        EXPECT_EQ(plan.nOpacity, s.nOpacity) << s.nAfter;
    }
    // Without a tool that shows the original on moves the opacity is left alone.
    state.bFadeTool = false;
    EXPECT_FALSE(hook.Plan(state).bSetOpacity);
}

TEST(MaskViewComposeTest, RenderHookDecisions)
{
    struct CASE
    {
        const char* pszWhat;
        MASK_RENDER_STATE state;
        bool bBaseOnly, bClear, bPost;
        MaskRepaint repaint;
        bool bOutline, bResult;
    };
    auto make = [](bool bDoc, bool bEmpty, bool bChanged, bool bRedraw, bool bOutline) {
        MASK_RENDER_STATE s;
        s.bHasDocument = bDoc;
        s.bDisplayEmpty = bEmpty;
        s.bContentChanged = bChanged;
        s.bRedraw = bRedraw;
        s.bHasOutline = bOutline;
        s.bFadeTool = true; // ignored when only the base renders
        return s;
    };
    // The time stays in second 0, the hook's first phase: no phase change in these cases.
    const CASE rgCases[] = {
        {"no picture yet: ask for one, render as the base", make(true, true, true, true, true), true, false, true,
         MaskRepaint::None, false, false},
        {"nothing to do", make(true, false, false, false, true), false, false, false, MaskRepaint::None, false, false},
        {"document changed: clear and ask", make(true, false, true, false, false), false, true, true,
         MaskRepaint::None, false, false},
        {"redraw with outline", make(true, false, false, true, true), false, false, false, MaskRepaint::Whole, true,
         true},
        {"redraw without outline", make(true, false, true, true, false), false, true, true, MaskRepaint::Whole,
         false, true},
        {"no document, no picture", make(false, true, false, true, true), false, false, false, MaskRepaint::None,
         false, false},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        FAKE_CLOCK clock;
        CMaskViewRenderHook hook(clock.Fn());
        const MASK_RENDER_PLAN plan = hook.Plan(c.state);
        EXPECT_EQ(plan.bBaseRenderOnly, c.bBaseOnly);
        EXPECT_EQ(plan.bClearContentChanged, c.bClear);
        EXPECT_EQ(plan.bPostUpdate, c.bPost);
        EXPECT_EQ(plan.repaint, c.repaint);
        EXPECT_EQ(plan.bDrawOutline, c.bOutline);
        EXPECT_EQ(plan.bResult, c.bResult);
        EXPECT_EQ(plan.bSetOpacity, !c.bBaseOnly);
    }
}

TEST(MaskViewComposeTest, AntsMoveOncePerSecondOfRenderTime)
{
    FAKE_CLOCK clock;
    CMaskViewRenderHook hook(clock.Fn());
    MASK_RENDER_STATE state;
    state.bHasDocument = true;
    state.bDisplayEmpty = false;
    state.bHasOutline = true;
    const struct
    {
        unsigned int nTimeMs;
        bool bOutline;
        MaskRepaint repaint;
        uint32_t nPhase;
    } rgSteps[] = {
        {0, true, MaskRepaint::None, 0},
        {999, true, MaskRepaint::None, 0},
        {1000, true, MaskRepaint::ImageRect, 1},
        {1999, true, MaskRepaint::None, 1},
        {2500, false, MaskRepaint::None, 2}, // the phase moves on, but there is no outline to draw
        {2600, true, MaskRepaint::None, 2},
        {7000, true, MaskRepaint::ImageRect, 7},
        {3000, true, MaskRepaint::ImageRect, 3}, // a clock that restarts is a change as well
    };
    for (const auto& s : rgSteps)
    {
        state.nTimeMs = s.nTimeMs;
        state.bHasOutline = s.bOutline;
        const MASK_RENDER_PLAN plan = hook.Plan(state);
        EXPECT_EQ(plan.repaint, s.repaint) << s.nTimeMs;
        EXPECT_EQ(plan.bDrawOutline, s.repaint != MaskRepaint::None) << s.nTimeMs;
        EXPECT_EQ(hook.GetAntsPhase(), s.nPhase) << s.nTimeMs;
    }
}

// The canvas row as letters: W white, G green, B blue, . untouched (grey 7).
std::string Letters(const CHalvicImage8& canvas, int y)
{
    std::string sz;
    for (int x = 0; x < static_cast<int>(canvas.m_nWidth); ++x)
    {
        const CPixel8 px = canvas.GetPixel(x, y);
        if (px.a != 77)
            return "alpha changed";
        if (px == CPixel8(255, 255, 255, 77))
            sz += 'W';
        else if (px == CPixel8(0, 255, 0, 77))
            sz += 'G';
        else if (px == CPixel8(0, 0, 255, 77))
            sz += 'B';
        else if (px == CPixel8(7, 7, 7, 77))
            sz += '.';
        else
            sz += '?';
    }
    return sz;
}

TEST(MaskViewComposeTest, AntsPatternMovesOnePixelPerDrawing)
{
    // An outline of channel 0 along row 0 and of channel 1 along row 1, drawn at the image rectangle's origin.
    CChannel8 outline;
    ASSERT_TRUE(outline.Create(12, 2));
    for (int x = 0; x < 12; ++x)
    {
        outline.Set(x, 0, MASK_OUTLINE_INSIDE);
        outline.Set(x, 1, MASK_OUTLINE_OUTER);
    }
    // Drawing n: white where ((i + j + n mod 4) / 4) mod 2 equals (n / 4) mod 2.
    const struct
    {
        const char* pszRow0;
        const char* pszRow1;
    } rgDrawings[] = {
        {"WWWGGGGWWWWG", "WWBBBBWWWWBB"}, // n = 1
        {"WWGGGGWWWWGG", "WBBBBWWWWBBB"}, // n = 2
        {"WGGGGWWWWGGG", "BBBBWWWWBBBB"}, // n = 3
        {"GGGGWWWWGGGG", "BBBWWWWBBBBW"}, // n = 4: colours swap
        {"GGGWWWWGGGGW", "BBWWWWBBBBWW"}, // n = 5
    };
    CMaskViewRenderHook hook;
    for (size_t k = 0; k < std::size(rgDrawings); ++k)
    {
        CHalvicImage8 canvas;
        ASSERT_TRUE(canvas.Create(12, 2));
        std::fill(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel, CPixel8(7, 7, 7, 77));
        hook.BlendingSelection(&canvas, outline, CRectI(0, 0, 12, 2));
        EXPECT_EQ(hook.GetDrawingCount(), k + 1);
        EXPECT_EQ(Letters(canvas, 0), rgDrawings[k].pszRow0) << "drawing " << k + 1;
        EXPECT_EQ(Letters(canvas, 1), rgDrawings[k].pszRow1) << "drawing " << k + 1;
    }
}

TEST(MaskViewComposeTest, AntsDrawOnlyOutlinePixelsInsideTheCanvas)
{
    CChannel8 outline;
    ASSERT_TRUE(outline.Create(4, 3));
    const uint8_t rgValues[12] = {0, 255, 0, 0, 128, 0, 0, 0, 0, 0, 0, 255};
    std::copy(rgValues, rgValues + 12, outline.m_pBits);
    CMaskViewRenderHook hook;
    struct CASE
    {
        const char* pszWhat;
        CRectI rcImage;
        const char* rgRows[3];
        uint32_t nDrawings;
    };
    // Drawing 1 of the rows: (i + j + 1) / 4 even is white, so (0, 1) and (1, 0) are white and (2, 3) green.
    const CASE rgCases[] = {
        {"at the origin", CRectI(0, 0, 4, 3), {".W....", "W.....", "...G.."}, 1},
        {"moved right and down", CRectI(2, 1, 4, 3), {"......", "...W..", "..W..."}, 2},
        {"hanging off the top-left", CRectI(-1, -1, 4, 3), {"......", "..W...", "......"}, 3},
        {"map of another size", CRectI(0, 0, 5, 3), {"......", "......", "......"}, 3},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CHalvicImage8 canvas;
        ASSERT_TRUE(canvas.Create(6, 3));
        std::fill(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel, CPixel8(7, 7, 7, 77));
        hook.BlendingSelection(&canvas, outline, c.rcImage);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(Letters(canvas, y), c.rgRows[y]) << "row " << y;
        EXPECT_EQ(hook.GetDrawingCount(), c.nDrawings);
    }
    hook.BlendingSelection(nullptr, outline, CRectI(0, 0, 4, 3));
    EXPECT_EQ(hook.GetDrawingCount(), 3u);
}
} // namespace
