// The free rotate and barrel distortion dialogs on the headless window with a hand-stepped worker: the sliders'
// ends and steps, OK at 0 acting as Cancel, a rotation without crop (the bounding box, every pixel opaque) and with
// crop (CRotate alone, the scheme runner's replay of the step, undo), the selection and saved masks gone, a slider
// move during a preview, the guides (a third in, clamped to the picture, the cursors), a failed or cancelled final
// run leaving the document as it was, and the barrel step.
#include "Src/Dialogs/Geometry/BarrelDistortDlg.h"
#include "Src/Dialogs/Geometry/FreeRotateDlg.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Tests/Algorithm/Geometry/GeometryTestDocs.h"
#include "Tests/Common/DocSnapshot.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/Dialogs/Geometry/GeometryDlgTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

using namespace GeometryDlgTestKit;

namespace
{
// The 3:2 shape matters to the guide test, which expects a picture 410 high to be 615 wide (410 *
// 60 / 40). The unequal sides also make a turned canvas differ in width and height, so swapped
// sides would show.
constexpr int DOC_WIDTH = 60;
constexpr int DOC_HEIGHT = 40;


// Builds the record a dialog run is expected to store, turning degrees into radians: 30 gives
// about 0.5236 and -12.5 about -0.2182. The crop test compares this record with the stored one by
// memcmp, so the short value of pi is part of the expectation; a more exact constant would change
// the low bits of m_dAngle and fail that comparison.
CRotate::_PARAM_ RotateRecord(double dDegrees, bool bCrop)
{
    // Only two fields are set below, yet memcmp later looks at the whole struct, so the remaining
    // bytes must come out of this default construction as zero.
    CRotate::_PARAM_ param;
    param.m_dAngle = dDegrees * 3.1415926 / 180;
    param.m_bCrop = bCrop ? 1 : 0;
    return param;
}

// Holds one document, its history and a worker that finishes a job only when a test tells it to. A
// test calls MakeDocument first, then runs a dialog through a modal script, and finally compares
// the document with m_original, with a snapshot, or with the algorithm run alone.
class FreeRotateDlgTest : public ::testing::Test
{
protected:
    // The guide test's numbers rest on this 800 x 600 work area: less 50 at each side and 25 at
    // top and bottom it gives the dialog rectangle (50, 25, 700, 550).
    FreeRotateDlgTest() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // An opaque one-layer document with a selection and a saved mask; the original is the layer as the undo store gives it
    // back (its records keep the layer in their own 16-bit form).
    void MakeDocument()
    {
        m_pDoc = GeometryTestDocs::NewDocument(DOC_WIDTH, DOC_HEIGHT);
        // An opaque photo, so the opaque result of the dialog and a replay's result can agree.
        CHalvicImage16& layer = *m_pDoc->GetCurImage();
        // Alpha is 16 bits wide here, so 65535 is fully opaque. Only alpha is overwritten; the
        // colours stay as NewDocument made them.
        for (uint32_t i = 0; i < layer.m_nTotalPixel; i++)
            layer.m_pBits[i].a = 65535;
        // The selection and the mask go in before the backup below, so they belong to the "open"
        // state. The crop test needs both to exist beforehand, or its check that they are gone
        // would prove nothing.
        GeometryTestDocs::AddSelection(*m_pDoc, 3);
        GeometryTestDocs::AddMask(*m_pDoc, 12, 9, CPointI(2, 3), 4);
        // The order counts: the backup records the layer, RestoreTop brings it back through the
        // store, and only then is m_original copied. Copying earlier could leave m_original
        // different from what a later undo returns, and the comparisons are byte for byte. This
        // backup is also head 0, so a history of size 1 means that no step was added.
        ASSERT_TRUE(m_history.Create(m_pDoc.get()));
        ASSERT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_history.RestoreTop());
        ASSERT_TRUE(m_original.DuplicateFrom(m_pDoc->GetCurImage()));
        m_host.m_pDoc = m_pDoc.get();
        m_host.m_pHistory = &m_history;
    }

