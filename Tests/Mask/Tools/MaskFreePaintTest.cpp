// The free-paint brush on a matting page: the add, erase and colour-recovery rule by hand-computed values, repainting
// within a stroke against a second stroke, Shift switching the mode only between strokes, the option bar's switches
// and cursors, and the smart edge: confined to 10 pixels around the stroke, bringing a rough band closer to the true
// alpha of a flat-coloured composite, leaving the stroke's alpha on a failed or cancelled solve, and coming back
// whole, band included, from undo and redo.
#include "Src/Mask/Tools/MaskFreePaint.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Mask/Document/MaskHistory.h"
#include "Src/Mask/Tools/MaskBandSolve.h"
#include "Tests/Common/SyntheticComposite.h"
#include "Tests/Mask/Tools/RetouchTestSupport.h"

using namespace RetouchTest;

namespace
{
const CPixel16 SOURCE_COLOUR(40000, 30000, 20000);
const CPixel16 START_COLOUR(1000, 2000, 3000);

class MaskFreePaintTest : public CRetouchStage
{
protected:
    CMaskFreePaint& Tool() { return ToolPage().GetFreePaint(); }
    void OpenFlat(uint32_t w, uint32_t h) { OpenOn(TestImages::Flat16(w, h, SOURCE_COLOUR)); }

