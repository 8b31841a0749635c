// The generated-background dialog on the shipped layout, headless, with a hand-stepped worker: the gradient preview's
// t at the points, the midpoint, a quarter and three quarters for each type, the mirrored type's symmetry, clamping
// beyond the second point and the first colour for coincident points; the control points' frames; the stored type
// (a damaged one opening type 0); type 0's single point; dragging a point (pinned to 0 and 100, the cursors, a preview
// at the release); the shadow pad's offset; the colour picker's answer and its Cancel keeping the colour; the preview
// steps (no shadow without offset and softness, the darkening and the object over the background against
// hand-computed pixels, the output's alpha kept, a restart while busy, a failed step); OK's two layers, where the
// object and its shadow sit, and the flattened document against the last preview; a failed OK; Cancel.
#include "Src/Dialogs/Extraction/GraphicBackDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Dialogs/General/ColorPickerTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
using CTPT = CGraphicBackDlg::_CTPT_;

constexpr int CANVAS_W = 40;
constexpr int CANVAS_H = 30;
const wxRect WORK_AREA(0, 0, 800, 600);
const CPixel16 WHITE16(65535, 65535, 65535, 65535);
const CPixel16 BLACK16(0, 0, 0, 65535);

using TestImages::SameImages;

// An 8-bit canvas of w x h, every pixel (1, 2, 3, 77) so that untouched bytes show.
std::unique_ptr<CHalvicImage8> Canvas(int w, int h)
{
    return TestImages::Flat8(uint32_t(w), uint32_t(h), CPixel8(1, 2, 3, 77));
}

// The grey level of 8-bit sRGB colour v as a 16-bit colour (what the conversion gives back as v).
CPixel16 GreyFromSRGB8(uint8_t v)
{
    const CPixel8 px8(v, v, v, 255);
    CPixel16 px16;
    CColorSpace::PixelFromSRGB8(&px16, &px8, 1);
    return px16;
}

// A dialog whose document change fails on request.
class CTestGraphicBackDlg : public CGraphicBackDlg
{
public:
    bool ReplaceDocument() override { return !m_bFail && CGraphicBackDlg::ReplaceDocument(); }
    bool m_bFail = false;
};

class GraphicBackDlgTest : public ::testing::Test
{
protected:
    GraphicBackDlgTest() : m_worker(&m_env.m_h), m_install(&m_worker) {}

    void SetUp() override
    {
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        m_host.m_rcWork = WORK_AREA;
        // The photo: a ramp with a partly transparent alpha, so a kept alpha shows.
        auto pPhoto = TestImages::Ramp16(CANVAS_W, CANVAS_H);
        for (uint32_t i = 0; i < pPhoto->m_nTotalPixel; i++)
            pPhoto->m_pBits[i].a = uint16_t(40000 + i);
        ASSERT_EQ(1, m_doc.AddImageLayer(pPhoto.get(), L"photo", -1));
        // The object: 20 x 10, its columns 0..4 transparent, 5..9 half, 10..19 opaque.
        m_object = TestImages::Flat16(20, 10, CPixel16(10000, 20000, 30000, 65535));
        for (uint32_t y = 0; y < 10; y++)
            for (uint32_t x = 0; x < 20; x++)
                m_object->GetBuffer(int(x), int(y))->a = x < 5 ? 0 : x < 10 ? 32768 : 65535;
    }