    // Notifying makes the dialog react as it does to a user's move, which starts a preview job. It
    // takes the rotate dialog's type and serves the barrel dialog too, since that one derives from
    // it.
    static void Slide(CFreeRotateDlg& dlg, double dValue) { dlg.GetSlider()->SetValue(dValue, /*bNotify=*/true); }

    // Members are built from top to bottom: m_worker takes the address of m_env's harness and
    // m_install the address of m_worker, so these three must keep their order.
    CDialogTestEnv m_env;
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    std::unique_ptr<COVDoc> m_pDoc;
    // Declared after m_pDoc because it is created on that document's raw pointer; members are
    // destroyed in reverse, so the history goes before the document.
    COVHistory m_history;
    CHalvicImage16 m_original;
};

// ==================================================================== sliders

TEST_F(FreeRotateDlgTest, TheRotateSliderRunsFromMinus180To180InTenthsAndTheBarrelsEndsGiveOneAndMinusOne)
{
    MakeDocument();
    CFreeRotateDlg rotate;
    ASSERT_TRUE(rotate.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(rotate, CModalScript()
                                   .Do("ends",
                                       [&](CSpriteHarness&, CPopupSprite&) {
                                           EXPECT_EQ(0.0, rotate.GetSlider()->GetValue());
                                           // Set without notifying, so these moves start no
                                           // preview. The job count further down spans both
                                           // dialogs and relies on the rotate dialog having added
                                           // none.
                                           rotate.GetSlider()->SetValue(-1000, false);
                                           EXPECT_DOUBLE_EQ(-180.0, rotate.GetSlider()->GetValue());
                                           rotate.GetSlider()->SetValue(1000, false);
                                           EXPECT_DOUBLE_EQ(180.0, rotate.GetSlider()->GetValue());
                                           // Between two tenths the slider settles on the nearer
                                           // one: 12.34 becomes 12.3.
                                           rotate.GetSlider()->SetValue(12.34, false);
                                           EXPECT_DOUBLE_EQ(12.3, rotate.GetSlider()->GetValue());
                                       })
                                   .Click(CDialogSprite::ID_CANCEL));

    CBarrelDistortDlg barrel;
    ASSERT_TRUE(barrel.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    std::vector<double> rgAmounts;
    m_env.m_h.RunModal(barrel, CModalScript()
                                   .Do("title",
                                       [&](CSpriteHarness&, CPopupSprite&) {
                                           EXPECT_EQ(std::wstring(Str("Correct Barrel Distort")), barrel.GetTitle());
                                           // Far beyond the range on purpose, so the slider clamps
                                           // to its end. The amount has the opposite sign to the
                                           // slider: the barrel step test gets 0.4 from -40, and
                                           // the upper end reached last here gives -1.
                                           Slide(barrel, -1000);
                                       })
                                   .Do("one end", [&](CSpriteHarness&, CPopupSprite&) { m_worker.RunToEnd(); })
                                   .Do("other end", [&](CSpriteHarness&, CPopupSprite&) { Slide(barrel, 1000); })
                                   .Do("run", [&](CSpriteHarness&, CPopupSprite&) { m_worker.RunToEnd(); })
                                   .Click(CDialogSprite::ID_CANCEL));
    // Exactly one job per end. The jobs' pParam pointers are read after the modal run, which works
    // because barrel is still in scope.
    ASSERT_EQ(2u, m_worker.Jobs().size());
    for (const auto& job : m_worker.Jobs())
    {
        EXPECT_EQ(CFreeRotateDlg::JOB_PREVIEW, job.nStepID);
        EXPECT_EQ(0, static_cast<CBarrelDistort::_PARAM_*>(job.pParam)->m_bCrop) << "previews never crop";
    }
    // The record is the dialog's: its value after the last preview.
    EXPECT_DOUBLE_EQ(-1.0, static_cast<CBarrelDistort::_PARAM_*>(m_worker.Jobs()[1].pParam)->m_dAmount);
    // Both previews ran to their end, so this shows that a preview writes to a picture of the
    // dialog's own and not to the document's layer.
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage())) << "Cancel after previews";
}

// ==================================================================== OK

