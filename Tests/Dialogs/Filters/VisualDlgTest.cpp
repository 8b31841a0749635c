// The visual variations dialog on the headless window, its animations driven frame by frame through the render
// pass with the harness's clock: the fresh dialog and OK without a click; the arrangements at rest and at the edges
// of the step range in both modes; the glide (six steps of 0.15, then the snap), clicks during it, OK during it and
// after it; reset; the mode switch and its turning point; zoom limits; the cursor and the pan; the amount rebuilding
// the thumbnails; a failed thumbnail rebuild; no current layer; and a scripted sequence while the real render thread
// draws.
#include "Src/Dialogs/Filters/VisualDlg.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Window/RenderThread.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Adjust/Visual.h"
#include "Tests/Common/TestAlgorithmWorker.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Dialogs/Geometry/GeometryDlgTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

using GeometryDlgTestKit::SameImages;

namespace
{
using STEPS = std::vector<int>;
// The strength for tests that leave the amount slider alone.
constexpr int AMOUNT = CVisualDlg::AMOUNT_START;

// The layer through CVisual at the five steps and the amount, as OK must leave it.
std::unique_ptr<CHalvicImage16> Mapped(const CHalvicImage16& source, const STEPS& s, int nAmount)
{
    CVisual visual;
    // The order of the five steps throughout these tests: contrast, brightness, red, green, blue.
    // GetPos, GetTarget and m_nStep use the same indices.
    visual.m_Param.m_nContrast = s[0];
    visual.m_Param.m_nBrightness = s[1];
    visual.m_Param.m_nRed = s[2];
    visual.m_Param.m_nGreen = s[3];
    visual.m_Param.m_nBlue = s[4];
    auto pResult = std::make_unique<CHalvicImage16>();
    EXPECT_TRUE(visual.GetChangedImage(&source, pResult.get(), nAmount));
    return pResult;
}

// Copies the plain array into a vector, which can be compared by value and ordered in a set.
STEPS StepsOf(const CVisualDlg::_CLICK_MAP_& entry)
{
    return STEPS(entry.m_nStep, entry.m_nStep + CVisualDlg::STEPS);
}

// As a set, so a comparison does not depend on the order in which the thumbnails were drawn. Equal
// positions would merge here; tests that need the number of entries ask the click map itself.
std::set<STEPS> ClickableSteps(const CVisualDlg& dlg)
{
    std::set<STEPS> s;
    for (const auto& entry : dlg.GetClickMap())
        s.insert(StepsOf(entry));
    return s;
}

// Halves are rounded down, which is why the position checks allow one pixel of difference.
wxPoint Centre(const wxRect& rc)
{
    return wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2);
}

// Gives each test its own document, history and window. The host holds raw pointers to the
// document and the history, which the fixture owns. Nothing draws by itself: a test calls Frame
// for a render pass and Pump to deliver posted messages.
class VisualDlg : public ::testing::Test
{
protected:
    // The window and the host's work area have the same size; the button rectangles checked below
    // are counted from the width of 1200.
    VisualDlg() : m_env(1200, 800) { m_host.m_rcWork = wxRect(0, 0, 1200, 800); }

    // An opaque document with its opening recorded.
    void MakeDocument(int nWidth, int nHeight)
    {
        // Builds one noise layer, records it as the first history step and hands both objects to
        // the host. The seed is fixed, so each run sees the same pixels. Afterwards the history
        // holds one step, so a test that ends with OK expects two.
        m_pHistory = std::make_unique<COVHistory>();
        m_pDoc = std::make_unique<COVDoc>();
        auto pLayer = std::make_shared<COVLayer>();
        const auto pImage = TestImages::Noise16(uint32_t(nWidth), uint32_t(nHeight), /*nSeed=*/7);
        ASSERT_TRUE(pLayer->m_Bmp.DuplicateFrom(pImage.get()));
        // The noise may carry any alpha; setting it to full makes the layer opaque.
        for (uint32_t i = 0; i < pLayer->m_Bmp.m_nTotalPixel; i++)
            pLayer->m_Bmp.m_pBits[i].a = 65535;
        pLayer->m_bFloating = 0;
        m_pDoc->m_rgpLayers.push_back(pLayer);
        m_pDoc->m_sizeCavas = CSizeI(nWidth, nHeight);
        m_pDoc->m_nCurLayer = 0;
        ASSERT_TRUE(m_pHistory->Create(m_pDoc.get()));
        ASSERT_TRUE(m_pHistory->Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_pHistory->RestoreTop());
        // Taken after the history's first step is in place: the image that Cancel must leave and
        // that OK's result is computed from.
        ASSERT_TRUE(m_original.DuplicateFrom(m_pDoc->GetCurImage()));
        m_host.m_pDoc = m_pDoc.get();
        m_host.m_pHistory = m_pHistory.get();
    }

