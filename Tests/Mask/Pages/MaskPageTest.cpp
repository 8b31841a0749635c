// The matting page base on the headless window with a worker stepped by hand: opening over an editor page (layout,
// kind flag, step 0), the keys and hotkeys, the worker protocol (abort and restart, the end of a run in the base
// order, a failed run restored from the undo file and reported once, an aborted one not reported), the return and
// Cancel roads, the alpha-only change test, the status-line text, the progress bar's dashes read back from the
// canvas, and undo over a damaged undo file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Mask/Document/MaskHistoryTestSupport.h"
#include "Tests/Mask/Pages/MaskPageFixture.h"

using namespace MaskPageTest;

namespace
{
// Gives the tests their suite name and adds nothing of its own. The base fixture has already
// opened the page, delivered its pending messages and emptied both the message tap and the page's
// log, so a test that reads the log sees only what it caused itself.
class MaskPage : public CMaskPageFixture
{
};

// Rectangles are compared as text, for example "655,515 154x80", so that a failed check prints
// both positions in readable form.
std::string Rect(const wxRect& rc)
{
    return std::to_string(rc.x) + "," + std::to_string(rc.y) + " " + std::to_string(rc.width) + "x" +
           std::to_string(rc.height);
}

// ==================================================================== opening and layout

TEST_F(MaskPage, OpensOverTheEditorPageWithItsLayoutKindAndFirstStep)
{
    EXPECT_EQ(&m_page, m_frame.GetCurPage());
    EXPECT_EQ(&m_editPage, m_page.m_pOpenerPage);
    EXPECT_NE(0u, m_page.m_nClassID & 0x400u) << "the main window knows a matting page by this flag";
    EXPECT_EQ(0u, m_page.m_nClassID & 0x800u);
    EXPECT_STREQ(L"/photos/photo.jpg", m_page.GetDoc().m_szPath);
    EXPECT_EQ(&RecordCallback, m_page.GetCallback());

    // The expected rectangles are worked out from the page's own size. The side column takes 250
    // columns on the right and leaves 100 rows under it for the buttons, and the status line takes
    // 40 rows under the view. The return button ends at w - 91, seven columns before Cancel starts
    // at w - 84.
    const int w = m_page.m_rectInParent.width;
    const int h = m_page.m_rectInParent.height;
    ASSERT_EQ(m_frame.GetPageArea().GetSize(), wxSize(w, h));
    struct CHILD
    {
        const char* pszWhat;
        CSprite* pSprite;
        unsigned int nID;
        wxRect rc;
    };
    const CHILD rgChildren[] = {
        {"view", &m_page.GetView(), 3, wxRect(0, 0, w - 250, h - 40)},
        {"status line", &m_page.GetStatusLine(), 101, wxRect(0, h - 40, w - 250, 40)},
        {"side column", &m_page.GetFrames(), 1, wxRect(w - 250, 0, 250, h - 100)},
        {"return", &m_page.GetReturnButton(), 2, wxRect(w - 245, h - 85, 154, 80)},
        {"Cancel", &m_page.GetCancelButton(), 100, wxRect(w - 84, h - 85, 75, 80)},
    };
    for (const CHILD& child : rgChildren)
    {
        SCOPED_TRACE(child.pszWhat);
        EXPECT_EQ(child.nID, child.pSprite->m_nID);
        EXPECT_EQ(Rect(child.rc), Rect(child.pSprite->m_rectInParent));
        EXPECT_EQ(&m_page, child.pSprite->GetParent());
    }
    // A new size lays the children out again.
    m_page.MoveSprite(0, 0, 900, 600);
    // At 900x600 the return button moves to 900 - 245 = 655 and 600 - 85 = 515, and the view
    // shrinks to 900 - 250 = 650 by 600 - 40 = 560. The buttons keep their size and follow the
    // right and bottom edges.
    EXPECT_EQ(Rect(wxRect(655, 515, 154, 80)), Rect(m_page.GetReturnButton().m_rectInParent));
    EXPECT_EQ(Rect(wxRect(0, 0, 650, 560)), Rect(m_page.GetView().m_rectInParent));

    // The side column holds the tool page, titled, with its priority and height.
    const auto& rgPages = m_page.GetFrames().GetPages();
    // This has to stop the test when it fails, because the checks after it read the first entry.
    ASSERT_EQ(1u, rgPages.size());
    EXPECT_EQ(&m_page.GetToolPage(), rgPages[0].pPage);
    EXPECT_EQ(5, rgPages[0].nPriority);
    EXPECT_EQ(100, rgPages[0].nHeight);
    EXPECT_EQ(std::wstring(Str("pagemaskgeneraltool")), m_page.GetToolPage().GetName());

    // Step 0 is the document as opened; nothing to undo, nothing to return yet.
    EXPECT_EQ(1, m_page.GetHistory().GetTotalStep());
    EXPECT_EQ(0, m_page.GetHistory().m_nCurStep);
    EXPECT_FALSE(m_page.GetHistory().CanUndo());
    EXPECT_FALSE(m_page.GetReturnButton().IsEnable());
    EXPECT_EQ(std::wstring(Str("maskreturn")), m_page.GetReturnButton().GetText());
    EXPECT_EQ(std::wstring(Str("Cancel")), m_page.GetCancelButton().GetText());
    EXPECT_TRUE(m_page.GetStatusLine().IsVisible(false));
    EXPECT_EQ(L"", m_page.GetStatusLine().GetText());
}

TEST_F(MaskPage, PreCreateRefusesAnEmptyImage)
{
    // A separate page is needed, as the fixture's own page is already open. It is refused twice by
    // PreCreate and once through OpenIn, where the frame must also end up without it.
    CTestMaskPage page;
    CHalvicImage16 empty;
    EXPECT_FALSE(page.PreCreate(&empty, &RecordCallback));
    EXPECT_FALSE(page.PreCreate(nullptr, &RecordCallback));
    EXPECT_FALSE(page.OpenIn(m_frame, &empty, &RecordCallback, nullptr, &m_editPage));
    EXPECT_EQ(-1, m_frame.FindPageAt(&page)) << "a page that could not be opened is not left in the frame";
}

// ==================================================================== keys

TEST_F(MaskPage, KeysPostTheToolPageItems)
{
    struct KEY
    {
        int nKey;
        const char* pszPosted;
    };
    // The expected text is the message number followed by its two arguments, so "96(3001,0)" is
    // message 96 for item 3001. Changing an item number on the tool page means changing it here
    // too.
    const KEY rgKeys[] = {
        {'S', "96(3001,0)"}, {'D', "96(3002,0)"}, {'F', "96(3003,0)"}, {'G', "96(3004,0)"}, {'Z', "96(3020,0)"},
        {'X', "96(3021,0)"}, {'C', "96(3022,0)"}, {'V', "96(3023,0)"}, {'B', "96(3024,0)"},
    };
    for (const KEY& key : rgKeys)
    {
        SCOPED_TRACE(std::string(1, char(key.nKey)));
        m_h.ClearMessages();
        m_h.Key(key.nKey);
        EXPECT_EQ(key.pszPosted, CMessageTap::Describe(m_h.Messages().To(&m_page.GetToolPage())));
    }
    // A held: pressed on the way down, let go on the way up.
    m_h.ClearMessages();
    // The tap is not cleared between press and release, so the second text lists both messages in
    // order. The second argument of message 97 is 1 while the key goes down and 0 when it comes
    // up.
    m_h.KeyDown('A');
    EXPECT_EQ("97(3000,1)", CMessageTap::Describe(m_h.Messages().To(&m_page.GetToolPage())));
    m_h.KeyUp('A');
    EXPECT_EQ("97(3000,1) 97(3000,0)", CMessageTap::Describe(m_h.Messages().To(&m_page.GetToolPage())));
    // Space is the derived page's default action.
    m_h.Key(WXK_SPACE);
    // The log has been collecting since the test began, so a single entry also shows that none of
    // the letter keys before Space set off the default action.
    EXPECT_EQ(std::vector<std::string>{"default"}, m_page.m_rgLog);
}

TEST_F(MaskPage, WithCtrlOnlyZAndYCount)
{
    m_h.Focus(&m_page, false);
    // Records step 1, so that Ctrl+Z further down has something to undo. Without it the history
    // would stand at step 0 from the start and the check after Ctrl+Z would prove nothing.
    PaintAlphaStep(CRectI(0, 0, 10, 10), 0);
    for (int nKey : std::vector<int>{'A', 'S', 'D', 'F', 'G', 'X', 'C', 'V', 'B', WXK_SPACE, WXK_ESCAPE})
    {
        SCOPED_TRACE(nKey);
        m_h.ClearMessages();
        m_h.Key(nKey, /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
        EXPECT_EQ(0u, m_h.Messages().To(&m_page.GetToolPage()).size());
    }
    EXPECT_TRUE(m_page.m_rgLog.empty()) << "Ctrl+Space is no default action";
    m_h.Key('Z', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    EXPECT_EQ(0, m_page.GetHistory().m_nCurStep) << "Ctrl+Z undoes";
    // Only message 96 is counted here, the one that plain Z posts to choose its item. Other
    // messages that an undo might send to the tool page do not fail the check.
    EXPECT_EQ(0u, m_h.Messages().To(&m_page.GetToolPage(), 96).size()) << "and does not select the Z tool";
    m_h.Key('Y', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    EXPECT_EQ(1, m_page.GetHistory().m_nCurStep) << "Ctrl+Y redoes";
}

TEST_F(MaskPage, EscapePutsTheToolDownAndTheStatusLineEmpties)
{
    CMaskTool& tool = m_page.GetToolPage().GetFeatherTool();
    // A tool has to be selected first. The status line is empty on a freshly opened page, so
    // without this the checks after Escape would pass even if the key did nothing.
    ASSERT_TRUE(m_page.SelectTool(&tool));
    EXPECT_EQ(&tool, m_page.GetView().GetTool());
    EXPECT_EQ(std::wstring(Str("maskFeatherTool")), m_page.GetStatusLine().GetText());
    m_h.Key(WXK_ESCAPE);
    EXPECT_EQ(nullptr, m_page.GetView().GetTool());
    EXPECT_EQ(L"", m_page.GetStatusLine().GetText());
}

// ==================================================================== runs

TEST_F(MaskPage, RunEndsInTheBaseOrder)
{
    m_page.Preview();
    ASSERT_TRUE(m_page.m_bStarted);
    EXPECT_TRUE(m_page.IsRunBusy()) << "the view keeps the tools' input away meanwhile";
    EXPECT_EQ(&m_page, m_worker.GetCallSprite());
    // The flag is cleared while the run is out, so the true that UpdateInterface writes down later
    // can only have been set by the handling of the run's end.
    m_page.GetDoc().m_bContentChanged = false;
    m_worker.PostProgress(40);
    m_h.Pump();
    EXPECT_EQ(40, m_page.GetProgress());
    // The job does its work here, but the page learns of the end only when the messages are
    // pumped. The checks on the page's state therefore come after the pump.
    ASSERT_TRUE(m_worker.RunToEnd());
    m_h.Pump();
    EXPECT_FALSE(m_page.IsRunBusy());
    // "end 7 1" is RUN_STEP followed by the success value. The test page logs it before it calls
    // the base OnStepEnd, and "update" after it shows that the base is what brings the interface
    // up to date.
    EXPECT_EQ((std::vector<std::string>{"preview", "end 7 1", "update"}), m_page.m_rgLog);
    EXPECT_EQ(std::vector<bool>{true}, m_page.m_rgChangedAtUpdate);
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(0, m_page.GetProgress()) << "the bar empties at the end";
    EXPECT_EQ(0, m_page.GetView().GetOrgOpacity());
    // The job's default is alpha 0 in every row. Reading 0 here means that a successful end leaves
    // the working image alone, unlike a failed one, which loads the current step again.
    EXPECT_EQ(0, m_page.GetDoc().m_imgWork.GetBuffer(5, 5)->a) << "the run's result stays";
}

TEST_F(MaskPage, PreviewWhileBusyAbortsOnceAndStartsAgainAtTheEnd)
{
    m_page.Preview();
    ASSERT_EQ(1u, m_worker.Jobs().size());
    // While a run is out, Preview does not reach OnPreview. It only asks for the abort and
    // remembers that a new run is wanted, so the log below holds one "preview" for the first run
    // and one for the restart, not three.
    m_page.Preview();
    m_page.Preview();
    EXPECT_EQ(1u, m_worker.Jobs().size()) << "nothing starts while the run is out";
    EXPECT_EQ(1, m_worker.AbortsOfJobs()) << "one abort for any number of requests";
    EXPECT_TRUE(m_page.IsRePreviewPending());
    // The aborted run ends as failed: no error, and the new run starts.
    m_worker.Finish(false);
    m_h.Pump();
    EXPECT_TRUE(ShownBoxes().empty()) << "a run aborted for a new one is no error";
    EXPECT_EQ(2u, m_worker.Jobs().size());
    // The restart happens inside the base's handling of the end, so the second "preview" comes
    // before "update". The interface is thus brought up to date with the new run already out.
    EXPECT_EQ((std::vector<std::string>{"preview", "end 7 0", "preview", "update"}), m_page.m_rgLog);
    EXPECT_FALSE(m_page.IsRePreviewPending());
    // That new run failing on its own is an error again.
    m_worker.Finish(false);
    m_h.Pump();
    EXPECT_EQ(std::vector<std::wstring>{Str("algorithmerror")}, ShownTexts());
}

TEST_F(MaskPage, FailedRunIsReportedOnceAndTheWorkingImageGoesBackToTheCurrentStep)
{
    // The painted square covers rows 10 to 29, which lie inside the 32 rows that the failing job
    // overwrites. The restore therefore has to bring back a recorded step and not just the image
    // as it was opened.
    PaintAlphaStep(CRectI(10, 10, 20, 20), 1000);
    // The document as the undo file gives the current step back (its colours in 8-bit sRGB).
    ASSERT_TRUE(m_page.GetHistory().GotoStep(m_page.GetHistory().m_nCurStep));
    const MaskHistoryTest::DOC_STATE before = MaskHistoryTest::StateOf(m_page.GetDoc());
    // Half the rows written, then a failure.
    m_page.m_job.m_nRows = PHOTO_HEIGHT / 2;
    m_page.m_job.m_nAlpha = 7;
    m_page.m_job.m_bResult = false;
    m_page.Preview();
    ASSERT_TRUE(m_worker.RunToEnd());
    // Read before the pump on purpose: the end has not reached the page yet, so the half-written
    // image is still there. Without this check the comparison below could pass for a job that
    // wrote nothing.
    ASSERT_EQ(7, m_page.GetDoc().m_imgWork.GetBuffer(0, 0)->a) << "the run did write";
    m_h.Pump();
    EXPECT_TRUE(MaskHistoryTest::SameState(MaskHistoryTest::StateOf(m_page.GetDoc()), before));
    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("algorithmerror")), ShownBoxes()[0].szText);
    EXPECT_EQ(0, ShownBoxes()[0].nIcon);
    EXPECT_EQ(4, ShownBoxes()[0].nButtons);
    EXPECT_EQ(1, m_page.GetHistory().m_nCurStep) << "the step stays";
}

TEST_F(MaskPage, OnCloseAbortsTheRunAndWaits)
{
    m_page.Preview();
    ASSERT_TRUE(m_worker.IsBusy());
    // TearDown calls OnClose on the same page again, so closing also has to work when no run is
    // out and the page is already closed.
    EXPECT_TRUE(m_page.OnClose());
    EXPECT_FALSE(m_worker.IsBusy());
    EXPECT_EQ(1, m_worker.AbortsOfJobs());
    EXPECT_EQ(nullptr, m_worker.GetCallSprite()) << "nothing more reaches the page";
    // No messages were pumped since the close, so the page cannot rely on the run's end message to
    // clear its busy state. OnClose has to do that itself.
    EXPECT_FALSE(m_page.IsRunBusy());
}

// ==================================================================== return and Cancel

TEST_F(MaskPage, ReturnHandsThePageToTheCallback)
{
    // The button is off on a freshly opened page, because there is no result to return. The test
    // turns it on by hand instead of going through a run.
    m_page.GetReturnButton().EnableButton(true);

    CallbackLog().bAnswer = false;
    m_h.Click(m_page.GetReturnButton());
    m_h.Pump();
    EXPECT_EQ(std::vector<void*>{&m_page}, CallbackLog().rgArgs);
    EXPECT_TRUE(m_host.m_rgClosed.empty()) << "a refused return leaves the page open";

    CallbackLog().bAnswer = true;
    m_h.Click(m_page.GetReturnButton());
    m_h.Pump();
    // The log is not cleared between the clicks, so it holds the refused call and the accepted
    // one. Both received the page itself.
    EXPECT_EQ((std::vector<void*>{&m_page, &m_page}), CallbackLog().rgArgs);
    // The recording host also takes the page out of the frame when it accepts. TearDown looks the
    // page up in the frame before removing it, so this early removal does no harm.
    EXPECT_EQ(std::vector<CSTabPage*>{&m_page}, m_host.m_rgClosed);
    EXPECT_TRUE(ShownBoxes().empty()) << "returning asks nothing";
}

TEST_F(MaskPage, CancelAsksAndOnlyYesCallsBackWithNullAndCloses)
{
    BoxAnswer() = 5104; // No
    m_h.Click(m_page.GetCancelButton());
    m_h.Pump();
    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("cancelmatwar")), ShownBoxes()[0].szText);
    EXPECT_EQ(1, ShownBoxes()[0].nIcon);
    EXPECT_EQ(5, ShownBoxes()[0].nButtons);
    EXPECT_TRUE(CallbackLog().rgArgs.empty());
    EXPECT_TRUE(m_host.m_rgClosed.empty());
    EXPECT_EQ(&m_page, m_frame.GetCurPage());