TEST_F(FreeRotateDlgTest, OkWithTheSliderAtZeroClosesAsCancelAndChangesNothing)
{
    MakeDocument();
    const DOC_SNAPSHOT before(*m_pDoc);
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    // The slider is never touched, so it stands at its starting value 0. The returned code is
    // ID_CANCEL although OK was clicked, and a caller therefore sees no difference from a real
    // Cancel.
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, CModalScript().Click(CDialogSprite::ID_OK)));
    EXPECT_TRUE(m_worker.Jobs().empty());
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

// Compares the dialog's result with CRotate run alone on the same layer, after making that result
// opaque by hand. The click on the crop box turns cropping off: it starts ticked, as the next test
// shows by getting a cropped result without touching it.
TEST_F(FreeRotateDlgTest, WithoutCropTheCanvasIsTheTurnedBoxAndEveryPixelOpaque)
{
    MakeDocument();
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Click(CFreeRotateDlg::IDC_CROP)
                 .Do("30 degrees", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, 30); })
                 .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); })
                 .Click(CDialogSprite::ID_OK)
                 .Do("final run", [&](CSpriteHarness&, CPopupSprite&) {
                     // The preview ran to its end before OK was clicked, so job 0 is the preview
                     // and job 1 the final run. OK is disabled while that run is under way, which
                     // keeps a second click from starting another.
                     ASSERT_EQ(2u, m_worker.Jobs().size());
                     EXPECT_EQ(CFreeRotateDlg::JOB_FINAL, m_worker.Jobs()[1].nStepID);
                     EXPECT_FALSE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                     // The script holds no further click; the dialog closes with ID_OK by itself
                     // once the final run succeeds.
                     ASSERT_TRUE(m_worker.RunToEnd());
                 }));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    const auto pExpected = RunAlone<CRotate>(m_original, RotateRecord(30, false));
    CHalvicImage16& expected = *pExpected;
    // The turned box must be larger than the page: at 30 degrees the width is about 60 * 0.866 +
    // 40 * 0.5 = 72 and the height about 60 * 0.5 + 40 * 0.866 = 64.6.
    ASSERT_GT(expected.m_nWidth, uint32_t(DOC_WIDTH));
    // Guards the loop below: were the corners opaque already, filling in alpha would change
    // nothing and the test could not tell the dialog's extra work from CRotate's.
    ASSERT_EQ(0, expected.GetPixel(0, 0).a) << "CRotate leaves the corners transparent";
    // Only alpha is raised, so the colours in the corners must still match what CRotate left
    // there.
    for (uint32_t i = 0; i < expected.m_nTotalPixel; i++)
        expected.m_pBits[i].a = 65535;
    EXPECT_TRUE(SameImages(expected, *m_pDoc->GetCurImage()));
    // The canvas has to follow the layer's new size, or the turned picture would be cut off at the
    // old 60 x 40 page.
    EXPECT_EQ(int(expected.m_nWidth), m_pDoc->m_sizeCavas.width);
    EXPECT_EQ(int(expected.m_nHeight), m_pDoc->m_sizeCavas.height);
}