    // The start mode is set before Create, so that the dialog is built in it.
    static bool Open(CVisualDlg& dlg, int nMode)
    {
        dlg.SetStartMode(nMode);
        return dlg.Create(CVisualDlg::LAYOUT_NAME, wxRect());
    }
    // Opens the dialog in the mode as the launcher does and runs it: the first arrangement drawn, the test's step,
    // then a press of nButton (NO_BUTTON: the step ends the dialog itself). The end code.
    static constexpr unsigned int NO_BUTTON = 0;
    // Returns -1 when the dialog could not be created, which fails the caller's check of the end
    // code.
    int RunDialog(CVisualDlg& dlg, int nMode, const std::string& szWhat,
                  const std::function<void(CSpriteHarness&)>& fnStep, unsigned int nButton)
    {
        if (!Open(dlg, nMode))
            return -1;
        // The lambda captures by reference, which holds because the script is run to its end
        // inside RunModal, before this function returns.
        CModalScript script;
        script.Do(szWhat, [&](CSpriteHarness& h, CPopupSprite&) {
            // The tests read the click map, the cache and the drawn pixels, and these are filled
            // by a render pass, so one comes before the test's step.
            Frame(dlg);
            fnStep(h);
        });
        if (nButton != NO_BUTTON)
            script.Click(nButton);
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    // One render pass over the dialog at the next time of the injected clock.
    void Frame(CVisualDlg& dlg)
    {
        // The clock moves on by 50 before each pass, so no two passes get the same time.
        m_env.m_h.m_driver.Advance(50);
        dlg.OnRender(m_env.m_h.m_driver.Now());
    }
    // Frames until the running animation has ended; false when it did not end within nLimit frames.
    bool Settle(CVisualDlg& dlg, int nLimit = 100)
    {
        // The limit keeps an animation that never ends from hanging the test. A one-step glide
        // needs seven frames, well below 100.
        for (int n = 0; n < nLimit && dlg.GetAnimation() != CVisualDlg::ANIMATION_NONE; n++)
            Frame(dlg);
        // Delivers what the animation posted, such as the mode change message.
        m_env.m_h.Pump();
        // One more pass at rest, so that the click map belongs to the final arrangement and not to
        // the last animated one.
        Frame(dlg);
        return dlg.GetAnimation() == CVisualDlg::ANIMATION_NONE;
    }
    // A click on the clickable thumbnail of the position; false when none shows it.
    bool ClickOn(CVisualDlg& dlg, const STEPS& steps)
    {
        for (const auto& entry : dlg.GetClickMap())
            if (StepsOf(entry) == steps)
            {
                // Clicks the middle of the thumbnail and leaves the loop at once, as the map is of
                // no further use after the click. The glide has then started, but no frame has
                // moved it yet.
                m_env.m_h.Click(dlg, Centre(entry.m_rc));
                return true;
            }
        return false;
    }
    // A click and the glide that follows it.
    bool MoveTo(CVisualDlg& dlg, const STEPS& steps) { return ClickOn(dlg, steps) && Settle(dlg); }
    // A click on the first panel item with the id.
    void ClickPanel(CVisualDlg& dlg, uint32_t nItem)
    {
        // The item's rectangle is in the panel's coordinates, so the click goes to the panel and
        // not to the dialog. The panel answers by a posted message, so the dialog has reacted only
        // after the Pump.
        const auto pItem = dlg.GetPanel().GetItem(nItem);
        ASSERT_TRUE(pItem);
        m_env.m_h.Click(dlg.GetPanel(), Centre(pItem->rect));
        m_env.m_h.Pump();
    }
    // Tests compare these doubles exactly. That works at rest, because the end of a glide sets the
    // target value itself; during a glide they compare with a tolerance.
    std::vector<double> Position(const CVisualDlg& dlg) const
    {
        std::vector<double> v;
        for (int n = 0; n < CVisualDlg::STEPS; n++)
            v.push_back(dlg.GetPos(n));
        return v;
    }
    // Writes a picture for a person to look at; it checks nothing.
    void Shot(CVisualDlg& dlg, const std::string& szName)
    {
        CSpriteHarness::WritePng(*CSpriteHarness::RenderNow(dlg, CPixel8(40, 40, 40, 255)), szName);
    }
    size_t HistorySteps() const { return m_pHistory->m_rgHeads.size(); }

    CDialogTestEnv m_env;
    CTestDialogHost m_host;
    // Declared before the history, so it is destroyed after it: the history was created on this
    // document.
    std::unique_ptr<COVDoc> m_pDoc;
    std::unique_ptr<COVHistory> m_pHistory;
    CHalvicImage16 m_original;
};

// ==================================================================== opening and OK

TEST_F(VisualDlg, AFreshDialogShowsTheLayerUnchangedInTheMiddleAndOkWithoutAClickStillRecordsTheStep)
{
    // The layer is 360 by 240, so the centred square has a side of 240 and starts at (360 - 240) /
    // 2 = 60.
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        Shot(dlg, "visual-exposure-opened");
        EXPECT_EQ(wxRect(60, 0, 240, 240), dlg.GetCrop()) << "the centred square of the layer";
        EXPECT_EQ(dlg.GetView().width / 3, dlg.GetCell());
        const CHalvicImage16& thumb = dlg.GetThumb();
        // The thumbnail is 20 pixels narrower than its cell, which keeps neighbours apart.
        EXPECT_EQ(uint32_t(dlg.GetCell() - 20), thumb.m_nWidth);
        EXPECT_EQ(thumb.m_nWidth, thumb.m_nHeight);
        // The middle node is the thumbnail itself in sRGB, drawn at the view's centre.
        CHalvicImage8 expected;
        ASSERT_TRUE(thumb.To8Bit(&expected, 1));
        const wxPoint c = Centre(dlg.GetView());
        // The top left corner of the middle thumbnail, found from the view's centre in the same
        // way as the drawing places it.
        const int x0 = c.x - int(expected.m_nWidth / 2), y0 = c.y - int(expected.m_nHeight / 2);
        int nDiffer = 0;
        // Every seventh pixel in both directions is enough here, and counting the differences
        // gives one message instead of one for each pixel.
        for (int y = 0; y < int(expected.m_nHeight); y += 7)
            for (int x = 0; x < int(expected.m_nWidth); x += 7)
            {
                const CPixel8 a = expected.GetPixel(x, y), b = dlg.m_bmpCavas.GetPixel(x0 + x, y0 + y);
                nDiffer += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(0, nDiffer) << "pixels of the middle thumbnail that differ from the crop";
        EXPECT_EQ(5u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE)) << "the middle and its four neighbours";
        // The column at the right: the amount at 50 of 0..100, OK and Cancel below it.
        EXPECT_EQ(50, dlg.GetAmount().GetRawValue());
        EXPECT_EQ(100, dlg.GetAmount().GetMax());
        // Both buttons start 160 from the right edge and are 145 wide, which leaves 15 at the
        // edge. OK ends at 475 and Cancel starts at 480.
        EXPECT_EQ(wxRect(1200 - 160, 450, 145, 25), dlg.GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent);
        EXPECT_EQ(wxRect(1200 - 160, 480, 145, 25), dlg.GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent);
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "the middle unchanged", fnStep, CDialogSprite::ID_OK));
    // All five steps are zero, and at that position the mapping must give back the same pixels
    // although the amount is 50.
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage())) << "byte-equal";
    ASSERT_EQ(2u, HistorySteps());
    const HIS_HEAD& head = m_pHistory->m_rgHeads.back();
    // A document step without parameters: undo relies on the saved document, and there is nothing
    // to replay from.
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_STREQ(Str("VisualChanges"), head.szName);
    EXPECT_EQ(0, head.nParamType);
    EXPECT_EQ(0, head.bAutomation) << "schemes do not replay it";
    EXPECT_EQ(0, head.nParamLen);
}

