// The modify-selection tool on a matting page: raising and lowering by coverage with colour recovery on a table of
// hand-computed values, the step's rectangle from the first covered column and row to the image's last ones (also
// when no alpha changed), "start" before the first outline and one step an outline, the mode read from Shift only
// while idle (raising until then), Ctrl's cursors, traces, take-backs, Escape, the cursor table, the switches, a
// failed allocation on entry, and the smart edge: confined to 10 pixels around the changed pixels, the edited alpha
// kept when the solve fails or is cancelled, and undo and redo bringing back the band left of and above the outline.
#include "Src/Mask/Tools/ModifySelectTool.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Matting/Strokes/PolygonSelection.h"
#include "Tests/Mask/Tools/OutlineTestPaths.h"
#include "Tests/Mask/Tools/RetouchTestSupport.h"

using namespace RetouchTest;
using OutlineTest::SquarePath;

namespace
{
constexpr unsigned short KEY_ESCAPE = 27;
const CPixel16 PHOTO_COLOUR(40000, 30000, 20000);
const CPixel16 WORK_COLOUR(1000, 2000, 3000);

class ModifySelectToolTest : public CRetouchStage
{
protected:
    CModifySelectTool& Tool() { return ToolPage().GetModifySelectTool(); }
    // A flat photo; the working image WORK_COLOUR with alpha nAlpha.
    void OpenFlat(uint32_t w, uint32_t h, uint16_t nAlpha)
    {
        OpenOn(TestImages::Flat16(w, h, PHOTO_COLOUR));
        CPixel16 px = WORK_COLOUR;
        px.a = nAlpha;
        std::fill_n(Doc().m_imgWork.m_pBits, Doc().m_imgWork.m_nTotalPixel, px);
        m_page.GetView().SetRatio(1.0);
    }
    CModifySelectTool& Enter()
    {
        CModifySelectTool& tool = Tool();
        Choose(tool);
        return tool;
    }
    // The view's client point over the image point.
    wxPoint At(CPointI p)
    {
        const wxPoint s = Tool().LogicToScreen(wxPoint(p.x, p.y));
        const wxRect rcShow = m_page.GetView().GetRectShow();
        return wxPoint(s.x + rcShow.x, s.y + rcShow.y);
    }
    void Move(CPointI p, int nMods = wxMOD_NONE) { m_h.MouseMove(m_page.GetView(), At(p), nMods); }
    void Click(CPointI p, int nMods = wxMOD_NONE) { m_h.Click(m_page.GetView(), At(p), nMods); }
    // A left press and release with no move before it.
    void Press(CPointI p)
    {
        m_h.LeftDown(m_page.GetView(), At(p));
        m_h.LeftUp(m_page.GetView(), At(p));
    }
    // A polygon by clicks, closed by a click on its first vertex.
    void Polygon(std::initializer_list<CPointI> rg, int nMods = wxMOD_NONE)
    {
        for (const CPointI& p : rg)
            Click(p, nMods);
        Move(*rg.begin(), nMods);
        Click(*rg.begin(), nMods);
    }
    // A trace with the right button held through the points.
    void Trace(const std::vector<CPointI>& rg)
    {
        Move(rg.front());
        m_h.RightDown(m_page.GetView(), At(rg.front()));
        for (const CPointI& p : rg)
            Move(p);
        m_h.RightUp(m_page.GetView(), At(rg.back()));
    }
    // The selection channel as a coverage of nCover over the rectangle, 0 elsewhere.
    void Cover(CModifySelectTool& tool, const CRectI& rc, uint8_t nCover)
    {
        const CHalvicImage16& img = Doc().m_imgWork;
        ASSERT_TRUE(tool.m_chSelection.Create(img.m_nWidth, img.m_nHeight));
        std::fill_n(tool.m_chSelection.m_pBits, tool.m_chSelection.m_nbyteSize, uint8_t(0));
        for (int y = rc.y; y < rc.Bottom(); ++y)
            for (int x = rc.x; x < rc.Right(); ++x)
                tool.m_chSelection.Set(x, y, nCover);
    }
    int Steps() { return m_page.GetHistory().GetTotalStep(); }
    std::vector<int> Kinds()
    {
        std::vector<int> rg;
        for (const auto& e : m_page.GetHistory().m_rgIndex)
            rg.push_back(e.nType);
        return rg;
    }
};

// ==================================================================== the rule

TEST_F(ModifySelectToolTest, RaisingAndLoweringByCoverageByHandComputedValues)
{
    // One pixel a case in row 5; the photo is PHOTO_COLOUR, the working colour WORK_COLOUR.
    struct CASE
    {
        uint16_t nAlpha;
        uint8_t c;
        bool bRaise, bRecover;
        uint16_t nNewAlpha, nNewRed; // expected
        bool bChanged;
    } rgCases[] = {
        {65535, 255, false, true, 0, 1000, true},        // a fully covered opaque pixel lowered: gone, colour kept
        {65535, 255, true, true, 65535, 40000, false},   // raised: opaque with the photo's colour exactly (h = 255)
        {0, 128, true, true, 32896, 20576, true},        // 128 x 65535 / 255; h = 128: (40000 x 128 + 1000 x 127) / 255
        {0, 128, true, false, 32896, 1000, true},        // without recovery the colour stays
        {0, 255, false, true, 0, 1000, false},           // nothing to lower: unchanged and not marked
        {20000, 100, false, true, 12156, 1000, true},    // 20000 x 155 / 255
        {20000, 31, true, true, 25535, 16141, true},     // (31 x 65535 + 20000 x 224) / 255; h = 99
        {20000, 0, true, true, 20000, 1000, false},      // not covered
    };
    OpenFlat(40, 10, 0);
    CModifySelectTool& tool = Enter();
    tool.m_bSmartEdge = false;
    for (size_t i = 0; i < std::size(rgCases); ++i)
        Doc().m_imgWork.GetBuffer(int(i), 5)->a = rgCases[i].nAlpha;
    // One outline for each mode and switch, covering its own cases' pixels with their c.
    for (const bool bRaise : {true, false})
        for (const bool bRecover : {true, false})
        {
            Cover(tool, CRectI(), 0);
            for (size_t i = 0; i < std::size(rgCases); ++i)
            {
                if (rgCases[i].bRaise == bRaise && rgCases[i].bRecover == bRecover)
                    tool.m_chSelection.Set(int(i), 5, rgCases[i].c);
            }
            tool.m_bAddMode = bRaise;
            tool.m_bRecoverColor = bRecover;
            tool.ApplyMask();
            for (size_t i = 0; i < std::size(rgCases); ++i)
            {
                if (rgCases[i].bRaise != bRaise || rgCases[i].bRecover != bRecover)
                    continue;
                EXPECT_EQ(rgCases[i].bChanged ? 255 : 0, tool.m_ChangedMap.Get(int(i), 5)) << "case " << i;
            }
        }
    for (size_t i = 0; i < std::size(rgCases); ++i)
    {
        const CASE& c = rgCases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << " A " << c.nAlpha << " c " << int(c.c));
        const CPixel16 px = Doc().m_imgWork.GetPixel(int(i), 5);
        EXPECT_EQ(c.nNewAlpha, px.a);
        EXPECT_EQ(c.nNewRed, px.r);
        if (c.nNewRed == PHOTO_COLOUR.r)
        {
            EXPECT_EQ(PHOTO_COLOUR.g, px.g);
            EXPECT_EQ(PHOTO_COLOUR.b, px.b);
        }
    }
    EXPECT_TRUE(Doc().m_bContentChanged);
}

