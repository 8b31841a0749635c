// The paint brush on the real editor page: the painting and erasing formulas on hand-worked rows, full strength
// making a transparent pixel fully opaque, erasing at full and half opacity, Shift on the background and in the
// middle of a stroke, repainting within a stroke, the colour item with a cancelled picker and the colour setting, and
// undo and redo of its steps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Tools/Paint/FreePaintTool.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Tools/Paint/PaintToolFixture.h"

namespace
{
// Drives CFreePaintTool on a small page and compares single pixels, whole layer images or document
// streams with expected values. Tests that need a floating layer add it before entering the tool,
// then set brush, colour and Shift and stroke through the window's input; the formula test writes
// the stroke mask by hand and calls OnUpdateImage instead. Which layer is current matters, because
// Shift erases on the floating layer but still paints on the background. Entering reads the stored
// colour, and leaving writes it back and collapses the strokes of that use into one step.
constexpr int W = 100;
constexpr int H = 70;
// The floating layer: 60 x 40 at (20, 10).
const CPointI LAYER_OFFSET(20, 10);
constexpr int LAYER_W = 60;
constexpr int LAYER_H = 40;

class FreePaintToolTest : public PaintToolFixture<CFreePaintTool>
{
protected:
    void SetUp() override
    {
        EditViewCommandFixture::SetUp();
        ASSERT_TRUE(Open(W, H, CToolManagement::ID_FREE_PAINT));
        // Entering the tool reads these three values, so each test starts from white unless it
        // stores other numbers before Enter or sets m_Color after it.
        for (const wchar_t* pszKey : {L"R", L"G", L"B"})
            g_Data.WriteProfileInt(L"FreePaintTool", pszKey, 65535);
    }
    // A floating layer of one pixel value, made current.
    void AddLayer(CPixel16 px)
    {
        // The 2 also proves that the page held just the background before the call. A failed
        // assertion leaves only this helper, so the calling test would run on with the offset
        // unset.
        ASSERT_EQ(2, Doc().AddImageLayer(TestImages::Flat16(LAYER_W, LAYER_H, px).get(), L"floating", -1));
        Doc().GetCurLayer()->m_ptOffset = LAYER_OFFSET;
    }
    // Hands the key event straight to the tool, so no window focus is needed. The event type and
    // its Shift flag change together, and the erase state lasts until the opposite call.
    void SetShift(bool bDown)
    {
        wxKeyEvent evt(bDown ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        evt.SetShiftDown(bDown);
        m_tool.OnKeyStateChanged(evt);
    }
    // The layer pixel under a document point.
    CPixel16 At(wxPoint ptDoc)
    {
        // Layer pixels are counted from the layer's own corner: with the offset (20, 10), document
        // point (40, 30) is layer pixel (20, 20). Callers keep the point over the layer.
        const CPointI off = Doc().GetCurLayer()->m_ptOffset;
        return Layer().GetPixel(ptDoc.x - off.x, ptDoc.y - off.y);
    }
};
} // namespace

TEST_F(FreePaintToolTest, PaintingAndErasingFollowTheirFormulasAtEachStrength)
{
    // The alpha rule keeps the larger of the old alpha and 257 x m: with m = 64 that is 16448, so
    // an alpha of 30000 stays. Erasing scales the alpha by (255 - m) / 255 instead: with m = 127,
    // 65535 x 128 / 255 = 32896.
    const struct
    {
        const char* pszCase;
        CPixel16 o, c;
        int m;
        bool bErase;
        CPixel16 want; // worked by hand from the rule: (o x (255 - m) + c x m) / 255; alpha max(p, 257 m)
    } rgRows[] = {
        {"full strength", CPixel16(10000, 20000, 30000, 65535), CPixel16(65535, 0, 65535), 255, false,
         CPixel16(65535, 0, 65535, 65535)},
        {"half strength", CPixel16(10000, 20000, 30000, 65535), CPixel16(65535, 0, 65535), 128, false,
         CPixel16(37876, 9960, 47837, 65535)},
        {"full strength on transparency", CPixel16(0, 0, 0, 0), CPixel16(65535, 65535, 65535), 255, false,
         CPixel16(65535, 65535, 65535, 65535)},
        {"soft edge on transparency", CPixel16(0, 0, 0, 0), CPixel16(65535, 65535, 65535), 100, false,
         CPixel16(25700, 25700, 25700, 25700)},
        {"alpha above the strength stays", CPixel16(40000, 40000, 40000, 30000), CPixel16(0, 0, 0), 64, false,
         CPixel16(29960, 29960, 29960, 30000)},
        {"erase full strength", CPixel16(1000, 2000, 3000, 65535), CPixel16(65535, 0, 0), 255, true,
         CPixel16(1000, 2000, 3000, 0)},
        {"erase half strength", CPixel16(1000, 2000, 3000, 65535), CPixel16(65535, 0, 0), 127, true,
         CPixel16(1000, 2000, 3000, 32896)},
    };
    const wxPoint pt(40, 30);
    for (const auto& r : rgRows)
    {
        SCOPED_TRACE(r.pszCase);
        // The last case's layer goes first, since AddLayer expects to bring the count to exactly
        // 2.
        while (Doc().GetLayerCount() > 1)
            Doc().DeleteLayer(Doc().GetLayerCount() - 1);
        AddLayer(r.o);
        ASSERT_TRUE(Enter());
        m_tool.m_Color = r.c;
        SetShift(r.bErase);
        ASSERT_TRUE(m_tool.StartPaint());
        // One mask pixel and a 1 x 1 dirty rectangle replace a real brush, so the strength is
        // exactly m, with no softness or opacity rounding mixed in. Both must be set after
        // StartPaint and before OnUpdateImage.
        m_tool.m_StrokeMask.Set(pt.x, pt.y, uint8_t(r.m));
        m_tool.m_rcDirty = CRectI(pt.x, pt.y, 1, 1);
        m_tool.OnUpdateImage();
        EXPECT_EQ(r.want, At(pt));
        EXPECT_EQ(r.o, At(pt + wxPoint(0, 1))) << "a pixel the stroke did not reach";
        // Clearing the flag directly drops the stroke without going through EndPaint.
        m_tool.m_bPainting = false;
        SetShift(false);
        Leave();
    }
}

TEST_F(FreePaintToolTest, ErasingAtHalfOpacityKeeps128Of255OfTheStartAlphaHoweverOftenPassed)
{
    AddLayer(CPixel16(30000, 30000, 30000, 50000));
    ASSERT_TRUE(Enter());
    // Half opacity gives a mask of 255 x 50 / 100 = 127, which leaves 255 - 127 = 128 parts of the
    // alpha.
    SetBrush(9, 0, 50);
    SetShift(true);
    EXPECT_EQ(TOOL_CURSOR_ERASER, m_tool.m_nCursorType);
    // The pixel at x 45 is passed three times in one stroke, yet 50000 falls to 25098 just once,
    // because the mask keeps a maximum and does not add up.
    Stroke(wxPoint(30, 30), {wxPoint(60, 30), wxPoint(30, 30), wxPoint(60, 30)});
    EXPECT_EQ(50000 * 128 / 255, At(wxPoint(45, 30)).a);
    EXPECT_EQ(30000, At(wxPoint(45, 30)).r) << "erasing keeps the colour";
    // The new stroke begins with a new mask, so the same rule applies again: 25098 becomes 12598.
    Stroke(wxPoint(45, 30));
    EXPECT_EQ(25098 * 128 / 255, At(wxPoint(45, 30)).a) << "a new stroke starts from what the last one left";
    SetShift(false);
    EXPECT_EQ(TOOL_CURSOR_CROSS, m_tool.m_nCursorType);
}

TEST_F(FreePaintToolTest, ShiftOnTheBackgroundStillPaints)
{
    ASSERT_TRUE(Enter());
    SetBrush(9, 0, 100);
    m_tool.m_Color = CPixel16(0, 65535, 0);
    SetShift(true);
    EXPECT_FALSE(m_tool.m_bErase);
    Stroke(wxPoint(50, 35));
    const CPixel16 px = Layer().GetPixel(50, 35);
    EXPECT_EQ(CPixel16(0, 65535, 0, 65535), px);
}

TEST_F(FreePaintToolTest, ShiftInTheMiddleOfAStrokeRecomputesTheRestAsErasing)
{
    AddLayer(CPixel16(10000, 10000, 10000, 65535));
    ASSERT_TRUE(Enter());
    SetBrush(5, 0, 100);
    m_tool.m_Color = CPixel16(65535, 0, 0);
    Press(wxPoint(25, 20));
    DragThrough({wxPoint(35, 20)});
    EXPECT_EQ(CPixel16(65535, 0, 0, 65535), At(wxPoint(30, 20))) << "painted";
    // Shift arrives with the button still down, so the same stroke and its mask go on; only what
    // is recomputed from here uses the erase rule.
    SetShift(true);
    DragThrough({wxPoint(70, 20)});
    Release(wxPoint(70, 20));
    EXPECT_EQ(CPixel16(10000, 10000, 10000, 0), At(wxPoint(60, 20))) << "erased after Shift";
    // The second segment's area reaches back over the first: there the paint stays and the alpha goes.
    EXPECT_EQ(CPixel16(65535, 0, 0, 0), At(wxPoint(36, 20)));
    EXPECT_EQ(CPixel16(65535, 0, 0, 65535), At(wxPoint(25, 20))) << "beyond the recomputed area nothing changes";
}

TEST_F(FreePaintToolTest, RepaintingWithinAStrokeGivesWhatPaintingOnceGives)
{
    AddLayer(CPixel16(5000, 40000, 20000, 40000));
    ASSERT_TRUE(Enter());
    SetBrush(14, 60, 70);
    m_tool.m_Color = CPixel16(60000, 1000, 30000);
    CHalvicImage16 before;
    // The copy is taken before the first stroke, so that both strokes can start from identical
    // pixels.
    ASSERT_TRUE(before.DuplicateFrom(&Layer()));
    Stroke(wxPoint(30, 25), {wxPoint(60, 35)});
    CHalvicImage16 once;
    ASSERT_TRUE(once.DuplicateFrom(&Layer()));
    ASSERT_FALSE(SameImage(before, once));
    // Puts the start pixels back under the tool. Without this the second stroke would blend over
    // the first one's result and the images could not match.
    std::memcpy(Layer().m_pBits, before.m_pBits, before.m_nbyteSize);
    // All the points lie on the first stroke's line, (45, 30) being its midpoint, so the extra
    // passes cover no new pixels.
    Stroke(wxPoint(30, 25), {wxPoint(60, 35), wxPoint(30, 25), wxPoint(60, 35), wxPoint(45, 30)});
    EXPECT_TRUE(SameImage(once, Layer()));
}

TEST_F(FreePaintToolTest, TheColourItemKeepsTheColourOnCancelAndTheColourIsAlwaysWritten)
{
    g_Data.WriteProfileInt(L"FreePaintTool", L"R", 70000); // a hand-edited value is clamped
    g_Data.WriteProfileInt(L"FreePaintTool", L"G", -3);
    g_Data.WriteProfileInt(L"FreePaintTool", L"B", 1234);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(CPixel16(65535, 0, 1234), m_tool.m_Color);
    const CPixel8 swatch = m_tool.m_Swatch.GetPixel(12, 12);
    EXPECT_EQ(255, swatch.r);
    EXPECT_EQ(0, swatch.g);

    // Alpha 0 in the scripted answer stands for a cancelled picker; the accepted answer further
    // down carries 65535.
    s_pxAnswer = CPixel16(1, 2, 3, 0); // Cancel
    m_host.m_rgCalls.clear();
    // The click is only queued here; Pump delivers it, so the checks have to come after that.
    View().PostMessage(MSG_PANEL_CLICKED, CFreePaintTool::ITEM_COLOR, 0, &m_tool.m_Panel);
    m_h.Pump();
    EXPECT_EQ((std::vector<std::string>{"pick"}), m_host.m_rgCalls);
    EXPECT_EQ(CPixel16(65535, 0, 1234), s_pxAsked) << "opened with the colour";
    EXPECT_EQ(CPixel16(65535, 0, 1234), m_tool.m_Color);
    Leave();
    // The default of -1 would show a missing entry. R was stored as 70000 and G as -3, so 65535
    // and 0 prove that leaving wrote the clamped colour.
    EXPECT_EQ(65535, g_Data.GetProfileInt(L"FreePaintTool", L"R", -1));
    EXPECT_EQ(0, g_Data.GetProfileInt(L"FreePaintTool", L"G", -1)) << "written although unchanged";
    EXPECT_EQ(1234, g_Data.GetProfileInt(L"FreePaintTool", L"B", -1));

    ASSERT_TRUE(Enter());
    s_pxAnswer = CPixel16(100, 200, 300, 65535);
    View().PostMessage(MSG_PANEL_CLICKED, CFreePaintTool::ITEM_COLOR, 0, &m_tool.m_Panel);
    m_h.Pump();
    EXPECT_EQ(CPixel16(100, 200, 300), m_tool.m_Color);
    Leave();
    EXPECT_EQ(300, g_Data.GetProfileInt(L"FreePaintTool", L"B", -1));
}

TEST_F(FreePaintToolTest, UndoAndRedoOfTheStrokeStepAndTheCollapsedStepAreExact)
{
    AddLayer(CPixel16(12000, 24000, 36000, 65535));
    RecordOpen();
    // Taken after RecordOpen, which restores the document from the undo store, so the byte
    // comparison is between two restored states.
    const std::vector<uint8_t> rgOpen = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(10, 50, 80);
    m_tool.m_Color = CPixel16(65535, 30000, 0);
    Stroke(wxPoint(25, 15), {wxPoint(50, 30)});
    ASSERT_EQ(HIS_TYPE_RECT, LastStepType());
    ExpectUndoRedoExact(rgOpen);
    // The restore replaced the document's layers: the tool, left now, has nothing to collapse.
    Leave();
    // Two steps are the opening record and the one stroke.
    ASSERT_EQ(2u, Steps());

    const std::vector<uint8_t> rgOne = Stream();
    ASSERT_TRUE(Enter());
    SetBrush(10, 50, 80);
    Stroke(wxPoint(70, 40), {wxPoint(40, 45)});
    // Before leaving there are four steps: the opening, the first use's stroke and these two.
    // Collapsing the two gives the three expected below.
    Stroke(wxPoint(30, 20), {wxPoint(32, 40)});
    Leave();
    ASSERT_EQ(3u, Steps()) << "the use's two strokes became one step";
    EXPECT_EQ(std::wstring(Str("hisFreePaint")), LastStepName());
    ExpectWholeLayerStep();
    // One undo has to take back both strokes of the second use and land on the state after the
    // first use, not between the two.
    ExpectUndoRedoExact(rgOne);
}