    BoxAnswer() = 5103; // Yes
    m_h.Click(m_page.GetCancelButton());
    m_h.Pump();
    // This is a list with one null entry, not an empty list: the opener is called exactly once,
    // and null in place of the page tells it that no result is coming.
    EXPECT_EQ(std::vector<void*>{nullptr}, CallbackLog().rgArgs);
    EXPECT_EQ(std::vector<CSTabPage*>{&m_page}, m_host.m_rgClosed);
    EXPECT_EQ(&m_editPage, m_frame.GetCurPage());
}

TEST_F(MaskPage, PageWithoutCallbackNeitherAsksNorCloses)
{
    CTestMaskPage page;
    ASSERT_TRUE(page.OpenIn(m_frame, m_pPhoto.get(), nullptr, nullptr, &m_editPage));
    page.GetReturnButton().EnableButton(true);
    m_h.Click(page.GetReturnButton());
    m_h.Click(page.GetCancelButton());
    m_h.Pump();
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_TRUE(m_host.m_rgClosed.empty());
    EXPECT_STREQ(L"", page.GetDoc().m_szPath);
    // The page is local to the test, and TearDown looks after the fixture's page only. It has to
    // be closed and taken out of the frame before it goes out of scope, or the frame would keep a
    // pointer to a destroyed page.
    page.OnClose();
    m_frame.RemovePage(&page);
}