TEST_F(ModifySelectToolTest, TheStepReachesTheLastColumnAndRowAndIsWrittenAlsoWhenNoAlphaChanged)
{
    OpenFlat(90, 60, 0);
    CModifySelectTool& tool = Enter();
    const struct
    {
        const char* pszWhat;
        bool bRaise, bSmartEdge;
        CRectI rcCover;
    } rgCases[] = {
        {"lowering alpha 0 changes nothing", false, false, CRectI(30, 20, 10, 10)},
        {"with the smart edge: nothing to solve, the rectangle as it is", false, true, CRectI(5, 40, 3, 2)},
        {"raising", true, false, CRectI(50, 7, 20, 4)},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const auto pBefore = Snapshot();
        const int nSteps = Steps();
        tool.m_bAddMode = c.bRaise;
        tool.m_bSmartEdge = c.bSmartEdge;
        Cover(tool, c.rcCover, 255);
        tool.ApplyMask();
        EXPECT_EQ(CRectI(c.rcCover.x, c.rcCover.y, 90 - c.rcCover.x, 60 - c.rcCover.y), tool.m_rcLastStep);
        EXPECT_EQ(nSteps + 1, Steps());
        EXPECT_EQ(MASK_HIS_REGION, Kinds().back());
        EXPECT_EQ(c.bRaise, !TestImages::ImagesNear(*pBefore, Doc().m_imgWork, 0));
        EXPECT_FALSE(m_worker.IsBusy()) << "nothing was given to the solver";
    }
    // No coverage at all: no step.
    const int nSteps = Steps();
    Cover(tool, CRectI(), 0);
    tool.ApplyMask();
    EXPECT_EQ(nSteps, Steps());
}