    static void Click(CMaskFreePaint& tool, uint32_t nItem)
    {
        wxSharedPtr<SPRITE_MES> pMes(new SPRITE_MES);
        pMes->nMessage = MSG_PANEL_CLICKED;
        pMes->wParam = nItem;
        tool.ProcessMessage(pMes);
    }
    static void Shift(CMaskFreePaint& tool, bool bDown)
    {
        wxKeyEvent evt(bDown ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
        evt.m_keyCode = WXK_SHIFT;
        evt.m_shiftDown = true; // the key's own event decides, whatever the modifiers say
        EXPECT_TRUE(tool.OnKeyStateChanged(evt));
    }
};

// ==================================================================== the rule

TEST_F(MaskFreePaintTest, AddEraseAndRecoverByHandComputedValues)
{
    // Working colour START_COLOUR with alpha S.A, the photo SOURCE_COLOUR; one pixel a case, painted with a.
    struct CASE
    {
        uint16_t nStartAlpha;
        uint8_t a;
        bool bAdd, bRecover;
        uint16_t nAlpha, nRed; // expected
    } rgCases[] = {
        {0, 255, true, true, 65535, 40000},        // full paint: opaque, and the photo's colour exactly
        {20000, 255, true, true, 65535, 40000},
        {20000, 255, false, true, 0, 1000},        // erasing keeps the colour
        {0, 128, true, true, 32896, 20576},        // 128 x 65535 / 255; h = 128: (40000 x 128 + 1000 x 127) / 255
        {0, 128, true, false, 32896, 1000},        // without recovery the colour stays
        {65535, 128, false, true, 32639, 1000},    // 65535 x 127 / 255
        {65535, 1, true, true, 65535, 40000},      // already opaque: h = 255 brings the photo's colour back
        {1000, 0, true, true, 1000, 1000},         // no paint, no change
    };
    OpenFlat(40, 10);
    CMaskFreePaint& tool = Tool();
    Choose(tool);
    for (size_t i = 0; i < std::size(rgCases); ++i)
    {
        CPixel16 px = START_COLOUR;
        px.a = rgCases[i].nStartAlpha;
        *Doc().m_imgWork.GetBuffer(int(i), 5) = px;
    }
    // One stroke for each mode and switch, painting its own cases' pixels with their a.
    tool.m_bRecordUndo = false;
    for (const bool bAdd : {true, false})
        for (const bool bRecover : {true, false})
        {
            tool.StartPaint();
            tool.m_bAddMode = bAdd;
            tool.m_bRecoverColor = bRecover;
            for (size_t i = 0; i < std::size(rgCases); ++i)
                if (rgCases[i].bAdd == bAdd && rgCases[i].bRecover == bRecover)
                    tool.m_PaintMask.Set(int(i), 5, rgCases[i].a);
            tool.m_rcSegment = CRectI(0, 5, 40, 1);
            tool.OnUpdateImage();
            tool.EndPaint();
        }
    for (size_t i = 0; i < std::size(rgCases); ++i)
    {
        const CASE& c = rgCases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << " S.A " << c.nStartAlpha << " a " << int(c.a));
        const CPixel16 px = *Doc().m_imgWork.GetBuffer(int(i), 5);
        EXPECT_EQ(c.nAlpha, px.a);
        EXPECT_EQ(c.nRed, px.r);
        if (c.nRed == SOURCE_COLOUR.r)
        {
            EXPECT_EQ(SOURCE_COLOUR.g, px.g);
            EXPECT_EQ(SOURCE_COLOUR.b, px.b);
        }
    }
    EXPECT_TRUE(Doc().m_bContentChanged);
}

TEST_F(MaskFreePaintTest, RepaintingWithinAStrokeDoesNotCompoundButASecondStrokeDoes)
{
    OpenFlat(80, 60);
    CMaskFreePaint& tool = Tool();
    Choose(tool);
    for (uint32_t i = 0; i < Doc().m_imgWork.m_nTotalPixel; ++i)
        Doc().m_imgWork.m_pBits[i].a = 10000;
    SetBrush(tool, /*nSize=*/10, /*nSoftness=*/80, /*nOpacity=*/40);
    tool.StartPaint();
    Paint(tool, {{20, 20}, {40, 30}, {55, 25}});
    const auto pOnce = Snapshot();
    Paint(tool, {{20, 20}, {40, 30}, {55, 25}});
    Paint(tool, {{55, 25}, {40, 30}, {20, 20}});
    EXPECT_TRUE(TestImages::ImagesNear(*pOnce, Doc().m_imgWork, 0)) << "the same stroke twice: the same document";
    tool.EndPaint();
    EXPECT_GT(pOnce->GetPixel(40, 30).a, 10000);
    EXPECT_LT(pOnce->GetPixel(40, 30).a, 65535) << "40 % paint stops short of opaque";

    Stroke(tool, {{20, 20}, {40, 30}, {55, 25}});
    EXPECT_GT(Doc().m_imgWork.GetPixel(40, 30).a, pOnce->GetPixel(40, 30).a) << "a new stroke starts from the result";
}

// ==================================================================== mode, switches and cursors

TEST_F(MaskFreePaintTest, ShiftSwitchesTheModeBetweenStrokesOnly)
{
    OpenFlat(60, 40);
    CMaskFreePaint& tool = Tool();
    tool.m_bAddMode = false;
    Choose(tool);
    EXPECT_TRUE(tool.m_bAddMode) << "entering the tool adds";
    EXPECT_EQ(TOOL_CURSOR_PENCIL_ADD, tool.GetCursorType());

    Shift(tool, /*bDown=*/true);
    EXPECT_FALSE(tool.m_bAddMode);
    EXPECT_EQ(TOOL_CURSOR_PENCIL_SUBTRACT, tool.GetCursorType());
    Shift(tool, /*bDown=*/false);
    EXPECT_TRUE(tool.m_bAddMode);

    // During a stroke the key changes nothing, in either direction.
    SetBrush(tool, /*nSize=*/6, /*nSoftness=*/0, /*nOpacity=*/100);
    tool.StartPaint();
    Paint(tool, {{10, 10}});
    Shift(tool, /*bDown=*/true);
    EXPECT_TRUE(tool.m_bAddMode);
    Paint(tool, {{10, 10}, {30, 10}});
    EXPECT_EQ(65535, Doc().m_imgWork.GetPixel(30, 10).a);
    // When the stroke ends the mode follows the key as the window holds it: released here.
    tool.EndPaint();
    EXPECT_TRUE(tool.m_bAddMode);

    // Held when a stroke ends: the next stroke erases.
    m_h.KeyDown(WXK_SHIFT);
    tool.StartPaint();
    Paint(tool, {{10, 20}});
    tool.EndPaint();
    EXPECT_FALSE(tool.m_bAddMode);
    Stroke(tool, {{10, 30}, {20, 30}});
    EXPECT_EQ(0, Doc().m_imgWork.GetPixel(15, 30).a);
}

TEST_F(MaskFreePaintTest, TheSwitchesToggleWithTheirCheckBoxIcons)
{
    OpenFlat(60, 40);
    CMaskFreePaint& tool = Tool();
    ASSERT_EQ(3, tool.m_Panel.GetItemCount());
    const struct
    {
        uint32_t nID;
        wxRect rc;
        const char* pszText;
        bool CMaskFreePaint::*pFlag;
        bool bInitial;
    } rgItems[] = {
        {30002, wxRect(120, 2, 170, 36), "recovorgcolor", &CMaskFreePaint::m_bRecoverColor, true},
        {30003, wxRect(290, 2, 170, 36), "smartedge", &CMaskFreePaint::m_bSmartEdge, false},
    };
    for (const auto& item : rgItems)
    {
        SCOPED_TRACE(item.nID);
        const auto pItem = tool.m_Panel.GetItem(item.nID);
        ASSERT_TRUE(pItem);
        EXPECT_EQ(item.rc, pItem->rect);
        EXPECT_EQ(1, pItem->nKind);
        EXPECT_STREQ(Str(item.pszText), pItem->szText);
        EXPECT_STREQ(L"", pItem->szTip);
        EXPECT_TRUE(pItem->bEnabled);
        EXPECT_EQ(item.bInitial, tool.*item.pFlag);
        for (const bool bExpected : {!item.bInitial, item.bInitial})
        {
            Click(tool, item.nID);
            EXPECT_EQ(bExpected, tool.*item.pFlag);
            const CHalvicImage8& cell = *tool.m_CheckIcons[bExpected ? 1u : 0u];
            const CHalvicImage8& icon = tool.m_Panel.GetItem(item.nID)->imgIcon;
            ASSERT_EQ(cell.m_nWidth, icon.m_nWidth);
            EXPECT_TRUE(std::equal(cell.m_pBits, cell.m_pBits + cell.m_nTotalPixel, icon.m_pBits))
                << "the icon is the check box's " << (bExpected ? "checked" : "unchecked") << " cell";
        }
    }
    EXPECT_EQ(20u, tool.m_CheckIcons[0]->m_nWidth);
}

// ==================================================================== the smart edge

TEST_F(MaskFreePaintTest, TheSmartEdgeChangesAlphaOnlyWithin10PixelsOfTheStrokeAndBringsTheBandCloserToTheTruth)
{
    OpenFlatComposite(140, 100);
    CMaskFreePaint& tool = Tool();
    Choose(tool);
    RoughAlpha();
    tool.m_bSmartEdge = true;
    // A faint brush: the stroke hardly moves the alpha, the band solve does the work.
    SetBrush(tool, /*nSize=*/8, /*nSoftness=*/30, /*nOpacity=*/2);
    std::unique_ptr<CHalvicImage16> pStroked;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        pStroked = Snapshot(); // the document as the stroke left it, before the solve ran
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_EQ(nullptr, m_worker.Jobs()[0].pDst) << "the solve works on its own planes";
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    Stroke(tool, {{15, 15}, {70, 50}, {125, 85}});
    ASSERT_TRUE(pStroked);
    const std::vector<uint8_t> band = BandOf(tool.m_PaintMask);
    BAND_COUNTS counts;
    CountBandChanges(*pStroked, Doc().m_imgWork, band, &counts);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(counts.nOutside, 5000);
    EXPECT_GT(counts.nChanged, 100);
    const double dBefore = BandSAD(*pStroked, band), dAfter = BandSAD(Doc().m_imgWork, band);
    EXPECT_LT(dAfter, dBefore * 0.8) << "band SAD before " << dBefore << " after " << dAfter;
}

TEST_F(MaskFreePaintTest, AFailedOrCancelledSolveLeavesTheStrokesAlphaAndTheStepIsStillWritten)
{
    struct CASE
    {
        const char* pszWhat;
        std::function<void(CSpriteHarness&, CPopupSprite&, CSteppedWorker&)> fnEnd;
    } rgCases[] = {
        {"the solve fails", [](CSpriteHarness&, CPopupSprite&, CSteppedWorker& w) { w.Finish(false); }},
        {"the user closes the box",
         [](CSpriteHarness& h, CPopupSprite& box, CSteppedWorker&) {
             h.Click(static_cast<CDialogSprite&>(box).GetCloseButton());
         }},
    };
    OpenFlatComposite(80, 60);
    CMaskFreePaint& tool = Tool();
    Choose(tool);
    RoughAlpha();
    tool.m_bSmartEdge = true;
    SetBrush(tool, /*nSize=*/6, /*nSoftness=*/30, /*nOpacity=*/50);
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::unique_ptr<CHalvicImage16> pStroked;
        CRectI rcStroke;
        m_h.ExpectModal(CModalScript().Do(c.pszWhat, [&](CSpriteHarness& h, CPopupSprite& box) {
            pStroked = Snapshot();
            rcStroke = tool.m_rcChanged;
            c.fnEnd(h, box, m_worker);
        }));
        const int nSteps = m_page.GetHistory().GetTotalStep();
        Stroke(tool, {{20, 20}, {50, 40}});
        ASSERT_TRUE(pStroked);
        EXPECT_TRUE(TestImages::ImagesNear(*pStroked, Doc().m_imgWork, 0));
        EXPECT_EQ(nSteps + 1, m_page.GetHistory().GetTotalStep());
        EXPECT_EQ(MASK_HIS_REGION, m_page.GetHistory().m_rgIndex.back().nType);
        EXPECT_EQ(rcStroke, tool.m_rcChanged) << "nothing solved: the step covers the stroke alone";
        EXPECT_FALSE(m_worker.IsBusy());
    }
}