TEST_F(VisualDlg, WithoutACurrentLayerTheDialogDoesNotOpen)
{
    MakeDocument(60, 40);
    const struct
    {
        const char* pszWhat;
        std::function<void()> fnBreak;
    } rgCases[] = {
        {"no current layer", [&] { m_pDoc->m_nCurLayer = -1; }},
        {"no layers", [&] { m_pDoc->m_rgpLayers.clear(); }},
        {"no document", [&] { m_host.m_pDoc = nullptr; }},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Set again for each case, so that every break starts with a host that has a document.
        m_host.m_pDoc = m_pDoc.get();
        c.fnBreak();
        CVisualDlg dlg;
        // Creating the dialog succeeds even then; the refusal comes from DoModal.
        ASSERT_TRUE(Open(dlg, CVisualDlg::MODE_EXPOSURE));
        // DoModal is called directly, without a script, because it must return before any modal
        // loop starts.
        EXPECT_EQ(0, dlg.DoModal());
        // A refused dialog must leave no entry behind that would block the window below it.
        EXPECT_TRUE(m_env.m_h.GetModalStack().empty());
        EXPECT_EQ(1u, HistorySteps());
    }
}

// ==================================================================== the arrangements

TEST_F(VisualDlg, AtRestExposureModeShowsTheFourDirectNeighboursAndNoStepBeyondFour)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        EXPECT_EQ((std::set<STEPS>{{1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, -1, 0, 0, 0}}),
                  ClickableSteps(dlg));
        // Brighter above, darker below, more contrast right, less left.
        const wxPoint c = Centre(dlg.GetView());
        for (const auto& entry : dlg.GetClickMap())
        {
            const wxPoint p = Centre(entry.m_rc);
            SCOPED_TRACE(::testing::PrintToString(StepsOf(entry)));
            // The start position is all zeros, so a neighbour's step is also its distance from the
            // middle in cells.
            EXPECT_NEAR(c.x + entry.m_nStep[0] * dlg.GetCell(), p.x, 1);
            // Minus, because y grows downwards and more brightness lies above.
            EXPECT_NEAR(c.y - entry.m_nStep[1] * dlg.GetCell(), p.y, 1);
        }
        // Climbs like a staircase, as just direct neighbours can be clicked: n = 0 goes to (1, 0)
        // and (1, 1), n = 3 to (4, 3) and (4, 4).
        for (int n = 0; n < 4; n++)
            ASSERT_TRUE(MoveTo(dlg, {n + 1, n, 0, 0, 0}) && MoveTo(dlg, {n + 1, n + 1, 0, 0, 0})) << n;
        Shot(dlg, "visual-exposure-corner");
        EXPECT_EQ((std::vector<double>{4, 4, 0, 0, 0}), Position(dlg));
        // At contrast 4 and brightness 4 the two neighbours with a 5 are left out, so two of four
        // remain.
        EXPECT_EQ((std::set<STEPS>{{3, 4, 0, 0, 0}, {4, 3, 0, 0, 0}}), ClickableSteps(dlg)) << "no step 5";
    };
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "neighbours", fnStep, CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage())) << "Cancel writes nothing";
    EXPECT_EQ(1u, HistorySteps());
}