// ==================================================================== outlines through the view

TEST_F(ModifySelectToolTest, TheFirstOutlineOnAnEmptyHistoryWritesStartThenOneStepPerOutline)
{
    OpenFlat(120, 90, 65535);
    // An undo file that holds no step yet (the page's own first record failed).
    m_page.GetHistory().m_rgIndex.clear();
    m_page.GetHistory().m_nCurStep = -1;
    CModifySelectTool& tool = Enter();
    tool.m_bSmartEdge = false;
    EXPECT_EQ((std::vector<int>{MASK_HIS_FULL}), Kinds()) << "entry records the state before any outline";
    Move({5, 5});
    Polygon({{20, 20}, {60, 20}, {40, 50}});
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_EQ(0, Doc().m_imgWork.GetPixel(40, 30).a) << "no Shift: lowered";
    Trace(SquarePath(70, 40, 30));
    EXPECT_EQ(0, Doc().m_imgWork.GetPixel(85, 55).a);
    EXPECT_EQ(65535, Doc().m_imgWork.GetPixel(110, 10).a);
    EXPECT_EQ((std::vector<int>{MASK_HIS_FULL, MASK_HIS_REGION, MASK_HIS_REGION}), Kinds());
    // Entering again with steps recorded writes no second start.
    m_page.SelectTool(nullptr);
    Enter();
    EXPECT_EQ(3, Steps());
}

TEST_F(ModifySelectToolTest, EnteringAndClickingWithoutAMoveRaisesAndAnIdleMoveReadsShift)
{
    OpenFlat(100, 80, 0);
    CModifySelectTool& tool = Enter();
    tool.m_bSmartEdge = false;
    EXPECT_TRUE(tool.m_bAddMode);
    EXPECT_EQ(TOOL_CURSOR_LASSO_ADD, tool.GetCursorType());
    // The first press with no move before it: the outline still raises (moves during an outline read no keys).
    Press({20, 20});
    Click({60, 20});
    Click({40, 50});
    Move({20, 20});
    Click({20, 20});
    EXPECT_FALSE(tool.m_bSelecting) << "closed on its first vertex";
    EXPECT_EQ(65535, Doc().m_imgWork.GetPixel(40, 30).a);
    // The first idle move reads the keys: no Shift lowers; Shift held while idle raises; Shift pressed once an
    // outline is under way changes nothing.
    Move({10, 10});
    EXPECT_FALSE(tool.m_bAddMode);
    m_h.KeyDown(WXK_SHIFT, /*bShift=*/true);
    EXPECT_TRUE(tool.m_bAddMode);
    m_h.KeyUp(WXK_SHIFT);
    EXPECT_FALSE(tool.m_bAddMode);
    Click({70, 60});
    m_h.KeyDown(WXK_SHIFT, /*bShift=*/true);
    EXPECT_FALSE(tool.m_bAddMode) << "latched before the outline began";
    m_h.KeyUp(WXK_SHIFT);
    EXPECT_TRUE(tool.OnChar(KEY_ESCAPE));
}

TEST_F(ModifySelectToolTest, CtrlShowsTheTracedCursorsButALeftPressStillClicksAPolygon)
{
    OpenFlat(100, 80, 65535);
    CModifySelectTool& tool = Enter();
    tool.m_bSmartEdge = false;
    const int nSteps = Steps();
    Move({10, 10}, wxMOD_CONTROL);
    EXPECT_EQ(TOOL_CURSOR_PENCIL_SUBTRACT, tool.GetCursorType());
    Click({20, 20}, wxMOD_CONTROL);
    EXPECT_TRUE(tool.m_bSelecting);
    EXPECT_FALSE(tool.GetOutline().IsFreeHand()) << "a left press clicks an outline";
    EXPECT_EQ(TOOL_CURSOR_LASSO_SUBTRACT, tool.GetCursorType());
    Click({60, 20}, wxMOD_CONTROL);
    Click({40, 50}, wxMOD_CONTROL);
    Move({20, 20}, wxMOD_CONTROL);
    Click({20, 20}, wxMOD_CONTROL);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(0, Doc().m_imgWork.GetPixel(40, 30).a);
}