// ==================================================================== the alpha-only change test

TEST_F(MaskPage, HaveModifiedLooksAtAlphaOnly)
{
    CMaskDoc& doc = m_page.GetDoc();
    EXPECT_FALSE(m_page.HaveModified());
    // The exclusive or flips bits, so red differs from the source whatever value the ramp has
    // there.
    doc.m_imgWork.GetBuffer(3, 4)->r ^= 0x1234;
    doc.m_imgWork.GetBuffer(5, 6)->b = 0;
    EXPECT_FALSE(m_page.HaveModified()) << "colours alone do not count";
    doc.m_imgWork.GetBuffer(PHOTO_WIDTH - 1, PHOTO_HEIGHT - 1)->a -= 1;
    EXPECT_TRUE(m_page.HaveModified()) << "the very last pixel's alpha counts";
    // The history writes its first step from the source copy in the background until it is settled.
    m_page.GetHistory().SettleFirstStep();
    doc.m_imgSource.Free();
    // Puts the last pixel's alpha back, so that no alpha differs from the opened photo any more.
    // The answer that follows can then come only from the missing source image.
    doc.m_imgWork.GetBuffer(PHOTO_WIDTH - 1, PHOTO_HEIGHT - 1)->a += 1;
    EXPECT_TRUE(m_page.HaveModified()) << "without a source image";
    doc.m_imgWork.Free();
    // Both images are gone at this point and the answer is still no, so a missing working image
    // outweighs a missing source.
    EXPECT_FALSE(m_page.HaveModified()) << "without a working image";
}