TEST_F(VisualDlg, AtRestColourModeShowsSixNeighboursOnTheHexagonAndNoStepBeyondSeven)
{
    // Taller than wide, so here the square is centred by its y: (360 - 240) / 2 = 60.
    MakeDocument(240, 360);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        Shot(dlg, "visual-colour-opened");
        EXPECT_EQ(wxRect(0, 60, 240, 240), dlg.GetCrop());
        EXPECT_EQ(CVisualDlg::MODE_COLOR, dlg.GetMode());
        EXPECT_TRUE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_COLOR)->bChecked);
        EXPECT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_EXPOSURE)->bChecked);
        EXPECT_EQ((std::set<STEPS>{{0, 0, 1, 0, 0},
                                   {0, 0, -1, 0, 0},
                                   {0, 0, 0, 1, 0},
                                   {0, 0, 0, -1, 0},
                                   {0, 0, 0, 0, 1},
                                   {0, 0, 0, 0, -1}}),
                  ClickableSteps(dlg));
        // More red up-right, more green down-right, more blue left.
        const wxPoint c = Centre(dlg.GetView());
        // Three of the six directions lie 120 degrees apart, one for each colour; the checks
        // compare sides and not exact places.
        for (const auto& entry : dlg.GetClickMap())
        {
            const wxPoint p = Centre(entry.m_rc);
            SCOPED_TRACE(::testing::PrintToString(StepsOf(entry)));
            if (entry.m_nStep[2] == 1)
            {
                EXPECT_TRUE(p.x > c.x && p.y < c.y);
            }
            if (entry.m_nStep[3] == 1)
            {
                EXPECT_TRUE(p.x > c.x && p.y > c.y);
            }
            if (entry.m_nStep[4] == 1)
            {
                EXPECT_TRUE(p.x < c.x && std::abs(p.y - c.y) <= 1);
            }
        }
        for (int n = 1; n <= 7; n++)
            ASSERT_TRUE(MoveTo(dlg, {0, 0, n, 0, 0})) << n;
        // At red 7 there remain red 6 and one step up or down in green and in blue, which makes
        // five.
        const std::set<STEPS> steps = ClickableSteps(dlg);
        EXPECT_EQ(5u, steps.size());
        EXPECT_FALSE(steps.count({0, 0, 8, 0, 0})) << "no step 8";
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_COLOR, "neighbours", fnStep, CDialogSprite::ID_OK));
    EXPECT_TRUE(SameImages(*Mapped(m_original, {0, 0, 7, 0, 0}, AMOUNT), *m_pDoc->GetCurImage()));
}

// ==================================================================== the glide

TEST_F(VisualDlg, AOneStepMoveTakesSixStepsOfFifteenHundredthsThenSnapsAndIgnoresClicksMeanwhile)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        // The click sets the target at once, but the position waits for the next frame.
        ASSERT_TRUE(ClickOn(dlg, {0, 1, 0, 0, 0}));
        EXPECT_EQ(CVisualDlg::ANIMATION_MOVE, dlg.GetAnimation());
        EXPECT_EQ(1.0, dlg.GetTarget(1));
        std::vector<double> rgSeen;
        for (int n = 0; n < 6; n++)
        {
            Frame(dlg);
            rgSeen.push_back(dlg.GetPos(1));
            // A click during the glide changes nothing.
            ASSERT_FALSE(dlg.GetClickMap().empty());
            // The map is the one the last frame drew, so the click does land on a thumbnail and is
            // still ignored.
            m_env.m_h.Click(dlg, Centre(dlg.GetClickMap().front().m_rc));
            EXPECT_EQ((std::vector<double>{0, 1, 0, 0, 0}),
                      (std::vector<double>{dlg.GetTarget(0), dlg.GetTarget(1), dlg.GetTarget(2), dlg.GetTarget(3),
                                           dlg.GetTarget(4)}));
        }
        // Compared with a tolerance, as 0.15 has no exact binary form and the error grows with
        // each addition.
        const std::vector<double> rgExpected{0.15, 0.30, 0.45, 0.60, 0.75, 0.90};
        for (size_t n = 0; n < rgExpected.size(); n++)
            EXPECT_NEAR(rgExpected[n], rgSeen[n], 1e-9) << n;
        EXPECT_EQ(CVisualDlg::ANIMATION_MOVE, dlg.GetAnimation());
        // The seventh frame finds 0.10 left, less than a step of 0.15, so it sets the target
        // itself. That is why the next check can ask for exactly 1.0.
        Frame(dlg);
        EXPECT_EQ(1.0, dlg.GetPos(1)) << "the snap";
        EXPECT_EQ(CVisualDlg::ANIMATION_NONE, dlg.GetAnimation());
        // The glide has ended, but the neighbours of the new middle become clickable in the pass
        // after it.
        Frame(dlg);
        EXPECT_EQ((std::set<STEPS>{{1, 1, 0, 0, 0}, {-1, 1, 0, 0, 0}, {0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}}),
                  ClickableSteps(dlg))
            << "the old middle is a neighbour now";
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "glide", fnStep, CDialogSprite::ID_OK));
    // The result is computed from the layer as opened in one go, not from the thumbnails or from
    // an earlier result.
    EXPECT_TRUE(SameImages(*Mapped(m_original, {0, 1, 0, 0, 0}, AMOUNT), *m_pDoc->GetCurImage()))
        << "the layer as opened at brightness step 1";
    EXPECT_EQ(2u, HistorySteps());
}