TEST_F(ModifySelectToolTest, ALeftPressDuringATraceDoesNothingAndTheTraceEndsOnARelease)
{
    OpenFlat(100, 80, 65535);
    CModifySelectTool& tool = Enter();
    tool.m_bSmartEdge = false;
    const std::vector<CPointI> rgPath = SquarePath(20, 20, 30);
    Move(rgPath.front());
    m_h.RightDown(m_page.GetView(), At(rgPath.front()));
    EXPECT_TRUE(tool.GetOutline().IsFreeHand());
    EXPECT_EQ(TOOL_CURSOR_PENCIL_SUBTRACT, tool.GetCursorType());
    for (size_t i = 0; i < rgPath.size() / 2; ++i)
        Move(rgPath[i]);
    const std::vector<CPointI> rgSoFar = tool.GetOutline().GetVertices();
    wxMouseEvent evt(wxEVT_LEFT_DOWN);
    EXPECT_TRUE(tool.OnButtonDown(/*bLeft=*/true, tool.LogicToScreen(wxPoint(60, 60)), evt));
    EXPECT_EQ(rgSoFar, tool.GetOutline().GetVertices()) << "no vertex added, nothing ended";
    EXPECT_TRUE(tool.m_bSelecting);
    for (size_t i = rgPath.size() / 2; i < rgPath.size(); ++i)
        Move(rgPath[i]);
    m_h.RightUp(m_page.GetView(), At(rgPath.back()));
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_EQ(0, Doc().m_imgWork.GetPixel(35, 35).a);
    EXPECT_EQ(TOOL_CURSOR_LASSO_SUBTRACT, tool.GetCursorType()) << "after a trace a press clicks again";
}

TEST_F(ModifySelectToolTest, TheCursorTable)
{
    OpenFlat(100, 80, 65535);
    CModifySelectTool& tool = Enter();
    const struct
    {
        bool bShift, bCtrl;
        int nCursor;
    } rgIdle[] = {
        {false, false, TOOL_CURSOR_LASSO_SUBTRACT},   // 2
        {false, true, TOOL_CURSOR_PENCIL_SUBTRACT},   // 15
        {true, false, TOOL_CURSOR_LASSO_ADD},         // 1
        {true, true, TOOL_CURSOR_PENCIL_ADD},         // 14
    };
    for (const auto& c : rgIdle)
    {
        SCOPED_TRACE(testing::Message() << "Shift " << c.bShift << " Ctrl " << c.bCtrl);
        Move({10, 10}, (c.bShift ? wxMOD_SHIFT : 0) | (c.bCtrl ? wxMOD_CONTROL : 0));
        EXPECT_EQ(c.nCursor, tool.GetCursorType());
    }
    // Near the first vertex of a clicked outline, in either mode: the closing cursor.
    Move({10, 10}, wxMOD_SHIFT);
    Press({20, 20});
    Press({60, 20});
    Move({22, 19});
    EXPECT_EQ(TOOL_CURSOR_LASSO_CLOSE, tool.GetCursorType());
    Move({30, 30});
    EXPECT_EQ(TOOL_CURSOR_LASSO_ADD, tool.GetCursorType());
}