TEST_F(MaskFreePaintTest, UndoThenRedoOfASmartEdgeStrokeGivesBackTheBandToo)
{
    OpenFlatComposite(120, 90);
    CMaskFreePaint& tool = Tool();
    Choose(tool);
    RoughAlpha();
    RecordWorkingImage();
    const auto pBefore = Snapshot();
    tool.m_bSmartEdge = true;
    SetBrush(tool, /*nSize=*/6, /*nSoftness=*/30, /*nOpacity=*/3);
    CRectI rcStroke;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        rcStroke = tool.m_rcChanged;
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    Stroke(tool, {{30, 30}, {90, 60}});
    const auto pAfter = Snapshot();
    // The step's rectangle is the stroke's grown by the band.
    EXPECT_EQ(MaskBandSolve::BandRect(rcStroke, 120, 90), tool.m_rcChanged);
    // The band reaches beyond the stroke's own rectangle, where the solve moved the alpha well past the undo file's
    // 8-bit steps: without the grown step those pixels would come back as they were before the stroke.
    int nBeyond = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if ((x < rcStroke.x || x >= rcStroke.Right() || y < rcStroke.y || y >= rcStroke.Bottom()) &&
                std::abs(pAfter->GetPixel(x, y).a - pBefore->GetPixel(x, y).a) > 2000)
                ++nBeyond;
    ASSERT_GT(nBeyond, 0);

    // The undo file keeps 8 bits a component: alpha comes back within one 8-bit step.
    constexpr int QUANTUM = 257;
    m_page.Undo();
    EXPECT_LE(MaxAlphaError(*pBefore, Doc().m_imgWork), QUANTUM) << "undo: as before the stroke";
    m_page.Redo();
    EXPECT_LE(MaxAlphaError(*pAfter, Doc().m_imgWork), QUANTUM) << "redo: as after the stroke, band included";
}
} // namespace