    // Opens the dialog over the document and runs the script; the end code.
    int Run(CGraphicBackDlg& dlg, CModalScript script)
    {
        dlg.m_pLayer = m_object.get();
        EXPECT_TRUE(dlg.SetDoc(&m_doc));
        EXPECT_TRUE(dlg.Create(L"IDD_DLG_GRAPHBK", wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    // Runs the jobs the worker holds to their ends, one after the other, with their end messages.
    void RunJobs()
    {
        for (int i = 0; i < 8 && m_worker.IsBusy(); i++)
        {
            ASSERT_TRUE(m_worker.RunToEnd());
            m_env.m_h.Pump();
        }
    }
    static void SetSlider(CSpriteHarness& h, CGraphicBackDlg& dlg, unsigned int nID, int nValue)
    {
        auto* pSlider = dynamic_cast<CSliderSprite*>(dlg.GetDlgItem(nID));
        ASSERT_TRUE(pSlider);
        pSlider->SetRange(0, 100, nValue, 1, L"");
        dlg.PostMessage(MSG_SLIDER_CHANGED, nID, nValue, pSlider);
        h.Pump();
    }

    CShellFolders m_folders;
    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    std::unique_ptr<CHalvicImage16> m_object;
};
} // namespace

// ==================================================================== the gradient preview

TEST(GraphicBackDlgDraw, TheGradientRunsFromTheFirstPointToTheSecond)
{
    // A 100 x 100 area, so percent = pixels; black to white, so the colour at t is the 16-bit grey 65535 t
    // (truncated) as shown in sRGB: what the graphic maker paints there.
    const wxRect R(0, 0, 100, 100);
    const struct
    {
        const char* pszWhat;
        int nType;
        wxPoint p0, p1;
        wxPoint pt;
        double t;
    } rgCases[] = {
        {"linear at p0", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {10, 20}, 0.0},
        {"linear at p1", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {10, 80}, 1.0},
        {"linear at the midpoint", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {10, 50}, 0.5},
        {"linear across the line", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {90, 50}, 0.5},
        {"linear before p0", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {10, 5}, 0.0},
        {"linear beyond p1", GRAPHIC_LINEAR, {10, 20}, {10, 80}, {10, 95}, 1.0},
        {"mirrored at p0", GRAPHIC_REFLECTED, {10, 20}, {10, 80}, {10, 20}, 0.0},
        {"mirrored at p1", GRAPHIC_REFLECTED, {10, 20}, {10, 80}, {10, 80}, 1.0},
        {"mirrored at the midpoint", GRAPHIC_REFLECTED, {10, 20}, {10, 80}, {10, 50}, 0.5},
        {"mirrored a quarter before p0", GRAPHIC_REFLECTED, {10, 20}, {10, 80}, {10, 5}, 0.25},
        {"mirrored beyond p1", GRAPHIC_REFLECTED, {10, 20}, {10, 80}, {30, 99}, 1.0},
        {"radial at p0", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {50, 50}, 0.0},
        {"radial at a quarter", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {60, 50}, 0.25},
        {"radial at a quarter upward", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {50, 40}, 0.25},
        {"radial at three quarters", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {80, 50}, 0.75},
        {"radial at p1", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {90, 50}, 1.0},
        {"radial beyond p1", GRAPHIC_RADIAL, {50, 50}, {90, 50}, {5, 95}, 1.0},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto pCanvas = Canvas(100, 100);
        CGraphicBackDlg::DrawGradient(pCanvas.get(), R, c.nType, CTPT{c.p0, BLACK16}, CTPT{c.p1, WHITE16});
        const CPixel8 px = pCanvas->GetPixel(c.pt.x, c.pt.y);
        const uint16_t v = uint16_t(65535 * c.t);
        CPixel8 expected;
        const CPixel16 grey(v, v, v, 65535);
        CColorSpace::PixelToSRGB8(&grey, &expected, 1);
        EXPECT_EQ(expected.r, px.r);
        EXPECT_EQ(expected.g, px.g);
        EXPECT_EQ(expected.b, px.b);
        EXPECT_EQ(77, px.a) << "a gradient writes colour only";
    }
    // The mirrored type is symmetric about p0.
    auto pCanvas = Canvas(100, 100);
    CGraphicBackDlg::DrawGradient(pCanvas.get(), R, GRAPHIC_REFLECTED, CTPT{{50, 50}, BLACK16},
                                  CTPT{{70, 60}, WHITE16});
    for (int k = 1; k < 40; k += 3)
        for (int j = -20; j <= 20; j += 7)
            ASSERT_EQ(pCanvas->GetPixel(50 + k, 50 + j), pCanvas->GetPixel(50 - k, 50 - j)) << k << "," << j;
}

TEST(GraphicBackDlgDraw, CoincidentPointsAndTheSolidTypeFillTheFirstColour)
{
    const wxRect R(5, 5, 30, 20);
    const CPixel16 first(65535, 0, 0, 65535), second(0, 0, 65535, 65535);
    CPixel8 c0;
    CColorSpace::PixelToSRGB8(&first, &c0, 1);
    for (int nType : {GRAPHIC_SOLID, GRAPHIC_LINEAR, GRAPHIC_RADIAL, GRAPHIC_REFLECTED})
    {
        SCOPED_TRACE(nType);
        auto pCanvas = Canvas(40, 30);
        // The solid type ignores the second point; the gradients' two points coincide.
        const wxPoint p1 = nType == GRAPHIC_SOLID ? wxPoint(90, 90) : wxPoint(40, 60);
        CGraphicBackDlg::DrawGradient(pCanvas.get(), R, nType, CTPT{{40, 60}, first}, CTPT{p1, second});
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++)
                ASSERT_EQ(R.Contains(x, y) ? c0 : CPixel8(1, 2, 3, 77), pCanvas->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(GraphicBackDlgDraw, APointIsFramedWhiteUpToGrey128AndBlackAbove)
{
    for (uint8_t v : {uint8_t(128), uint8_t(129)})
    {
        SCOPED_TRACE(int(v));
        const CPixel16 px = GreyFromSRGB8(v);
        CPixel8 back;
        CColorSpace::PixelToSRGB8(&px, &back, 1);
        ASSERT_EQ(v, back.r) << "the grey comes back from the conversion";
        auto pCanvas = Canvas(30, 30);
        EXPECT_EQ(wxRect(10, 12, 11, 11), CGraphicBackDlg::DrawCtrlPoint(pCanvas.get(), wxPoint(15, 17), px));
        const CPixel8 frame = v <= 128 ? CPixel8(255, 255, 255, 255) : CPixel8(0, 0, 0, 255);
        EXPECT_EQ(frame, pCanvas->GetPixel(10, 12));
        EXPECT_EQ(frame, pCanvas->GetPixel(20, 22));
        EXPECT_EQ(frame, pCanvas->GetPixel(15, 12));
        EXPECT_EQ(CPixel8(v, v, v, 255), pCanvas->GetPixel(15, 17));
        EXPECT_EQ(CPixel8(1, 2, 3, 77), pCanvas->GetPixel(9, 17)) << "nothing outside the square";
    }
}

TEST(GraphicBackDlgDraw, TheCanvasIsFittedWithTheSpareRoomSplit)
{
    // 180 x 140 for a 40 x 30 canvas: 135 high, d = 5 split 2 above and 3 below.
    EXPECT_EQ(wxRect(30, 156, 180, 135), CGraphicBackDlg::FitCanvas(wxRect(30, 154, 180, 140), 40, 30));
    // A tall canvas: 140 * 10 / 30 = 46 wide, d = 134 split 67 and 67.
    EXPECT_EQ(wxRect(97, 0, 46, 140), CGraphicBackDlg::FitCanvas(wxRect(30, 0, 180, 140), 10, 30));
}

// ==================================================================== opening, points, pad

TEST_F(GraphicBackDlgTest, TheStoredTypeOpensAndADamagedOneOpensTypeZero)
{
    for (int nStored : {2, 7, -1})
    {
        SCOPED_TRACE(nStored);
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, nStored));
        const int nType = nStored == 2 ? 2 : 0;
        const size_t nFirstJob = m_worker.Jobs().size();
        CGraphicBackDlg dlg;
        CModalScript script;
        script.Do("look", [&](CSpriteHarness&, CPopupSprite&) {
            EXPECT_EQ(nType, dlg.GetType());
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(i == nType, dlg.GetStylePanel().GetItem(uint32_t(i))->bChecked.load()) << i;
            ASSERT_EQ(nFirstJob + 1, m_worker.Jobs().size()) << "the first preview";
            const CSteppedWorker::JOB& job = m_worker.Jobs()[nFirstJob];
            EXPECT_EQ(CGraphicBackDlg::STEP_GRAPHIC, job.nStepID);
            EXPECT_EQ(&dlg.GetInputCopy(), job.pSrc);
            EXPECT_EQ(&dlg.GetGraphic(), job.pDst);
            const auto* pParam = static_cast<const CGraphicMaker::_PARAM_*>(job.pParam);
            EXPECT_EQ(nType, pParam->m_nType);
            EXPECT_EQ(dlg.GetPoint(nType, 0).pt.x, pParam->m_ptStart.x);
            EXPECT_EQ(dlg.GetPoint(nType, 1).pt.y, pParam->m_ptEnd.y);
        });
        script.Click(CDialogSprite::ID_CANCEL);
        Run(dlg, std::move(script));
        m_worker.WaitWhileBusy();
    }
}

TEST_F(GraphicBackDlgTest, TypeZeroShowsOnePointAndTheOthersTwo)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 0));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("types", [&](CSpriteHarness& h, CPopupSprite&) {
        // 180 x 140 inside control 1250 for the 40 x 30 canvas: (30, 156, 180, 135), less its border.
        EXPECT_EQ(wxRect(31, 157, 178, 133), dlg.GetGradientRect());
        const wxRect& g = dlg.GetGradientRect();
        const wxPoint centre(g.x + 50 * g.width / 100, g.y + 50 * g.height / 100);
        EXPECT_EQ(wxRect(centre.x - 5, centre.y - 5, 11, 11), dlg.GetPointRect(0));
        EXPECT_TRUE(dlg.GetPointRect(1).IsEmpty()) << "type 0's second point cannot be hit";
        EXPECT_EQ(0, dlg.HitPoint(centre));
        // Type 1 by its panel item: two points, (50, 0) and (50, 100).
        dlg.PostMessage(MSG_PANEL_PRESSED, 1, 0, &dlg.GetStylePanel());
        h.Pump();
        EXPECT_EQ(1, dlg.GetType());
        EXPECT_TRUE(dlg.GetStylePanel().GetItem(1)->bChecked.load());
        EXPECT_FALSE(dlg.GetStylePanel().GetItem(0)->bChecked.load());
        EXPECT_EQ(1, dlg.HitPoint(wxPoint(centre.x, g.y + g.height)));
        EXPECT_EQ(0, dlg.HitPoint(wxPoint(centre.x + 5, g.y - 5)));
        EXPECT_EQ(-1, dlg.HitPoint(centre));
        // The picture shows the type: the gradient rect's corners differ in grey.
        auto pShown = CSpriteHarness::RenderNow(dlg);
        ASSERT_TRUE(pShown);
        EXPECT_GT(pShown->GetPixel(g.x + 20, g.y + 20).g, pShown->GetPixel(g.x + 20, g.y + g.height - 20).g);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

TEST_F(GraphicBackDlgTest, ThePreviewIsTheMakersResultAtItsSizeAndTheRunComesFromTheWorker)
{
    // Type 1: white at (50, 0) to black at (50, 100), a vertical gradient.
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 1));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("preview against result", [&](CSpriteHarness&, CPopupSprite&) {
        // The background is the worker's job: nothing of it is computed before the worker runs it.
        ASSERT_FALSE(m_worker.Jobs().empty());
        EXPECT_EQ(CGraphicBackDlg::STEP_GRAPHIC, m_worker.Jobs().back().nStepID);
        EXPECT_NE(nullptr, dynamic_cast<CGraphicMaker*>(m_worker.Jobs().back().pAlgorithm));
        EXPECT_EQ(nullptr, dlg.GetGraphic().m_pBits);
        RunJobs();
        const CHalvicImage16& result = dlg.GetGraphic();
        ASSERT_EQ(uint32_t(CANVAS_W), result.m_nWidth);
        ASSERT_EQ(uint32_t(CANVAS_H), result.m_nHeight);

        auto pShown = CSpriteHarness::RenderNow(dlg);
        ASSERT_TRUE(pShown);
        const wxRect g = dlg.GetGradientRect();
        const CGraphicMaker::_PARAM_ record = CGraphicBackDlg::MakeRecord(1, dlg.GetPoint(1, 0), dlg.GetPoint(1, 1));
        // At its own size the preview is exactly the maker's run, shown in sRGB ...
        CHalvicImage16 same;
        ASSERT_TRUE(same.Create(uint32_t(g.width), uint32_t(g.height)));
        ASSERT_TRUE(CGraphicMaker::Paint(record, same));
        // ... away from the line and the points drawn over it in the middle column.
        const int nLineX = g.x + 50 * g.width / 100;
        auto Shown = [](const CPixel16& px) {
            CPixel8 out;
            CColorSpace::PixelToSRGB8(&px, &out, 1);
            return out;
        };
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++)
            {
                if (std::abs(g.x + x - nLineX) <= CGraphicBackDlg::POINT_SIZE)
                    continue;
                const CPixel8 want = Shown(same.GetPixel(x, y)), got = pShown->GetPixel(g.x + x, g.y + y);
                ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b) << x << "," << y;
            }
        // Against the applied result, which has the canvas's 30 rows: the gradient only changes down the rows, so a
        // preview row lies between the two result rows around its place (row y of g.height is at y * 30 / g.height
        // of the result's rows). That is the level a scaled preview may differ by: one result row's step.
        const int nColumn = CANVAS_W / 4;
        for (int y = 0; y < g.height; y++)
        {
            const int r0 = y * CANVAS_H / g.height;
            if (r0 + 1 >= CANVAS_H)
                break;
            const int a = Shown(result.GetPixel(nColumn, r0)).g, b = Shown(result.GetPixel(nColumn, r0 + 1)).g;
            const int v = pShown->GetPixel(g.x + g.width / 4, g.y + y).g;
            ASSERT_LE(std::min(a, b), v) << y;
            ASSERT_GE(std::max(a, b), v) << y;
        }
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

TEST_F(GraphicBackDlgTest, ADraggedPointPinsToTheEdgesAndReleasingItPreviews)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 1));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("drag", [&](CSpriteHarness& h, CPopupSprite&) {
        RunJobs();
        const wxRect& g = dlg.GetGradientRect();
        const wxPoint first(g.x + g.width / 2, g.y); // type 1's first point: (50, 0)
        dlg.OnSetCursor(first);
        EXPECT_EQ(wxCURSOR_HAND, h.GetStandardCursor()) << "type 9 over a point";
        dlg.OnSetCursor(dlg.GetShadowPad().GetPosition() + wxPoint(3, 3));
        EXPECT_EQ(wxCURSOR_CROSS, h.GetStandardCursor()) << "type 19 over the pad";
        const size_t nJobs = m_worker.Jobs().size();
        h.LeftDown(dlg, first);
        EXPECT_EQ(0, dlg.GetDragPoint());
        h.MouseMove(dlg, wxPoint(g.x - 50, g.y - 50));
        EXPECT_EQ(wxPoint(0, 0), dlg.GetPoint(1, 0).pt);
        dlg.OnSetCursor(wxPoint(g.x - 50, g.y - 50));
        EXPECT_EQ(ToolCursor::Lookup(TOOL_CURSOR_PAN).nStock, h.GetStandardCursor()) << "type 25 while dragging";
        h.MouseMove(dlg, wxPoint(g.x + g.width + 40, g.y + g.height + 40));
        EXPECT_EQ(wxPoint(100, 100), dlg.GetPoint(1, 0).pt);
        h.MouseMove(dlg, wxPoint(g.x + g.width / 4, g.y + g.height / 2));
        // (178 / 4) * 100 / 178 = 24 and (133 / 2) * 100 / 133 = 49, truncated.
        EXPECT_EQ(wxPoint(24, 49), dlg.GetPoint(1, 0).pt);
        EXPECT_EQ(nJobs, m_worker.Jobs().size()) << "moves redraw the preview only";
        h.LeftUp(dlg, wxPoint(g.x + g.width / 4, g.y + g.height / 2));
        h.Pump();
        EXPECT_EQ(-1, dlg.GetDragPoint());
        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size()) << "the release previews";
        EXPECT_EQ(wxPoint(50, 100), dlg.GetPoint(1, 1).pt) << "the other point stays";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

TEST_F(GraphicBackDlgTest, APressOnThePadSetsTheOffsetFromItsCentre)
{
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("press", [&](CSpriteHarness& h, CPopupSprite&) {
        RunJobs();
        // The pad: 67 pixels square around the centre of control 1251 (70, 342, 100, 80): (120, 382).
        EXPECT_EQ(wxRect(120 - 33, 382 - 33, 67, 67), dlg.GetShadowPad());
        const size_t nJobs = m_worker.Jobs().size();
        h.LeftDown(dlg, wxPoint(120 + 12, 382 - 7));
        h.LeftUp(dlg, wxPoint(120 + 12, 382 - 7));
        h.Pump();
        EXPECT_EQ(wxPoint(12, -7), dlg.GetShadowOffset());
        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size());
        // Outside the pad nothing changes.
        h.LeftDown(dlg, wxPoint(120 + 40, 382));
        h.LeftUp(dlg, wxPoint(120 + 40, 382));
        EXPECT_EQ(wxPoint(12, -7), dlg.GetShadowOffset());
    });
    script.Click(CDialogSprite::ID_CANCEL);
    Run(dlg, std::move(script));
}

