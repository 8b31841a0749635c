// Smart erase from the edit view, with the inpainting run on the test's stepped worker: a floating layer partly off
// the canvas filled in its own coordinates with every pixel away from the selection bit-identical, the step and the
// "Lastarea" afterwards, a failed and a cancelled fill leaving the layer as it was with "smarterasefaild" and no
// step, and no selection doing nothing. Command 16005, panel item 103 and the direct call are the same road.
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/ProgDlg.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"

namespace
{
using LOG = std::vector<std::string>;

constexpr int CANVAS_W = 48;
constexpr int CANVAS_H = 32;
// The floating layer: 40 x 30 at (-10, 5), so its columns 0..9 lie left of the canvas and its rows 27..29 below
// it. It is one flat colour with a 6 x 6 red patch at layer (20, 12), canvas (10, 17).
constexpr int LAYER_W = 40;
constexpr int LAYER_H = 30;
const CPointI LAYER_OFFSET(-10, 5);
const CPixel16 FLAT(20000, 30000, 40000, 65535);
const CPixel16 PATCH(60000, 0, 0, 65535);
constexpr int PATCH_X = 20, PATCH_Y = 12, PATCH_SIDE = 6;
// The selection covers the patch with a pixel to spare: canvas (9, 16), 8 x 8.
constexpr int SEL_X = 9, SEL_Y = 16, SEL_SIDE = 8;
// The fill blends along the selection's soft (feathered) edge: pixels this far from the selection never change.
constexpr int BLEND_REACH = 8;

class SmartErase : public EditViewCommandFixture
{
protected:
    void Open()
    {
        ASSERT_TRUE(OpenBench(CANVAS_W, CANVAS_H));
        RecordOpening();
        auto pLayer = TestImages::Flat16(LAYER_W, LAYER_H, FLAT);
        for (int y = PATCH_Y; y < PATCH_Y + PATCH_SIDE; ++y)
            for (int x = PATCH_X; x < PATCH_X + PATCH_SIDE; ++x)
                *pLayer->GetBuffer(x, y) = PATCH;
        ASSERT_EQ(2, Doc().AddImageLayer(pLayer.get(), L"floating", -1));
        Doc().GetCurLayer()->m_ptOffset = LAYER_OFFSET;
        SelectRect(SEL_X, SEL_Y, SEL_SIDE, SEL_SIDE);
        ASSERT_TRUE(m_before.DuplicateFrom(&Layer()));
        ASSERT_TRUE(m_selection.DuplicateFrom(Doc().GetCurSelection()));
        m_host.m_rgCalls.clear();
        // The progress box works on the current page's document, as under the main window.
        m_dialogHost.m_pDoc = &Doc();
    }
    CHalvicImage16& Layer() { return Doc().GetCurLayer()->m_Bmp; }
    // The progress box's script: fnJob ends the stepped job.
    void ExpectProgress(std::function<void(CSpriteHarness&, CPopupSprite&)> fnJob)
    {
        ExpectBox("progress", 0, std::move(fnJob));
    }
    // Whether the layer pixel lies within BLEND_REACH of the selection (in canvas coordinates).
    static bool NearSelection(int x, int y)
    {
        const int cx = x + LAYER_OFFSET.x, cy = y + LAYER_OFFSET.y;
        return cx >= SEL_X - BLEND_REACH && cx < SEL_X + SEL_SIDE + BLEND_REACH && cy >= SEL_Y - BLEND_REACH &&
               cy < SEL_Y + SEL_SIDE + BLEND_REACH;
    }
    void ExpectNothingChanged(size_t nSteps)
    {
        EXPECT_TRUE(TestImages::ImagesNear(m_before, Layer(), 0)) << "the layer is bit-identical";
        EXPECT_EQ(nSteps, Steps()) << "no step";
        ASSERT_NE(nullptr, Doc().GetCurSelection()) << "the selection stays";
        EXPECT_TRUE(Doc().m_rgpMasks.empty());
    }

    CTestDialogHost m_dialogHost;
    CHalvicImage16 m_before;
    CChannel8 m_selection;
};
} // namespace