// ==================================================================== status line text

TEST(MaskPageText, RemoveLinesTurnsEachEscapeIntoOneBlank)
{
    struct CASE
    {
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    };
    // In these literals a doubled backslash is one character, so the input holds a backslash and a
    // letter, not a real line break. "line one\\nline two" has 18 characters and comes out with
    // 17, the pair having become one blank.
    const CASE rgCases[] = {
        {L"", L""},
        {L"plain text", L"plain text"},
        {L"line one\\nline two", L"line one line two"},
        {L"\\n", L" "},
        {L"a\\\\b", L"a b"},           // an escaped backslash is one sequence too
        {L"\\t\\r", L"  "},
        {L"ends with \\", L"ends with "}, // a backslash at the very end ends the copy
        {L"x\\", L"x"},
    };
    for (const CASE& c : rgCases)
    {
        SCOPED_TRACE(std::string(c.pszIn, c.pszIn + std::wcslen(c.pszIn)));
        // Each pair shrinks to one blank and other characters are copied singly, so the input's
        // length plus the terminator is enough room. The '#' filling would show up in the
        // comparison if the terminator were not written.
        std::wstring szOut(std::wcslen(c.pszIn) + 1, L'#');
        EXPECT_EQ(szOut.data(), CMaskPage::RemoveLines(c.pszIn, szOut.data()));
        EXPECT_STREQ(c.pszOut, szOut.c_str());
    }
    wchar_t szOut[4] = L"###";
    EXPECT_STREQ(L"", CMaskPage::RemoveLines(nullptr, szOut));
}