// Follows one cropped rotation through its whole life: the pixels, the loss of selection and
// masks, the recorded step, its replay and its undo. OK is clicked while the preview is still
// unfinished, so the final run must not depend on a completed preview.
TEST_F(FreeRotateDlgTest, WithCropTheLayerIsTheCroppedTurnAStepTheSchemeReplaysAndUndoRestores)
{
    MakeDocument();
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("-12.5 degrees", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, -12.5); })
                 .Click(CDialogSprite::ID_OK)
                 .Do("final run", [&](CSpriteHarness&, CPopupSprite&) {
                     ASSERT_EQ(2u, m_worker.Jobs().size()) << "the preview, aborted, and the final run";
                     EXPECT_EQ(1, m_worker.AbortsOfJobs());
                     ASSERT_TRUE(m_worker.RunToEnd());
                 }));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    const auto pExpected = RunAlone<CRotate>(m_original, RotateRecord(-12.5, true));
    const CHalvicImage16& expected = *pExpected;
    EXPECT_TRUE(SameImages(expected, *m_pDoc->GetCurImage()));
    EXPECT_EQ(nullptr, m_pDoc->GetCurSelection()) << "the selection is gone";
    EXPECT_TRUE(m_pDoc->m_rgpMasks.empty()) << "the saved masks are gone";

    // Head 0 is the "open" backup and head 1 the rotation; a rotation recorded twice, or not at
    // all, fails here before back() is read.
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_STREQ(Str("hisRotate"), head.szName);
    EXPECT_EQ(CFreeRotateDlg::STEP_ROTATE, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    ASSERT_EQ(24, head.nParamLen);
    // Copies the bytes out of the head, so the comparison and the replay work on data that does
    // not depend on the history's storage. The length is asserted first because memcmp reads
    // sizeof(record) bytes from this copy.
    const std::vector<uint8_t> rgStored(head.GetParam(), head.GetParam() + head.nParamLen);
    const CRotate::_PARAM_ record = RotateRecord(-12.5, true);
    EXPECT_EQ(0, std::memcmp(&record, rgStored.data(), sizeof(record))) << "reserved bytes zero";

    // The replay starts from the untouched layer and gets only the stored bytes, so equal pixels
    // prove that the record holds all the step needs.
    const auto pReplayed = ReplayStep(m_original, CFreeRotateDlg::STEP_ROTATE, rgStored);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(expected, *pReplayed));

    // Index 0 is the "open" state. The canvas width is checked as well as the layer, since the
    // crop changed both.
    ASSERT_TRUE(m_history.Restore(0, true));
    EXPECT_EQ(DOC_WIDTH, m_pDoc->m_sizeCavas.width);
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage()));
}

// Two slider moves without a worker step between them leave the first job unfinished when the
// second value arrives. Only the newer value, 20 degrees, may reach the result.
TEST_F(FreeRotateDlgTest, ASliderMoveDuringAPreviewAbortsItAndThePictureShowsTheNewestValue)
{
    MakeDocument();
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("10", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, 10); })
                 .Do("20 while it runs", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, 20); })
                 .Do("the first ends aborted",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         EXPECT_TRUE(m_worker.IsAbortAsked());
                         // Ends the job as unsuccessful after an abort was asked for, and the
                         // dialog must stay silent. The same Finish(false) without an abort
                         // request counts as a failure and brings up a message, as the failed
                         // final run shows.
                         m_worker.Finish(false);
                     })
                 .Do("the newest runs",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         ASSERT_EQ(2u, m_worker.Jobs().size());
                         ASSERT_TRUE(m_worker.RunToEnd());
                     })
                 .Do("shown",
                     [&](CSpriteHarness& h, CPopupSprite& p) {
                         EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty()) << "an aborted preview is no error";
                         // The result matches a full-size turn without crop although the crop box
                         // is still ticked, so cropping is left to the final run.
                         EXPECT_TRUE(
                             SameImages(*RunAlone<CRotate>(m_original, RotateRecord(20, false)), dlg.GetResult()));
                         // A picture to look at, over a dark window.
                         CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "free-rotate-20");
                         // The result keeps the size of the turned document, while the shown
                         // picture is scaled to fill this rectangle pixel for pixel.
                         const wxRect& rc = dlg.GetPictureRect();
                         EXPECT_EQ(rc.width, int(dlg.GetShownPicture().m_nWidth));
                         EXPECT_EQ(rc.height, int(dlg.GetShownPicture().m_nHeight));
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_TRUE(SameImages(m_original, *m_pDoc->GetCurImage()));
}

// ==================================================================== guides