TEST_F(VisualDlg, OkDuringAGlideAppliesTheTruncatedPosition)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        ASSERT_TRUE(MoveTo(dlg, {1, 0, 0, 0, 0}));
        ASSERT_TRUE(ClickOn(dlg, {2, 0, 0, 0, 0}));
        // From 1 the six frames add 0.90, which stops one frame short of the snap.
        for (int n = 0; n < 6; n++)
            Frame(dlg);
        EXPECT_NEAR(1.9, dlg.GetPos(0), 1e-9);
        // Called directly, which is why RunDialog gets NO_BUTTON.
        dlg.OnOK(); // at once, before another frame moves on
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "one step and most of another", fnStep, NO_BUTTON));
    // The position is cut and not rounded, since rounding would give 2.
    EXPECT_TRUE(SameImages(*Mapped(m_original, {1, 0, 0, 0, 0}, AMOUNT), *m_pDoc->GetCurImage())) << "1.9 counts as 1";
}

TEST_F(VisualDlg, ResetPutsThePositionAtZeroAtOnce)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        // Two moves, because a diagonal position has to be reached through a direct neighbour.
        ASSERT_TRUE(MoveTo(dlg, {0, -1, 0, 0, 0}) && MoveTo(dlg, {1, -1, 0, 0, 0}));
        ClickPanel(dlg, CVisualDlg::ITEM_RESET);
        EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 0}), Position(dlg)) << "no glide back";
        EXPECT_EQ(CVisualDlg::ANIMATION_NONE, dlg.GetAnimation());
        // ClickPanel delivers messages but draws nothing, so the emptied cache can be seen before
        // the next frame fills it.
        EXPECT_EQ(0u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE));
        EXPECT_EQ(-1, dlg.GetHover());
        Frame(dlg);
        EXPECT_EQ(4u, dlg.GetClickMap().size());
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "move, then reset", fnStep, CDialogSprite::ID_OK));
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage()));
}

TEST_F(VisualDlg, EveryAnimationFrameAsksForTheNextUntilTheAnimationEnds)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        // The 0 stands for a glide started by a thumbnail click, the other value for a mode
        // switch; the switch starts from where the glide ended.
        for (const uint32_t nItem : {0u, CVisualDlg::ITEM_COLOR})
        {
            SCOPED_TRACE(nItem);
            if (nItem == 0)
                ASSERT_TRUE(ClickOn(dlg, {-1, 0, 0, 0, 0}));
            else
                ClickPanel(dlg, nItem);
            int nFrames = 0;
            // The count of 100 ends the loop if an animation never does, and the check after the
            // loop then reports it.
            while (dlg.GetAnimation() != CVisualDlg::ANIMATION_NONE && nFrames < 100)
            {
                // Nothing else happens: the frame itself marks the view, which brings the next frame.
                std::lock_guard<std::recursive_mutex> own(dlg.m_csLock);
                // A true result means the pass did draw. Nothing here sets the redraw flag, so the
                // previous frame must have done it. The test takes the dialog's lock itself
                // because it calls RenderBaseLayer without going through OnRender. The injected
                // clock stands still, so the time is counted up by hand.
                EXPECT_TRUE(dlg.RenderBaseLayer(m_env.m_h.m_driver.Now() + 50 * nFrames));
                nFrames++;
            }
            EXPECT_LT(nFrames, 100);
        }
    };
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "idle frames to the ends", fnStep,
                        CDialogSprite::ID_CANCEL));
}

// ==================================================================== the mode switch

TEST_F(VisualDlg, AModeSwitchFlipsTheModeAtItsTurningPointAndTellsThePanelOnce)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness& h) {
        ASSERT_TRUE(MoveTo(dlg, {1, 0, 0, 0, 0}));
        // Drops the messages of the move before, so that the count below covers this switch alone.
        h.ClearMessages();
        ClickPanel(dlg, CVisualDlg::ITEM_COLOR);
        EXPECT_EQ(CVisualDlg::ANIMATION_TO_COLOR, dlg.GetAnimation());
        // The exposure arrangement flies apart (x1.3 from 1 until it reaches 3: five frames) in exposure mode.
        for (int n = 0; n < 5; n++)
        {
            // The scale runs 1.3, 1.69, 2.20, 2.86, 3.71, so the fifth frame is the first to pass
            // 3, and the frame after it changes the mode.
            Frame(dlg);
            EXPECT_EQ(CVisualDlg::MODE_EXPOSURE, dlg.GetMode()) << n;
        }
        Frame(dlg);
        EXPECT_EQ(CVisualDlg::MODE_COLOR, dlg.GetMode()) << "the turning point";
        // The thumbnails of the mode just left are dropped at the turning point.
        EXPECT_EQ(0u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE));
        ASSERT_TRUE(Settle(dlg));
        Shot(dlg, "visual-colour-after-switch");
        // Settle has delivered the posted messages by now, so a second message would be counted
        // too.
        EXPECT_EQ(1u, h.Messages().To(&dlg, CVisualDlg::MSG_MODE_CHANGED).size());
        EXPECT_TRUE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_COLOR)->bChecked);
        EXPECT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_EXPOSURE)->bChecked);
        EXPECT_EQ(6u, dlg.GetClickMap().size());
        for (const auto& entry : dlg.GetClickMap())
            EXPECT_EQ(1, entry.m_nStep[0]) << "the contrast step reached stays";

        h.ClearMessages();
        // A press on the item of the mode already shown must start nothing.
        ClickPanel(dlg, CVisualDlg::ITEM_COLOR);
        EXPECT_EQ(CVisualDlg::ANIMATION_NONE, dlg.GetAnimation()) << "already in colour mode";
        ClickPanel(dlg, CVisualDlg::ITEM_EXPOSURE);
        EXPECT_EQ(CVisualDlg::ANIMATION_TO_EXPOSURE, dlg.GetAnimation());
        ASSERT_TRUE(Settle(dlg));
        EXPECT_EQ(CVisualDlg::MODE_EXPOSURE, dlg.GetMode());
        EXPECT_EQ(1u, h.Messages().To(&dlg, CVisualDlg::MSG_MODE_CHANGED).size());
        EXPECT_TRUE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_EXPOSURE)->bChecked);
        // At contrast 1 none of the four neighbours goes beyond step 4, so all of them show.
        EXPECT_EQ(4u, dlg.GetClickMap().size());
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "to colour and back", fnStep, CDialogSprite::ID_OK));
    // Neither switch touched the position, so OK still applies contrast step 1.
    EXPECT_TRUE(SameImages(*Mapped(m_original, {1, 0, 0, 0, 0}, AMOUNT), *m_pDoc->GetCurImage()));
}