TEST_F(GraphicBackDlgTest, TheColourPickerSetsAPointAndItsCancelKeepsTheColour)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 0));
    const CPixel16 red(65535, 0, 0, 65535);
    for (bool bCancel : {false, true})
    {
        SCOPED_TRACE(bCancel ? "cancelled" : "chosen");
        ScopedColorPicker picker(bCancel ? CPixel16(1, 2, 3, 0) : red);
        CGraphicBackDlg dlg;
        CModalScript script;
        script.Do("double-click the point", [&](CSpriteHarness& h, CPopupSprite&) {
            RunJobs();
            const wxRect rc = dlg.GetPointRect(0);
            h.DoubleClick(dlg, wxPoint(rc.x + 5, rc.y + 5));
            h.Pump();
            EXPECT_EQ(WHITE16, ScopedColorPicker::s_lastInitial) << "opened on the point's colour";
            EXPECT_EQ(bCancel ? WHITE16 : red, dlg.GetPoint(0, 0).px);
            RunJobs();
            // The solid background follows; a cancelled pick leaves it opaque white.
            EXPECT_EQ(bCancel ? WHITE16 : red, dlg.GetGraphic().GetPixel(0, 0));
        });
        script.Click(CDialogSprite::ID_CANCEL);
        Run(dlg, std::move(script));
    }
}