TEST_F(FreeRotateDlgTest, GuidesStartAThirdInClampToThePictureAndSetTheSizingCursors)
{
    MakeDocument();
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(
        dlg,
        CModalScript()
            .Do("placed",
                [&](CSpriteHarness&, CPopupSprite&) {
                    // The dialog fills the work area less 50 at the sides and 25 at the top and bottom.
                    EXPECT_EQ(wxRect(50, 25, 700, 550), dlg.m_rectInParent);
                    const wxRect& area = dlg.GetPreviewArea();
                    EXPECT_EQ(wxRect(10, 40, 680, 430), area);
                    // The formula weights the centre twice and the near edge once, in whole
                    // numbers. Across: the centre is 10 + 340 = 350, and (700 + 10) / 3 = 236.
                    // Down: the centre is 40 + 215 = 255, and (510 + 40) / 3 = 183.
                    EXPECT_EQ((2 * (area.x + area.width / 2) + area.x) / 3, dlg.GetGuideX());
                    EXPECT_EQ((2 * (area.y + area.height / 2) + area.y) / 3, dlg.GetGuideY());
                    // 60 x 40 in 660 x 410: the height decides, the sides are trimmed evenly.
                    const wxRect& rc = dlg.GetPictureRect();
                    EXPECT_EQ(410, rc.height);
                    EXPECT_NEAR(615, rc.width, 1);
                    EXPECT_TRUE(dlg.GetPreviewArea().Contains(rc));
                })
            .Do("hover and drag the vertical guide past the right edge",
                [&](CSpriteHarness& h, CPopupSprite&) {
                    const wxRect rc = dlg.GetPictureRect();
                    // Two pixels beside the guide still counts as a hit. The height, 20 below the
                    // picture's top, keeps the point far from the horizontal guide, so only the
                    // vertical one is in reach.
                    const wxPoint pt(dlg.GetGuideX() + 2, rc.y + 20);
                    h.MouseMove(dlg, pt);
                    EXPECT_EQ(CFreeRotateDlg::GUIDE_VERTICAL, dlg.GetHoverMode());
                    dlg.OnSetCursor(pt);
                    EXPECT_EQ(wxCURSOR_SIZEWE, dlg.GetTopWnd()->GetStandardCursor());
                    h.LeftDown(dlg, pt);
                    EXPECT_EQ(CFreeRotateDlg::GUIDE_VERTICAL, dlg.GetDragMode());
                    h.LeftDrag(dlg, wxPoint(rc.x + rc.width + 300, rc.y + 20));
                    // The guide stops at x + width, the right edge itself, even though the mouse
                    // is 300 further out.
                    EXPECT_EQ(rc.x + rc.width, dlg.GetGuideX());
                    // Releasing outside the picture must still end the drag, or the guide would go
                    // on following the mouse.
                    h.LeftUp(dlg, wxPoint(rc.x + rc.width + 300, rc.y + 20));
                    EXPECT_EQ(CFreeRotateDlg::GUIDE_NONE, dlg.GetDragMode());
                })
            .Do("the horizontal guide wins where both are in reach, and stops at the top",
                [&](CSpriteHarness& h, CPopupSprite&) {
                    const wxRect rc = dlg.GetPictureRect();
                    // The vertical guide still stands at the right edge from the step before. The
                    // point lies 1 pixel from it and 3 from the horizontal one, so the horizontal
                    // guide wins by precedence and not by being nearer.
                    const wxPoint pt(dlg.GetGuideX() - 1, dlg.GetGuideY() + 3);
                    h.MouseMove(dlg, pt);
                    EXPECT_EQ(CFreeRotateDlg::GUIDE_HORIZONTAL, dlg.GetHoverMode());
                    dlg.OnSetCursor(pt);
                    EXPECT_EQ(wxCURSOR_SIZENS, dlg.GetTopWnd()->GetStandardCursor());
                    h.LeftDown(dlg, pt);
                    h.LeftDrag(dlg, wxPoint(pt.x, -200));
                    EXPECT_EQ(rc.y, dlg.GetGuideY());
                    h.LeftUp(dlg, wxPoint(pt.x, -200));
                    // After the two drags the guides lie along the right and top edges, so a point
                    // near the bottom left corner is out of reach of both. Moving either drag's
                    // target would upset this choice.
                    const wxPoint ptAway(rc.x + 3, rc.y + rc.height - 3);
                    h.MouseMove(dlg, ptAway);
                    EXPECT_EQ(CFreeRotateDlg::GUIDE_NONE, dlg.GetHoverMode());
                    dlg.OnSetCursor(ptAway);
                    EXPECT_EQ(wxCURSOR_ARROW, dlg.GetTopWnd()->GetStandardCursor());
                })
            .Click(CDialogSprite::ID_CANCEL));
}

// ==================================================================== failures