// ==================================================================== zoom, cursor and pan

TEST_F(VisualDlg, ZoomingInStopsAtOneCellWidthAndZoomingOutEndsAtTheWholeLayer)
{
    MakeDocument(1200, 900);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness& h) {
        // Kept for the checks below: the cell follows from the view's size and does not change
        // with the zoom.
        const int nCell = dlg.GetCell();
        ASSERT_EQ(wxRect(150, 0, 900, 900), dlg.GetCrop());
        std::vector<int> rgWidths;
        for (int n = 0; n < 6; n++)
        {
            h.Wheel(dlg, Centre(dlg.GetView()), 120);
            rgWidths.push_back(dlg.GetCrop().width);
        }
        // Each notch takes two thirds of the width, cut to a whole number: 900, 600, 400, 266. The
        // next would be 177, which is narrower than a cell, so the width stays.
        EXPECT_EQ((std::vector<int>{600, 400, 266, 266, 266, 266}), rgWidths) << "cell " << nCell;
        EXPECT_GE(dlg.GetCrop().width, nCell);
        // Together with the line above this brackets the limit: the width still fills a cell, and
        // one more notch would not.
        EXPECT_LT(dlg.GetCrop().width * 2 / 3, nCell);
        EXPECT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_IN)->bEnabled);
        EXPECT_TRUE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_OUT)->bEnabled);
        Frame(dlg);
        Shot(dlg, "visual-zoomed-in");

        rgWidths.clear();
        for (int n = 0; n < 5; n++)
        {
            ClickPanel(dlg, CVisualDlg::ITEM_ZOOM_OUT);
            rgWidths.push_back(dlg.GetCrop().width);
        }
        // Each press takes three halves, again cut: 266 gives 399, then 598, then 897. The cuts
        // are why 400 and 600 do not come back. The next value, 1345, is more than the layer has,
        // so the whole layer with its width of 1200 is shown, and a further press changes nothing.
        EXPECT_EQ((std::vector<int>{399, 598, 897, 1200, 1200}), rgWidths);
        EXPECT_EQ(wxRect(0, 0, 1200, 900), dlg.GetCrop()) << "the whole layer";
        EXPECT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_OUT)->bEnabled);
        EXPECT_TRUE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_IN)->bEnabled);
        // With a cell of 220 the thumbnail would be 200 wide and 150 high.
        EXPECT_EQ(uint32_t(nCell - 20), dlg.GetThumb().m_nWidth);
        EXPECT_EQ(uint32_t((nCell - 20) * 900 / 1200), dlg.GetThumb().m_nHeight) << "the wide layer keeps its shape";

        // Zooming in from the whole layer goes back to its centred square first.
        ClickPanel(dlg, CVisualDlg::ITEM_ZOOM_IN);
        EXPECT_EQ(wxRect(150, 0, 900, 900), dlg.GetCrop());
    };
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "zoom", fnStep, CDialogSprite::ID_CANCEL));
}