// ==================================================================== progress bar

TEST_F(MaskPage, ProgressBarDashesReadBackFromTheCanvas)
{
    auto pBefore = CSpriteHarness::RenderNow(m_page);
    ASSERT_TRUE(pBefore);
    const int w = int(pBefore->m_nWidth);
    const int h = int(pBefore->m_nHeight);
    const CPixel8 ground = g_App.m_Skin.m_rgSkinColor[4];
    const CPixel8 dash = g_App.m_Skin.m_rgSkinColor[1];
    // The pixel checks tell bar from background by colour alone, so they would mean nothing under
    // a skin in which the two are equal.
    ASSERT_NE(ground, dash);
    const int nLeft = w - 245;
    // The bar's eight rows run from h - 97 to h - 90, between the side column's end at h - 100 and
    // the buttons' top at h - 85.
    const int nTop = h - 97;
    EXPECT_FALSE(m_page.IsProgressShown());
    EXPECT_EQ(ground, pBefore->GetPixel(nLeft + 1, nTop + 1)) << "no bar before any progress";

    // The values go down after 100, so dashes drawn for a fuller bar have to disappear again, and
    // 0 has to leave plain background.
    for (int nPercent : {50, 100, 1, 0})
    {
        SCOPED_TRACE(nPercent);
        m_page.SetProgress(nPercent);
        auto pCanvas = CSpriteHarness::RenderNow(m_page);
        ASSERT_TRUE(pCanvas);
        CSpriteHarness::WritePng(*pCanvas, "mask-page-progress-" + std::to_string(nPercent));
        // The division drops the fraction: 50 gives nLeft + 120 and 1 gives nLeft + 2. At 100 it
        // gives nLeft + 240, one past the last column, which the loop never visits.
        const int nLast = nLeft + 240 * nPercent / 100;
        int nWrong = 0;
        int nDashes = 0;
        for (int y = nTop; y < nTop + 8; ++y)
            for (int x = nLeft; x < nLeft + 240; ++x)
            {
                // Dashes are four columns wide with a gap of one, counted from the canvas edge and
                // not from the bar's left end: columns 850 to 853 are dash and 854 is gap. The
                // eighth row stays background.
                const bool bDash = nPercent > 0 && y < nTop + 7 && x <= nLast && x % 5 < 4;
                nDashes += bDash ? 1 : 0;
                nWrong += pCanvas->GetPixel(x, y) == (bDash ? dash : ground) ? 0 : 1;
            }
        EXPECT_EQ(0, nWrong);
        // Guards the count above against passing with no dash expected. At 1 percent three columns
        // are filled and at most one of them is a gap, so at least 14 dash pixels remain.
        EXPECT_EQ(nPercent > 0, nDashes > 0);
        // Nothing is drawn beyond the bar's 240 columns, even at 100 %.
        EXPECT_EQ(pBefore->GetPixel(nLeft + 240, nTop), pCanvas->GetPixel(nLeft + 240, nTop));
    }
    // The last value set was 0, yet the bar still counts as shown. Once progress has been set,
    // going back to zero empties the bar without hiding it.
    EXPECT_TRUE(m_page.IsProgressShown());
    m_page.SetProgress(250);
    EXPECT_EQ(100, m_page.GetProgress());
    m_page.SetProgress(-3);
    EXPECT_EQ(0, m_page.GetProgress());
}