TEST_F(SmartErase, AFloatingLayerIsFilledInItsOwnCoordinatesAndOnlyThere)
{
    Open();
    const size_t nSteps = Steps();
    ExpectProgress([&](CSpriteHarness&, CPopupSprite& popup) {
        EXPECT_EQ(std::wstring(Str("selinpaint")), static_cast<CProgDlg&>(popup).GetTitle());
        EXPECT_TRUE(m_pWorker->RunToEnd());
    });
    View().PostMessage(MSG_MENU_COMMAND, CMD_SELECTION_INPAINT, 0, nullptr);
    m_h.Pump();
    ExpectNoScriptLeft();
    EXPECT_EQ(LOG{"modal:progress"}, m_host.m_rgCalls) << "no failure box";

    // The job ran on the layer's own image with the selection mapped onto it.
    ASSERT_EQ(1u, m_pWorker->Jobs().size());
    const CSteppedWorker::JOB& job = m_pWorker->Jobs()[0];
    EXPECT_EQ(&Layer(), job.pSrc);
    EXPECT_EQ(CProgDlg::STEP_ID, job.nStepID);

    // The red patch is filled from the flat colour around it (the hole's core exactly, its soft edge nearly).
    for (int y = PATCH_Y; y < PATCH_Y + PATCH_SIDE; ++y)
        for (int x = PATCH_X; x < PATCH_X + PATCH_SIDE; ++x)
        {
            const CPixel16 px = Layer().GetPixel(x, y);
            ASSERT_LE(std::abs(px.r - FLAT.r), 400) << x << "," << y;
            ASSERT_LE(std::abs(px.b - FLAT.b), 400) << x << "," << y;
        }
    // Off the canvas and away from the selection nothing changed, bit for bit.
    int nCompared = 0;
    for (int y = 0; y < LAYER_H; ++y)
        for (int x = 0; x < LAYER_W; ++x)
            if (!NearSelection(x, y))
            {
                ASSERT_EQ(m_before.GetPixel(x, y), Layer().GetPixel(x, y)) << x << "," << y;
                ++nCompared;
            }
    EXPECT_GT(nCompared, LAYER_W * LAYER_H / 2);

    // The step first, then the selection kept as "Lastarea" and dropped.
    ASSERT_EQ(nSteps + 1, Steps());
    EXPECT_EQ(std::wstring(Str("hismarterase")), LastStepName());
    EXPECT_EQ(HIS_TYPE_LAYER, LastStepType());
    EXPECT_EQ(1, int(m_pPage->GetHistory().m_rgHeads.back().nLayerIndex));
    EXPECT_EQ(nullptr, Doc().GetCurSelection());
    ASSERT_EQ(1u, Doc().m_rgpMasks.size());
    EXPECT_EQ(std::wstring(Str("Lastarea")), Doc().m_rgpMasks[0]->m_szName);
    EXPECT_EQ(CPointI(SEL_X, SEL_Y), Doc().m_rgpMasks[0]->m_ptOffset);
    EXPECT_TRUE(Doc().TakeContentChangedFlag());
}

namespace
{
struct FAILURE_CASE
{
    const char* pszName;
    std::function<void(CSEditView& view)> fnStart;                  // how smart erase is asked for
    std::function<void(CSteppedWorker&, CPopupSprite&)> fnEnd;      // how the progress box ends
};

const FAILURE_CASE FAILURE_CASES[] = {
    // The job wrote into its picture before it failed: the layer never gets it.
    {"FailingJobFromItem103",
     [](CSEditView& view) {
         view.PostMessage(MSG_PANEL_CLICKED, CSEditView::ITEM_SEL_INPAINT, 0, &view.GetSelectionPanel());
     },
     [](CSteppedWorker& worker, CPopupSprite&) {
         CHalvicImage16* pDst = worker.Jobs().back().pDst;
         std::memset(static_cast<void*>(pDst->m_pBits), 0x5A, pDst->m_nbyteSize);
         worker.Finish(false);
     }},
    {"CancelFromCommand16005",
     [](CSEditView& view) { view.PostMessage(MSG_MENU_COMMAND, CMD_SELECTION_INPAINT, 0, nullptr); },
     [](CSteppedWorker&, CPopupSprite& popup) { static_cast<CProgDlg&>(popup).OnCancel(); }},
};

void PrintTo(const FAILURE_CASE& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class SmartEraseFailure : public SmartErase, public ::testing::WithParamInterface<FAILURE_CASE>
{
};
} // namespace

TEST_P(SmartEraseFailure, LeavesTheLayerAsItWasAndSaysSo)
{
    const FAILURE_CASE& c = GetParam();
    Open();
    const size_t nSteps = Steps();
    ExpectProgress([&](CSpriteHarness&, CPopupSprite& popup) { c.fnEnd(*m_pWorker, popup); });
    ExpectBox("failure", CDialogSprite::ID_OK);
    c.fnStart(View());
    m_h.Pump();
    ExpectNoScriptLeft();
    EXPECT_EQ((LOG{"modal:progress", "box:" + wxString(Str("smarterasefaild")).ToStdString()}), m_host.m_rgCalls);
    ExpectNothingChanged(nSteps);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmartEraseFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FAILURE_CASE>& info) { return info.param.pszName; });

TEST_F(SmartErase, TheDirectCallAnswersFalseOnFailureAndTrueWithoutASelection)
{
    Open();
    const size_t nSteps = Steps();
    ExpectProgress([&](CSpriteHarness&, CPopupSprite&) { m_pWorker->Finish(false); });
    ExpectBox("failure", CDialogSprite::ID_OK);
    EXPECT_FALSE(View().SmartErase(Doc().GetCurSelection()));
    ExpectNoScriptLeft();
    ExpectNothingChanged(nSteps);

    m_host.m_rgCalls.clear();
    EXPECT_TRUE(View().SmartErase(nullptr));
    EXPECT_TRUE(m_host.m_rgCalls.empty()) << "no box opens";
    EXPECT_TRUE(m_pWorker->Jobs().size() == 1u) << "no job";
    EXPECT_EQ(nSteps, Steps());
}