// ==================================================================== preview steps

TEST_F(GraphicBackDlgTest, WithoutOffsetAndSoftnessThereIsNoShadowAtAnyOpacity)
{
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("opacity 100", [&](CSpriteHarness& h, CPopupSprite&) {
        SetSlider(h, dlg, CGraphicBackDlg::IDC_SHADOW_OPACITY, 100);
        RunJobs();
        for (const CSteppedWorker::JOB& job : m_worker.Jobs())
            EXPECT_EQ(CGraphicBackDlg::STEP_GRAPHIC, job.nStepID);
        EXPECT_EQ(nullptr, dlg.GetShadow().m_pBits);
        EXPECT_EQ(wxRect(10, 10, 20, 10), dlg.GetUnionRect());
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));
    ASSERT_EQ(2, m_doc.GetLayerCount());
    EXPECT_TRUE(SameImages(*m_object, m_doc.GetLayer(1)->m_Bmp)) << "the object image itself";
    EXPECT_EQ(CPointI(10, 10), m_doc.GetLayer(1)->m_ptOffset);
}

TEST_F(GraphicBackDlgTest, ThePreviewDarkensUnderTheShadowAndBlendsTheObjectByItsAlpha)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 1));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("compose", [&](CSpriteHarness& h, CPopupSprite&) {
        SetSlider(h, dlg, CGraphicBackDlg::IDC_SHADOW_OPACITY, 80);
        h.LeftDown(dlg, dlg.GetShadowPad().GetPosition() + wxPoint(33 + 20, 33 + 10));
        h.LeftUp(dlg, dlg.GetShadowPad().GetPosition() + wxPoint(33 + 20, 33 + 10));
        h.Pump();
        RunJobs();
        ASSERT_EQ(CGraphicBackDlg::STEP_SHADOW, m_worker.Jobs().back().nStepID);
        EXPECT_EQ(m_object.get(), m_worker.Jobs().back().pSrc);
        const CHalvicImage16& shadow = dlg.GetShadow();
        ASSERT_NE(nullptr, shadow.m_pBits);
        const wxRect rcShadow = dlg.GetShadowRect();
        EXPECT_EQ(dlg.GetObjectRect().Union(rcShadow), dlg.GetUnionRect());
        const CHalvicImage16& graphic = dlg.GetGraphic();
        const CHalvicImage16& out = *m_doc.GetCurImage();
        int nDarkened = 0, nChecked = 0;
        for (int y = 0; y < CANVAS_H; y++)
            for (int x = 0; x < CANVAS_W; x++)
            {
                uint32_t c[3] = {graphic.GetPixel(x, y).b, graphic.GetPixel(x, y).g, graphic.GetPixel(x, y).r};
                if (rcShadow.Contains(x, y))
                {
                    const uint32_t as = shadow.GetPixel(x - rcShadow.x, y - rcShadow.y).a;
                    nDarkened += as > 0;
                    for (uint32_t& v : c)
                        v = v * (65535 - as) / 65535;
                }
                if (x >= 10 && x < 30 && y >= 10 && y < 20)
                {
                    const CPixel16 o = m_object->GetPixel(x - 10, y - 10);
                    const uint32_t oc[3] = {o.b, o.g, o.r};
                    for (int k = 0; k < 3; k++)
                        c[k] = (o.a * oc[k] + (65535 - o.a) * c[k]) / 65535;
                }
                const CPixel16 p = out.GetPixel(x, y);
                ASSERT_EQ(CPixel16(uint16_t(c[2]), uint16_t(c[1]), uint16_t(c[0]), dlg.GetInputCopy().GetPixel(x, y).a),
                          p)
                    << x << "," << y;
                nChecked++;
            }
        EXPECT_GT(nDarkened, 20) << "the shadow darkens the background somewhere";
        EXPECT_EQ(CANVAS_W * CANVAS_H, nChecked);
    });
    script.Click(CDialogSprite::ID_CANCEL);
    ASSERT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