TEST_F(VisualDlg, OverAnEmptyPartTheWholeLayerShowsTheArrowAndAPartOfItPans)
{
    MakeDocument(1200, 900);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness& h) {
        const wxRect& v = dlg.GetView();
        const wxPoint ptEmpty(v.x + 10, v.y + 10); // a diagonal corner: no thumbnail there
        // The harness is itself the render core; the cursor is read through the base type.
        CRenderCore& core = h;

        // A part of the layer: the pan cursor, and a drag moves the crop against the pointer, inside the layer.
        h.MouseMove(dlg, ptEmpty);
        // GetHover gives the index of a thumbnail in the click map, -2 for an empty part where a
        // drag would pan, and -1 for nothing to act on.
        EXPECT_EQ(-2, dlg.GetHover());
        // Either a cursor of its own or the system hand is accepted.
        EXPECT_TRUE(core.GetCustomCursor() || core.GetStandardCursor() == wxCURSOR_HAND) << "the pan cursor";
        h.LeftDown(dlg, ptEmpty);
        EXPECT_TRUE(dlg.IsPanning());
        h.LeftDrag(dlg, ptEmpty + wxPoint(20, 0));
        // Layer pixels for each pixel on screen. With a cell of 225 this is 4, so a drag of 20 to
        // the right moves the crop 80 to the left, from 150 to 70.
        const double f = 900.0 / dlg.GetCell();
        EXPECT_EQ(150 - int(20 * f), dlg.GetCrop().x) << "the picture follows the pointer";
        h.LeftDrag(dlg, ptEmpty + wxPoint(-2000, -2000));
        // The crop can go no further right than 1200 - 900 = 300, and not up or down at all, since
        // it is as high as the layer.
        EXPECT_EQ(wxRect(300, 0, 900, 900), dlg.GetCrop()) << "kept inside the layer";
        h.LeftUp(dlg, ptEmpty + wxPoint(-2000, -2000));
        EXPECT_FALSE(dlg.IsPanning());

        // The whole layer: the arrow, and a press starts no pan.
        ClickPanel(dlg, CVisualDlg::ITEM_ZOOM_OUT);
        ASSERT_EQ(wxRect(0, 0, 1200, 900), dlg.GetCrop());
        Frame(dlg);
        h.MouseMove(dlg, ptEmpty);
        EXPECT_EQ(-1, dlg.GetHover());
        EXPECT_EQ(wxCURSOR_ARROW, core.GetStandardCursor());
        EXPECT_FALSE(core.GetCustomCursor());
        h.LeftDown(dlg, ptEmpty);
        EXPECT_FALSE(dlg.IsPanning());
        h.LeftUp(dlg, ptEmpty);

        // Over a neighbour: the hand.
        h.MouseMove(dlg, Centre(dlg.GetClickMap().front().m_rc));
        // Index 0, the first entry, whose centre the pointer is on.
        EXPECT_EQ(0, dlg.GetHover());
        EXPECT_EQ(wxCURSOR_HAND, core.GetStandardCursor());
    };
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "cursor and pan", fnStep, CDialogSprite::ID_CANCEL));
}

// ==================================================================== the amount and failed rebuilds

TEST_F(VisualDlg, AnAmountChangeRebuildsEveryThumbnailWithTheNewStrength)
{
    MakeDocument(360, 240);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness& h) {
        // A running count of the thumbnails built since the dialog opened, so the test looks at
        // the difference.
        const int nBuilt = dlg.GetNodesBuilt();
        dlg.GetAmount().SetValue(80, /*bNotify=*/true);
        h.Pump();
        // The message empties the cache, and the thumbnails are built again by the next frame, not
        // here.
        EXPECT_EQ(0u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE));
        Frame(dlg);
        EXPECT_EQ(nBuilt + 5, dlg.GetNodesBuilt()) << "all five again";
        // The brighter neighbour as drawn is the thumbnail at step 1 and amount 80.
        CHalvicImage8 expected;
        // Starts from the dialog's own small thumbnail and not from the layer, because the
        // neighbours are mapped after the crop has been scaled down.
        ASSERT_TRUE(Mapped(dlg.GetThumb(), {0, 1, 0, 0, 0}, 80)->To8Bit(&expected, 1));
        for (const auto& entry : dlg.GetClickMap())
            if (StepsOf(entry) == STEPS{0, 1, 0, 0, 0})
            {
                const CPixel8 a = expected.GetPixel(10, 10);
                // The entry's rectangle starts at the thumbnail's corner, so the same offset of 10
                // is used on both sides.
                const CPixel8 b = dlg.m_bmpCavas.GetPixel(entry.m_rc.x + 10, entry.m_rc.y + 10);
                EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b);
            }
        ASSERT_TRUE(MoveTo(dlg, {0, 1, 0, 0, 0}));
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "amount 80", fnStep, CDialogSprite::ID_OK));
    // The amount of 80 must reach the full-size result too, not just the thumbnails.
    EXPECT_TRUE(SameImages(*Mapped(m_original, {0, 1, 0, 0, 0}, 80), *m_pDoc->GetCurImage()));
}

TEST_F(VisualDlg, AFailedThumbnailRebuildKeepsTheCachesAndTheOppositeZoomButton)
{
    MakeDocument(1200, 900);
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness&) {
        ASSERT_EQ(5u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE));
        // Goes to the whole layer first, so that the zoom out button is disabled and a wrong
        // enabling by the failed zoom in would show.
        ClickPanel(dlg, CVisualDlg::ITEM_ZOOM_OUT);
        ASSERT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_OUT)->bEnabled);
        // Fills the cache for the whole layer, which gives the five entries the failure must not
        // remove.
        Frame(dlg);
        // The layer's pixels cannot be read for a moment, its size stays (as if memory ran out copying the crop).
        CHalvicImage16& layer = m_pDoc->GetCurLayer()->m_Bmp;
        // Kept so that the pixels can be put back; while the pointer is null, nothing else refers
        // to them.
        CPixel16* const pBits = layer.m_pBits;
        layer.m_pBits = nullptr;
        ClickPanel(dlg, CVisualDlg::ITEM_ZOOM_IN);
        EXPECT_EQ(wxRect(150, 0, 900, 900), dlg.GetCrop()) << "the new crop is kept";
        EXPECT_EQ(5u, dlg.GetCacheSize(CVisualDlg::MODE_EXPOSURE)) << "the caches stay";
        EXPECT_FALSE(dlg.GetPanel().GetItem(CVisualDlg::ITEM_ZOOM_OUT)->bEnabled) << "not enabled by a failure";
        // Put back before Cancel and the final comparison, which need the pixels. The checks above
        // are EXPECT and not ASSERT so that this line is reached even when one fails.
        layer.m_pBits = pBits;
    };
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "the layer cannot be read", fnStep, CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage()));
}