TEST_F(ModifySelectToolTest, TakeBackEscapeAndLeavingDropTheOutlineWithoutAStep)
{
    OpenFlat(100, 80, 65535);
    CModifySelectTool& tool = Enter();
    const int nSteps = Steps();
    for (const CPointI p : {CPointI(20, 20), CPointI(60, 20), CPointI(40, 50)})
        Click(p);
    m_h.RightDown(m_page.GetView(), At({40, 50}));
    m_h.RightUp(m_page.GetView(), At({40, 50}));
    EXPECT_EQ((std::vector<CPointI>{{20, 20}, {60, 20}}), tool.GetOutline().GetVertices());
    for (int i = 0; i < 2; ++i)
    {
        m_h.RightDown(m_page.GetView(), At({40, 50}));
        m_h.RightUp(m_page.GetView(), At({40, 50}));
    }
    EXPECT_FALSE(tool.m_bSelecting) << "the last vertex taken back abandons the outline";
    EXPECT_FALSE(tool.IsMouseCapture());

    EXPECT_TRUE(tool.OnChar(KEY_ESCAPE)) << "taken while idle";
    EXPECT_FALSE(tool.OnChar('a'));
    for (const CPointI p : {CPointI(20, 20), CPointI(60, 20), CPointI(40, 50)})
        Click(p);
    EXPECT_TRUE(tool.OnChar(KEY_ESCAPE));
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_TRUE(tool.GetOutline().GetVertices().empty());
    for (const CPointI p : {CPointI(20, 20), CPointI(60, 20), CPointI(40, 50)})
        Click(p);
    m_page.SelectTool(nullptr);
    EXPECT_FALSE(tool.m_bSelecting);
    EXPECT_FALSE(tool.IsMouseCapture());
    EXPECT_EQ(nSteps, Steps());
    EXPECT_EQ(65535, Doc().m_imgWork.GetPixel(40, 30).a);
}

TEST_F(ModifySelectToolTest, TheSwitchesAreOnAndToggleWithTheirCheckBoxIcons)
{
    OpenFlat(60, 40, 0);
    CModifySelectTool& tool = Tool();
    CPanelSprite& bar = tool.GetPanel();
    ASSERT_EQ(2, bar.GetItemCount());
    const struct
    {
        uint32_t nID;
        wxRect rc;
        const char* pszText;
        bool CModifySelectTool::*pFlag;
    } rgItems[] = {
        {30001, wxRect(0, 2, 170, 36), "recovorgcolor", &CModifySelectTool::m_bRecoverColor},
        {30002, wxRect(170, 2, 170, 36), "smartedge", &CModifySelectTool::m_bSmartEdge},
    };
    for (const auto& item : rgItems)
    {
        SCOPED_TRACE(item.nID);
        const auto pItem = bar.GetItem(item.nID);
        ASSERT_TRUE(pItem);
        EXPECT_EQ(item.rc, pItem->rect);
        EXPECT_EQ(1, pItem->nKind);
        EXPECT_STREQ(Str(item.pszText), pItem->szText);
        EXPECT_TRUE(pItem->bEnabled);
        EXPECT_TRUE(tool.*item.pFlag) << "on after Create";
        for (const bool bExpected : {false, true})
        {
            ClickBarItem(tool, item.nID);
            EXPECT_EQ(bExpected, tool.*item.pFlag);
            const CHalvicImage8& cell = *tool.m_CheckIcons[bExpected ? 1u : 0u];
            const CHalvicImage8& icon = bar.GetItem(item.nID)->imgIcon;
            ASSERT_EQ(cell.m_nWidth, icon.m_nWidth);
            EXPECT_TRUE(std::equal(cell.m_pBits, cell.m_pBits + cell.m_nTotalPixel, icon.m_pBits));
        }
    }
}

TEST_F(ModifySelectToolTest, AMapThatCannotBeHadOnEntryKeepsTheToolFromBecomingCurrent)
{
    OpenFlat(60, 40, 0);
    RecordWorkingImage(); // the entry has no "start" step to write
    // The working image claims a size whose changed map no allocation can give (2.5 GB of bytes).
    CHalvicImage16& work = Doc().m_imgWork;
    const uint32_t w = work.m_nWidth, h = work.m_nHeight;
    work.m_nWidth = work.m_nHeight = 50000;
    const bool bSelected = m_page.SelectTool(&Tool());
    work.m_nWidth = w;
    work.m_nHeight = h;
    EXPECT_FALSE(bSelected);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    // With a size it can have, the tool comes in.
    Choose(Tool());
    EXPECT_EQ(w, Tool().m_ChangedMap.m_nWidth);
}

// ==================================================================== the smart edge

class ModifySelectBandTest : public ModifySelectToolTest
{
protected:
    static constexpr uint32_t W = 140, H = 100;