TEST_F(GraphicBackDlgTest, TheObjectGoesOverAWhiteBackgroundByItsAlpha)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 0));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("compose", [&](CSpriteHarness&, CPopupSprite&) {
        RunJobs();
        const CHalvicImage16& out = *m_doc.GetCurImage();
        // The object (10000, 20000, 30000) sits at (10, 10); white is 65535, and the solid type is opaque.
        // Alpha 0 (column 2): white. Alpha 32768 (column 7): (32768 c + 32767 * 65535) / 65535. 65535: the object.
        EXPECT_EQ(WHITE16, out.GetPixel(10 + 2, 15));
        EXPECT_EQ(CPixel16(37767, 42767, 47767, 65535), out.GetPixel(10 + 7, 15));
        EXPECT_EQ(CPixel16(10000, 20000, 30000, 65535), out.GetPixel(10 + 12, 15));
        EXPECT_EQ(WHITE16, out.GetPixel(5, 5)) << "outside the object";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    ASSERT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

TEST_F(GraphicBackDlgTest, APreviewWhileBusyAbortsOnceAndRunsAgainAndAFailedStepKeepsTheOutput)
{
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("busy", [&](CSpriteHarness& h, CPopupSprite&) {
        RunJobs();
        CHalvicImage16 before;
        ASSERT_TRUE(before.DuplicateFrom(m_doc.GetCurImage()));
        // A change while step 1 runs: one abort, and the preview again when the aborted job ends.
        dlg.Preview();
        ASSERT_TRUE(m_worker.IsBusy());
        const size_t nJobs = m_worker.Jobs().size();
        const int nAborts = m_worker.AbortsOfJobs();
        dlg.Preview();
        dlg.Preview();
        EXPECT_EQ(nAborts + 1, m_worker.AbortsOfJobs());
        m_worker.Finish(false);
        h.Pump();
        EXPECT_EQ(nJobs + 1, m_worker.Jobs().size()) << "run again";
        EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "an abort of its own is no error";
        EXPECT_TRUE(SameImages(before, *m_doc.GetCurImage()));
        // A step that fails by itself: "algorithmerror", the output as it was.
        m_worker.Finish(false);
        h.Pump();
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("algorithmerror")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_TRUE(SameImages(before, *m_doc.GetCurImage()));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    ASSERT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

// ==================================================================== OK and Cancel

TEST_F(GraphicBackDlgTest, OKMakesTwoLayersThatFlattenToTheLastPreview)
{
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::MaskGraphicBackType, 2));
    // An opaque photo: the gradient keeps its alpha, and flattening takes colour by alpha.
    CHalvicImage16& photo = *m_doc.GetCurImage();
    for (uint32_t i = 0; i < photo.m_nTotalPixel; i++)
        photo.m_pBits[i].a = 65535;
    CGraphicBackDlg dlg;
    CHalvicImage16 preview;
    wxRect rcUnion, rcObject, rcShadow;
    CModalScript script;
    script.Do("shadow past the left side", [&](CSpriteHarness& h, CPopupSprite&) {
        SetSlider(h, dlg, CGraphicBackDlg::IDC_SHADOW_OPACITY, 90);
        SetSlider(h, dlg, CGraphicBackDlg::IDC_SHADOW_SOFT, 20);
        h.LeftDown(dlg, dlg.GetShadowPad().GetPosition() + wxPoint(2, 33));
        h.LeftUp(dlg, dlg.GetShadowPad().GetPosition() + wxPoint(2, 33));
        h.Pump();
        RunJobs();
        ASSERT_NE(nullptr, dlg.GetShadow().m_pBits);
        rcUnion = dlg.GetUnionRect();
        rcObject = dlg.GetObjectRect();
        rcShadow = dlg.GetShadowRect();
        EXPECT_LT(rcShadow.x, rcObject.x) << "the shadow reaches past the object's left side";
        ASSERT_TRUE(preview.DuplicateFrom(m_doc.GetCurImage()));
    });
    script.Click(CDialogSprite::ID_OK);
    ASSERT_EQ(int(CDialogSprite::ID_OK), Run(dlg, std::move(script)));

    ASSERT_EQ(2, m_doc.GetLayerCount());
    EXPECT_STREQ(Str("NewGraphicLayer"), m_doc.GetLayer(0)->m_szName);
    EXPECT_STREQ(L"photo", m_doc.GetLayer(1)->m_szName) << "named after the current layer";
    EXPECT_EQ(CSizeI(CANVAS_W, CANVAS_H), m_doc.m_sizeCavas);
    EXPECT_EQ(1, m_doc.m_nCurLayer);
    const COVLayer& top = *m_doc.GetLayer(1);
    EXPECT_EQ(CPointI(rcUnion.x, rcUnion.y), top.m_ptOffset) << "where the preview showed it";
    ASSERT_EQ(uint32_t(rcUnion.width), top.m_Bmp.m_nWidth);
    // Object alpha 65535 gives the object pixel, 0 the shadow pixel.
    const int ox = rcObject.x - rcUnion.x, oy = rcObject.y - rcUnion.y;
    EXPECT_EQ(m_object->GetPixel(15, 4), top.m_Bmp.GetPixel(ox + 15, oy + 4));
    const CPixel16 shadowUnder = dlg.GetShadow().GetPixelWithNull(rcObject.x + 2 - rcShadow.x, rcObject.y + 4 - rcShadow.y);
    EXPECT_EQ(shadowUnder, top.m_Bmp.GetPixel(ox + 2, oy + 4));
    // The flattened document shows the last preview within one 8-bit level: the document's compositor weighs a layer
    // by 8-bit steps (w = alpha >> 8, out of 256), so even an opaque pixel keeps 1/256 of what lies under it (the
    // largest difference measured was 215 of 65535).
    CHalvicImage16 flat;
    ASSERT_TRUE(m_doc.GetFlatImage(&flat, true, CPixel16(0, 0, 0, 0)));
    EXPECT_TRUE(TestImages::ImagesNear(preview, flat, 257, /*bAlpha=*/false));
}

TEST_F(GraphicBackDlgTest, AFailedOKShowsUnexpectAndKeepsTheDialogAndTheDocument)
{
    CTestGraphicBackDlg dlg;
    dlg.m_bFail = true;
    std::unique_ptr<DOC_SNAPSHOT> pBefore;
    CModalScript script;
    script.Do("remember", [&](CSpriteHarness&, CPopupSprite&) {
        RunJobs();
        pBefore = std::make_unique<DOC_SNAPSHOT>(m_doc);
    });
    script.Click(CDialogSprite::ID_OK);
    script.Do("still open", [&](CSpriteHarness&, CPopupSprite&) {
        EXPECT_FALSE(dlg.IsNeedClose());
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(std::wstring(Str("unexpect")), CDialogTestEnv::s_rgShown[0].szText);
        EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(m_doc), *pBefore));
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
}

TEST_F(GraphicBackDlgTest, CancelGivesTheLayerBackBitForBit)
{
    CHalvicImage16 original;
    ASSERT_TRUE(original.DuplicateFrom(m_doc.GetCurImage()));
    CGraphicBackDlg dlg;
    CModalScript script;
    script.Do("preview", [&](CSpriteHarness&, CPopupSprite&) {
        RunJobs();
        EXPECT_FALSE(SameImages(original, *m_doc.GetCurImage())) << "the preview is on the layer";
    });
    script.Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), Run(dlg, std::move(script)));
    ASSERT_EQ(1, m_doc.GetLayerCount());
    EXPECT_TRUE(SameImages(original, *m_doc.GetCurImage()));
}