TEST_F(VisualDlg, CompareAndSetStepsByFifteenHundredthsAndLandsOnTheTarget)
{
    // A distance of up to 0.15 lands on the target, from above as well as from below: 0.9 and 1.15
    // both give 1, and 0.5 gives 0.36, since 0.14 remains. A longer way moves by 0.15 towards it,
    // and a value already on its target stays.
    const struct
    {
        double dValue, dTarget, dExpected;
    } rgCases[] = {
        {0, 1, 0.15}, {1, 0, 0.85}, {0.9, 1, 1}, {1.15, 1, 1}, {-3, -3, -3}, {0.5, 0.36, 0.36},
    };
    for (const auto& c : rgCases)
        EXPECT_NEAR(c.dExpected, CompareAndSet(c.dValue, c.dTarget), 1e-12) << c.dValue << " -> " << c.dTarget;
}

// ==================================================================== threads

TEST_F(VisualDlg, AScriptedSequenceRunsWhileTheRenderThreadDraws)
{
    MakeDocument(1200, 900);
    // A started worker: the frames build their new thumbnails on its helpers, and OK maps the layer in strips there.
    CTestAlgorithmWorker worker(/*nHelpers=*/4, &m_env.m_h);
    // Without running helpers the test would pass without having tried the threads.
    ASSERT_TRUE(worker.Started());
    // Filled at the end of the step, after the render thread has stopped, and read after the
    // dialog has closed.
    STEPS reached;
    int nAmount = 0;
    CVisualDlg dlg;
    const auto fnStep = [&](CSpriteHarness& h) {
        CRenderThread thread(h);
        // From here on the render thread draws. This thread calls no Frame any more, it just sends
        // input and delivers messages.
        ASSERT_TRUE(thread.Run());
        thread.SetReady();
        // The input must not start before the loop runs, or the first actions would meet no
        // drawing at all.
        while (!h.IsRenderLoopRunning())
            std::this_thread::yield();
        // Waits, delivering the posted messages, until the animation has ended and the view has been drawn.
        auto wait = [&] {
            // The deadline turns a hang into a failed check. An empty click map also counts as not
            // ready, since there would be nothing to click.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < end &&
                   (dlg.GetAnimation() != CVisualDlg::ANIMATION_NONE || dlg.GetClickMap().empty()))
            {
                h.Pump();
                // Gives the render thread time to draw the next frames; the animation moves on in
                // those and not here.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Delivers what the last frame posted after the pump in the loop.
            h.Pump();
            return dlg.GetAnimation() == CVisualDlg::ANIMATION_NONE;
        };
        auto clickFirst = [&] {
            // A copy of the map, because the render thread may build a new one while the click is
            // being sent.
            const auto map = dlg.GetClickMap();
            if (!map.empty())
                h.Click(dlg, Centre(map.front().m_rc));
        };
        const wxPoint c = Centre(dlg.GetView());
        ASSERT_TRUE(wait());
        // The first round ends in colour mode and the second goes back to exposure mode, which the
        // check after the loop relies on.
        for (int n = 0; n < 2; n++)
        {
            clickFirst();
            clickFirst(); // during the glide
            h.Wheel(dlg, c, 120);
            h.MouseMove(dlg, c + wxPoint(3, 3));
            ASSERT_TRUE(wait());
            h.Wheel(dlg, c, -120);
            // The zoom and the mode switch follow each other without a wait, so the switch starts
            // while the view may still be redrawn.
            ClickPanel(dlg, n == 0 ? CVisualDlg::ITEM_COLOR : CVisualDlg::ITEM_EXPOSURE);
            clickFirst();
            ASSERT_TRUE(wait());
            // 40 in the first round and 60 in the second, so the amount changes both times.
            dlg.GetAmount().SetValue(40 + 20 * n, /*bNotify=*/true);
            clickFirst();
            // Pressed straight after a click, so that the reset can meet a glide which has already
            // begun.
            ClickPanel(dlg, CVisualDlg::ITEM_RESET);
            ASSERT_TRUE(wait());
        }
        // Stopped before the reads below, so that no frame moves the position while it is copied.
        thread.StopAndWait();
        EXPECT_EQ(CVisualDlg::MODE_EXPOSURE, dlg.GetMode());
        // The positions are cut to whole steps, as OK cuts them. Which steps were reached depends
        // on the timing of the two threads, so the test records them instead of expecting fixed
        // ones.
        for (int n = 0; n < CVisualDlg::STEPS; n++)
            reached.push_back(int(dlg.GetPos(n)));
        nAmount = int(dlg.GetAmount().GetValue());
    };
    EXPECT_EQ(int(CDialogSprite::ID_OK),
              RunDialog(dlg, CVisualDlg::MODE_EXPOSURE, "clicks, zooms and animations", fnStep, CDialogSprite::ID_OK));
    // However many clicks and switches there were, OK adds one step to the opening one.
    EXPECT_EQ(2u, HistorySteps());
    // A reset during a glide only moves the start: the glide ends at its target, which OK applies.
    ASSERT_EQ(size_t(CVisualDlg::STEPS), reached.size());
    // Mapped reads five elements, which is why the size is asserted first: a step left early by a
    // failed ASSERT leaves the vector empty.
    EXPECT_TRUE(SameImages(*Mapped(m_original, reached, nAmount), *m_pDoc->GetCurImage()));
}
} // namespace