// ==================================================================== undo over a damaged undo file

TEST_F(MaskPage, UndoOverDamageShowsTheMessageAndKeepsTheDocumentIntactStepsStillWork)
{
    CMaskHistory& history = m_page.GetHistory();
    // Steps: 0 full (start), 1 region, 2 whole image (a base), 3 region.
    PaintAlphaStep(CRectI(0, 0, 30, 20), 100);
    PaintAlphaStep(CRectI(40, 10, 20, 20), 200);
    ASSERT_TRUE(history.Backup(MASK_HIS_WHOLE, L"step", 0, nullptr));
    PaintAlphaStep(CRectI(60, 30, 20, 20), 300);
    // The index now has five entries: 0 is the document as opened, 1 and 2 are painted regions, 3
    // is the whole image and 4 is the last region. The rest of the test depends on this layout, so
    // it is checked before the file is touched.
    ASSERT_EQ(MASK_HIS_REGION, history.m_rgIndex[1].nType);
    ASSERT_EQ(MASK_HIS_WHOLE, history.m_rgIndex[3].nType);
    ASSERT_EQ(4, history.m_nCurStep);
    ASSERT_TRUE(history.GotoStep(4));
    const MaskHistoryTest::DOC_STATE stateAt4 = MaskHistoryTest::StateOf(m_page.GetDoc());

    // Damage the first region record: its compressed bytes no longer decode.
    const CMaskHistory::INDEX& damaged = history.m_rgIndex[1];
    {
        // Opening for both reading and writing keeps the existing content, so the junk replaces
        // bytes in place and the positions in the index stay valid. The enclosing block closes the
        // file, which writes the junk out before the first undo reads it.
        std::fstream file(MaskHistoryTest::Narrow(history.m_szFileName), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        file.seekp(damaged.nPosition + damaged.nLength / 2);
        // The junk starts in the middle of the record and covers a quarter of it, at least one
        // byte. For a record of 400 bytes that is bytes 200 to 299, so the neighbouring records
        // stay intact.
        const std::string szJunk(size_t(std::max<int64_t>(damaged.nLength / 4, 1)), '\x5a');
        file.write(szJunk.data(), std::streamsize(szJunk.size()));
    }

    m_h.Key('Z', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true); // to step 3: reads the base 3 only
    EXPECT_EQ(3, history.m_nCurStep);
    EXPECT_TRUE(ShownBoxes().empty());
    ASSERT_TRUE(history.GotoStep(3));
    const MaskHistoryTest::DOC_STATE stateAt3 = MaskHistoryTest::StateOf(m_page.GetDoc());
    m_h.Key('Z', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true); // to step 2: reads 0, 1 (damaged), 2
    m_h.Pump();
    EXPECT_EQ(3, history.m_nCurStep) << "the step stays";
    EXPECT_TRUE(MaskHistoryTest::SameState(MaskHistoryTest::StateOf(m_page.GetDoc()), stateAt3))
        << "the view stays as it was";
    ASSERT_EQ(1u, ShownBoxes().size());
    EXPECT_EQ(std::wstring(Str("maskundofail")), ShownBoxes()[0].szText);
    // The same through the tool page's undo item; then the intact step after it still redoes.
    m_page.GetToolPage().PostMessage(96, 3101, 0, nullptr);
    m_h.Pump();
    EXPECT_EQ(2u, ShownBoxes().size());
    EXPECT_EQ(3, history.m_nCurStep);
    // Step 4 is built from the whole image at 3 and the region at 4, so the damaged record is not
    // read and no third message appears.
    m_h.Key('Y', /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    EXPECT_EQ(4, history.m_nCurStep);
    EXPECT_TRUE(MaskHistoryTest::SameState(MaskHistoryTest::StateOf(m_page.GetDoc()), stateAt4));
    EXPECT_EQ(2u, ShownBoxes().size());
}

TEST_F(MaskPage, UndoWaitsWhileARunIsOut)
{
    PaintAlphaStep(CRectI(0, 0, 10, 10), 0);
    m_page.Preview();
    m_page.Undo();
    EXPECT_EQ(1, m_page.GetHistory().m_nCurStep) << "the run is writing the working image";
    ASSERT_TRUE(m_worker.RunToEnd());
    m_h.Pump();
    m_page.Undo();
    // The test page's run records no step of its own, so a single undo goes from step 1 to step 0.
    EXPECT_EQ(0, m_page.GetHistory().m_nCurStep);
}

// ==================================================================== matte area

TEST_F(MaskPage, MatteAreaMapCoversTheWholeImage)
{
    CChannel8 area;
    // The map starts out empty and is given the photo's size by the call. The size is checked
    // first because the loop below indexes the map by the photo's dimensions.
    ASSERT_TRUE(m_page.BuildMatteAreaMap(&area));
    ASSERT_EQ(PHOTO_WIDTH, area.m_nWidth);
    ASSERT_EQ(PHOTO_HEIGHT, area.m_nHeight);
    for (uint32_t i = 0; i < PHOTO_WIDTH * PHOTO_HEIGHT; ++i)
        ASSERT_EQ(255, area.m_pBits[i]) << i;
    EXPECT_FALSE(m_page.BuildMatteAreaMap(nullptr));
}
} // namespace