    // The composite with a rough alpha, the tool current with the smart edge on, the view at 1:1.
    CModifySelectTool& Prepare()
    {
        OpenFlatComposite(W, H);
        m_page.GetView().SetRatio(1.0);
        RoughAlpha();
        CModifySelectTool& tool = Enter();
        EXPECT_TRUE(tool.m_bSmartEdge);
        return tool;
    }
    // An outline whose interior raises the alpha by a quarter of the way: the covered area changes everywhere.
    void FaintOutline(CModifySelectTool& tool)
    {
        Cover(tool, CRectI(40, 30, 60, 40), 64);
        tool.m_bAddMode = true;
        tool.ApplyMask();
    }
};

TEST_F(ModifySelectBandTest, TheSmartEdgeChangesAlphaOnlyWithin10PixelsOfAChange)
{
    CModifySelectTool& tool = Prepare();
    std::unique_ptr<CHalvicImage16> pEdited;
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        pEdited = Snapshot(); // the outline's edit, before the solve
        ASSERT_EQ(1u, m_worker.Jobs().size());
        EXPECT_EQ(nullptr, m_worker.Jobs()[0].pDst) << "the solve works on its own planes";
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    FaintOutline(tool);
    ASSERT_TRUE(pEdited);
    const std::vector<uint8_t> band = BandOf(tool.m_ChangedMap);
    BAND_COUNTS counts;
    CountBandChanges(*pEdited, Doc().m_imgWork, band, &counts);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(counts.nOutside, 5000);
    EXPECT_GT(counts.nChanged, 1000);
    const double dBefore = BandSAD(*pEdited, band), dAfter = BandSAD(Doc().m_imgWork, band);
    EXPECT_LT(dAfter, dBefore) << "band SAD before " << dBefore << " after " << dAfter;
    // The step takes in the band left of and above the covered area.
    EXPECT_EQ(CRectI(30, 20, W - 30, H - 20), tool.m_rcLastStep);
}

TEST_F(ModifySelectBandTest, AFailedOrCancelledSolveKeepsTheEditedAlphaAndTheStep)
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
    CModifySelectTool& tool = Prepare();
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::unique_ptr<CHalvicImage16> pEdited;
        m_h.ExpectModal(CModalScript().Do(c.pszWhat, [&](CSpriteHarness& h, CPopupSprite& box) {
            pEdited = Snapshot();
            c.fnEnd(h, box, m_worker);
        }));
        const int nSteps = Steps();
        FaintOutline(tool);
        ASSERT_TRUE(pEdited);
        EXPECT_TRUE(TestImages::ImagesNear(*pEdited, Doc().m_imgWork, 0));
        EXPECT_EQ(nSteps + 1, Steps());
        EXPECT_EQ(MASK_HIS_REGION, Kinds().back());
        EXPECT_EQ(CRectI(40, 30, W - 40, H - 30), tool.m_rcLastStep) << "nothing solved: the covered area alone";
        EXPECT_FALSE(m_worker.IsBusy());
    }
}

TEST_F(ModifySelectBandTest, UndoThenRedoGivesBackTheBandLeftOfAndAboveTheCoveredArea)
{
    CModifySelectTool& tool = Prepare();
    RecordWorkingImage();
    const auto pBefore = Snapshot();
    m_h.ExpectModal(CModalScript().Do("solve the band", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_TRUE(m_worker.RunToEnd());
    }));
    FaintOutline(tool);
    const auto pAfter = Snapshot();
    // The solve moved alpha left of and above the covered area well past the undo file's 8-bit steps: without the
    // grown step those pixels would come back as they were before the outline.
    int nBeyond = 0;
    for (int y = 0; y < int(H); ++y)
        for (int x = 0; x < int(W); ++x)
            if ((x < 40 || y < 30) && std::abs(pAfter->GetPixel(x, y).a - pBefore->GetPixel(x, y).a) > 2000)
                ++nBeyond;
    ASSERT_GT(nBeyond, 0);

    // The undo file keeps 8 bits a component: alpha comes back within one 8-bit step.
    constexpr int QUANTUM = 257;
    m_page.Undo();
    EXPECT_LE(MaxAlphaError(*pBefore, Doc().m_imgWork), QUANTUM) << "undo: as before the outline";
    m_page.Redo();
    EXPECT_LE(MaxAlphaError(*pAfter, Doc().m_imgWork), QUANTUM) << "redo: as after the outline, band included";
}
} // namespace