TEST_F(FreeRotateDlgTest, AFailedFinalRunShowsAlgorithmErrorAppliesNothingAndLeavesOnlyCancel)
{
    MakeDocument();
    // Taken before the dialog opens, so it is the state that both a failed run and the Cancel
    // after it must preserve.
    const DOC_SNAPSHOT before(*m_pDoc);
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    // The preview is allowed to succeed first, so the one failure in this test belongs to the
    // final run.
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("5", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, 5); })
                 .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); })
                 .Click(CDialogSprite::ID_OK)
                 .Do("the memory cannot be had", [&](CSpriteHarness&, CPopupSprite&) { m_worker.Finish(false); })
                 .Do("still open",
                     [&](CSpriteHarness&, CPopupSprite&) {
                         // An end code of 0 means the dialog has not closed. OK remains disabled
                         // after the failure, so the script has to leave through Cancel.
                         EXPECT_EQ(0, dlg.GetEndCode());
                         EXPECT_FALSE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                         // Exactly one message; the size is asserted before element 0 is read.
                         ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                         EXPECT_EQ(std::wstring(Str("algorithmerror")), CDialogTestEnv::s_rgShown[0].szText);
                     })
                 .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode);
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

// The worker is never stepped here, so neither the preview nor the final run can have completed
// when Cancel arrives. Unlike a failure, this ends without a message, and no history head is
// added.
TEST_F(FreeRotateDlgTest, CancelDuringTheFinalRunLeavesTheDocumentAndSaysNothing)
{
    MakeDocument();
    const DOC_SNAPSHOT before(*m_pDoc);
    CFreeRotateDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    const int nCode = m_env.m_h.RunModal(dlg, CModalScript()
                                                  .Do("5", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, 5); })
                                                  .Click(CDialogSprite::ID_OK)
                                                  .Click(CDialogSprite::ID_CANCEL));
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), nCode);
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_TRUE(SameDocument(DOC_SNAPSHOT(*m_pDoc), before));
}

// ==================================================================== barrel

TEST_F(FreeRotateDlgTest, TheBarrelStepIsAWholeDocumentStepThatReplaysToTheSamePixels)
{
    // The barrel dialog shares the rotate dialog's layout and flow, so this checks what is its
    // own: the record, the step and the name.
    MakeDocument();
    CBarrelDistortDlg dlg;
    ASSERT_TRUE(dlg.Create(CFreeRotateDlg::LAYOUT_NAME, wxRect()));
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript()
                 .Do("-40", [&](CSpriteHarness&, CPopupSprite&) { Slide(dlg, -40); })
                 .Do("preview", [&](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); })
                 .Click(CDialogSprite::ID_OK)
                 .Do("final run", [&](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); }));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    // The expected record for a slider at -40 with the crop box left ticked: the sign flips and
    // the value is divided by 100. As with the rotation, the stored bytes are compared whole, so
    // 0.4 must match to the last bit and the unset bytes must be zero.
    CBarrelDistort::_PARAM_ record;
    record.m_dAmount = 0.4;
    record.m_bCrop = 1;
    const auto pExpected = RunAlone<CBarrelDistort>(m_original, record);
    const CHalvicImage16& expected = *pExpected;
    EXPECT_TRUE(SameImages(expected, *m_pDoc->GetCurImage()));

    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_STREQ(Str("hisBarrel"), head.szName);
    // The same type as the "open" backup, so the step records the whole document and not just one
    // layer.
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_EQ(CBarrelDistortDlg::STEP_BARREL, head.nParamType);
    ASSERT_EQ(24, head.nParamLen);
    const std::vector<uint8_t> rgStored(head.GetParam(), head.GetParam() + head.nParamLen);
    EXPECT_EQ(0, std::memcmp(&record, rgStored.data(), sizeof(record)));
    // Replays on m_original, not on the current layer, which is already distorted and would be
    // distorted a second time.
    const auto pReplayed = ReplayStep(m_original, CBarrelDistortDlg::STEP_BARREL, rgStored);
    ASSERT_TRUE(pReplayed);
    EXPECT_TRUE(SameImages(expected, *pReplayed));
}
} // namespace
