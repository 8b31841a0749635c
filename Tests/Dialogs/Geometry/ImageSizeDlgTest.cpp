// The image size dialog on the headless window with a hand-stepped worker: the linked sides (half up, the ignored
// short and long values, no link with keep ratio off, typed letters refused), the method menu and the dialog's width,
// the twofold enlarger's out-of-range sizes, the question above 30,000,000 pixels, the range message for bad sizes,
// the run's result against the resizer alone and the scheme runner's replay of the stored step, its 48 bytes, undo,
// Cancel during the run, and a failing resize that leaves the document as it was with only Cancel left.
#include "Src/Dialogs/Geometry/ImageSizeDlg.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Tests/Algorithm/Scheme/SchemeTestKit.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Dialogs/Framework/AlgorithmDialogTestKit.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"
#include "Tests/Support/SteppedWorker.h"

using namespace SchemeTestKit;

namespace
{
// With a ratio of 2 the linked height is half the width, so an odd width lands on a half and shows
// the rounding: 101 / 2 = 50.5.
constexpr int DOC_WIDTH = 64;
constexpr int DOC_HEIGHT = 32; // ratio 2

// The message box answers No to the question and OK to everything else; it records like the environment's.
int AnswerNo(const std::wstring& szText, int nIcon, int nButtons, bool bCheck)
{
    // While this function is installed it stands in for the environment's box, so it has to record
    // the call itself; otherwise s_rgShown would stay empty and the checks on shown messages would
    // fail.
    CDialogTestEnv::Record(szText, nIcon, nButtons, bCheck);
    return nButtons == MB_BUTTONS_YES_NO ? CDialogSprite::ID_NO : CDialogSprite::ID_OK;
}
int AnswerYes(const std::wstring& szText, int nIcon, int nButtons, bool bCheck)
{
    CDialogTestEnv::Record(szText, nIcon, nButtons, bCheck);
    return nButtons == MB_BUTTONS_YES_NO ? CDialogSprite::ID_YES : CDialogSprite::ID_OK;
}

// A resizer whose layer resampling fails, as when the new layer's memory cannot be had.
class CFailingResizer : public CImageSize
{
public:
    // It returns before touching the destination. Since only this step is overridden, the failure
    // arises inside the running job and not in the dialog's checks on OK.
    bool ResizeImage(const CHalvicImage16*, CHalvicImage16*, int, int) override { return false; }
};

bool SameImages(const CHalvicImage16& a, const CHalvicImage16& b)
{
    // The sizes are compared first and the && stops there on a difference, so memcmp, whose length
    // comes from a alone, runs only for two images of equal width and height.
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_nbyteSize) == 0;
}

// Every test gets its own environment, worker, document and history. A started job stays pending
// until the test calls RunToEnd, which lets a test look at the dialog in the middle of a run or
// cancel it there. The host has no document until MakeDocument succeeds.
class ImageSizeDlgTest : public ::testing::Test
{
protected:
    ImageSizeDlgTest() : m_worker(&m_env.m_h), m_install(&m_worker) { m_host.m_rcWork = wxRect(0, 0, 800, 600); }

    // A one-layer document of the size, its history with the opening recorded; the original is the layer as the
    // undo store gives it back (its records keep the layer in their own 16-bit form).
    void MakeDocument(int nWidth = DOC_WIDTH, int nHeight = DOC_HEIGHT)
    {
        // The fixed seed gives the same pixels on each run, and noise makes a shifted or partly
        // changed layer differ from the original in the byte comparison.
        auto pPicture = TestImages::Noise16(nWidth, nHeight, /*nSeed=*/7);
        ASSERT_EQ(1, m_doc.AddImageLayer(pPicture.get(), L"background", -1));
        ASSERT_EQ(nWidth, m_doc.m_sizeCavas.width);
        ASSERT_TRUE(m_history.Create(&m_doc));
        // The opening becomes step 0, which the undo check goes back to with Restore(0, true).
        // From here on one head in m_rgHeads means that nothing was recorded, and two mean that
        // one step was added.
        ASSERT_TRUE(m_history.Backup(HIS_TYPE_DOCUMENT, 0, L"open", false, 0, nullptr, 0));
        ASSERT_TRUE(m_history.RestoreTop());
        m_pOriginal = std::make_unique<CHalvicImage16>();
        ASSERT_TRUE(m_pOriginal->DuplicateFrom(m_doc.GetCurImage()));
        // The host is given the document last. A fatal assertion above returns from this function
        // alone, so after a failed setup the calling test goes on with a host that has no
        // document.
        m_host.m_pDoc = &m_doc;
        m_host.m_pHistory = &m_history;
    }

    CEditSprite* Edit(CImageSizeDlg& dlg, unsigned int nID) { return dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID)); }
    // The id has to be that of an edit field, because Edit gives null for a control of another
    // type and the result is used directly.
    std::wstring Text(CImageSizeDlg& dlg, unsigned int nID) { return Edit(dlg, nID)->GetString(); }

    // The field's text replaced as a paste would, with the change message the edit posts.
    static CModalScript& SetField(CModalScript& script, CImageSizeDlg& dlg, unsigned int nID, const wchar_t* psz)
    {
        // The step runs later, inside RunModal. It keeps a reference to the dialog and the bare
        // pointer to the text, so both have to outlive the script's run; the string literals used
        // by the tests do.
        return script.Do("set field", [&dlg, nID, psz](CSpriteHarness&, CPopupSprite&) {
            auto* pEdit = dynamic_cast<CEditSprite*>(dlg.GetDlgItem(nID));
            ASSERT_TRUE(pEdit);
            pEdit->SetText(psz, false);
            // Setting the text from code is followed by this message so that the dialog
            // recalculates the linked side. It is posted and not handled on the spot, which is why
            // the tests read the other field in a later step.
            dlg.PostMessage(MSG_EDIT_CHANGED, 0, 0, pEdit);
        });
    }

    void ChooseMethod(CImageSizeDlg& dlg, int nMethod)
    {
        // The command carries the method as its id and the menu as its sender, as a click on the
        // menu item would, so the menu need not be open. The effect shows from the next step on.
        dlg.PostMessage(MSG_MENU_COMMAND, static_cast<uint64_t>(nMethod), 0, &dlg.GetMenu());
    }

    CDialogTestEnv m_env;
    // The order of these members matters: the worker is built on the environment's harness and the
    // install on the worker. They are destroyed in reverse, so the worker is uninstalled while it
    // still exists.
    CSteppedWorker m_worker;
    CWorkerInstall m_install;
    CTestDialogHost m_host;
    COVDoc m_doc;
    COVHistory m_history;
    std::unique_ptr<CHalvicImage16> m_pOriginal;
};

// ==================================================================== linked sides

TEST_F(ImageSizeDlgTest, AWidthMovesTheHeightHalfUpOnlyBetween11And32767)
{
    MakeDocument();
    const struct
    {
        unsigned int nField;
        const wchar_t* pszTyped;
        const wchar_t* pszOther; // the other field afterwards
    } rgCases[] = {
        {CImageSizeDlg::IDC_WIDTH, L"101", L"51"},     // 50.5 rounds up
        {CImageSizeDlg::IDC_WIDTH, L"99", L"50"},      // 49.5 rounds up
        {CImageSizeDlg::IDC_WIDTH, L"10", L"32"},      // too short: half typed, left alone
        {CImageSizeDlg::IDC_WIDTH, L"11", L"6"},       // 5.5
        {CImageSizeDlg::IDC_WIDTH, L"32767", L"16384"},
        {CImageSizeDlg::IDC_WIDTH, L"32768", L"32"},   // the longest accepted side does not move the other
        {CImageSizeDlg::IDC_WIDTH, L"", L"32"},
        {CImageSizeDlg::IDC_HEIGHT, L"51", L"102"},
        {CImageSizeDlg::IDC_HEIGHT, L"10", L"64"},
    };
    // A new dialog for each case starts again from 64 and 32, so a result of 32 or 64 means that
    // the other field was not moved. At the limits, 11 gives 5.5 and so 6, and 32767 gives 16383.5
    // and so 16384, while 10 and 32768 change nothing.
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << c.nField << " " << wxString(c.pszTyped));
        CImageSizeDlg dlg;
        ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
        const unsigned int nOther =
            c.nField == CImageSizeDlg::IDC_WIDTH ? CImageSizeDlg::IDC_HEIGHT : CImageSizeDlg::IDC_WIDTH;
        CModalScript script;
        SetField(script, dlg, c.nField, c.pszTyped)
            .Do("look", [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_EQ(c.pszOther, Text(dlg, nOther));
                // Only the texts change; the sizes are read on OK.
                EXPECT_EQ(DOC_WIDTH, dlg.GetWidth());
                EXPECT_EQ(DOC_HEIGHT, dlg.GetHeight());
            })
            .Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
    }
}

// The letters a and x are dropped, so the field goes through 1, 10 and 101. The first two are too
// short to link, and the height moves from 32 to 51 only with the third digit.
TEST_F(ImageSizeDlgTest, TypedDigitsLinkAsTheyComeAndLettersAreRefused)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("empty the width, focus it",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        EXPECT_EQ(L"64", Text(dlg, CImageSizeDlg::IDC_WIDTH));
                                        EXPECT_EQ(L"32", Text(dlg, CImageSizeDlg::IDC_HEIGHT));
                                        Edit(dlg, CImageSizeDlg::IDC_WIDTH)->SetText(L"", false);
                                        // The field is emptied first so that the typed digits
                                        // become its whole text, and focused so that the keys
                                        // reach it.
                                        dlg.GetTopWnd()->Focus(Edit(dlg, CImageSizeDlg::IDC_WIDTH), true);
                                    })
                                .Type(L"1a0x1")
                                .Do("look", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_EQ(L"101", Text(dlg, CImageSizeDlg::IDC_WIDTH));
                                    EXPECT_EQ(L"51", Text(dlg, CImageSizeDlg::IDC_HEIGHT));
                                })
                                .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ImageSizeDlgTest, WithKeepRatioOffNeitherFieldMovesTheOther)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    // The link is on in a new dialog, so one click switches it off. Left on, 500 would set the
    // height to 250, and 700 would then set the width to 1400.
    script.Click(CImageSizeDlg::IDC_KEEP_RATIO);
    // SetField appends to the script it is given and returns the same one, so separate statements
    // and chained calls run in the order written.
    SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, L"500");
    SetField(script, dlg, CImageSizeDlg::IDC_HEIGHT, L"700")
        .Do("look",
            [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_EQ(L"500", Text(dlg, CImageSizeDlg::IDC_WIDTH));
                EXPECT_EQ(L"700", Text(dlg, CImageSizeDlg::IDC_HEIGHT));
            })
        .Click(CDialogSprite::ID_CANCEL);
    m_env.m_h.RunModal(dlg, script);
}

// ==================================================================== methods

TEST_F(ImageSizeDlgTest, AdvancedShowsTheFullDialogAndTheOthersCollapseItOnce)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    // The text is read afresh on each call, and the copy into a wstring makes the comparisons work
    // on the characters and not on pointers.
    auto label = [&] { return std::wstring(dynamic_cast<CSButton*>(dlg.GetDlgItem(CImageSizeDlg::IDC_METHOD))->GetText()); };
    m_env.m_h.RunModal(
        dlg,
        CModalScript()
            .Do("opened on Advanced",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    // A picture to look at, over a dark window.
                    CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "image-size-advanced");
                    EXPECT_EQ(CImageSize::METHOD_ADVANCED, dlg.GetMethod());
                    EXPECT_EQ(dlg.GetFullRect(), dlg.m_rectInParent);
                    EXPECT_EQ(Str("Advanced"), label());
                })
            .Click(CImageSizeDlg::IDC_METHOD)
            .Do("the menu offers the five methods",
                [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(5u, dlg.GetMenu().GetItemCount()); })
            .Key(WXK_ESCAPE)
            .Do("bicubic", [&](CSpriteHarness&, CPopupSprite&) { ChooseMethod(dlg, CImageSize::METHOD_BICUBIC); })
            .Do("bicubic: collapsed before 1057",
                [&](CSpriteHarness& h, CPopupSprite& p) {
                    CSpriteHarness::WritePng(*h.RenderNow(p, CPixel8(40, 40, 40, 255)), "image-size-collapsed");
                    const wxRect rcFull = dlg.GetFullRect();
                    // The collapsed width comes from the layout and not from a fixed number: the
                    // dialog ends one pixel short of the edge control's x. An edge at 300 would
                    // give a width of 299, with position and height unchanged.
                    const int nEdge = dlg.GetCtrlInfo(CImageSizeDlg::IDC_ADVANCED_EDGE)->rect.x;
                    EXPECT_EQ(wxRect(rcFull.x, rcFull.y, nEdge - 1, rcFull.height), dlg.m_rectInParent);
                    EXPECT_EQ(Str("BiCubic"), label());
                    ChooseMethod(dlg, CImageSize::METHOD_NEAREST);
                })
            .Do("another collapsed method keeps the width",
                [&](CSpriteHarness&, CPopupSprite&) {
                    const int nEdge = dlg.GetCtrlInfo(CImageSizeDlg::IDC_ADVANCED_EDGE)->rect.x;
                    // Changing between two collapsed methods must not narrow the dialog a second
                    // time. This would fail if the width were cut from the current rectangle on
                    // every choice.
                    EXPECT_EQ(nEdge - 1, dlg.m_rectInParent.width);
                    EXPECT_EQ(Str("Nearest Neighbor"), label());
                    ChooseMethod(dlg, CImageSize::METHOD_ADVANCED);
                })
            .Do("back to full", [&](CSpriteHarness&,
                                    CPopupSprite&) { EXPECT_EQ(dlg.GetFullRect(), dlg.m_rectInParent); })
            .Click(CDialogSprite::ID_CANCEL));
}

TEST_F(ImageSizeDlgTest, TwiceTheSizeOfAWideDocumentFillsDisabledFieldsThatOkRefuses)
{
    // 16385 is the smallest width whose double is out of range: 2 x 16385 = 32770, while 2 x 16384
    // = 32768 would still be accepted. The height of 2 becomes 4 and keeps the document small.
    MakeDocument(/*nWidth=*/16385, /*nHeight=*/2);
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    m_env.m_h.RunModal(dlg, CModalScript()
                                .Do("twice",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        ChooseMethod(dlg, CImageSize::METHOD_X2);
                                    })
                                .Do("look",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // The doubled values are written into the fields even when
                                        // they are out of range, and the fields are disabled, so
                                        // they cannot be corrected by typing. OK still checks
                                        // them.
                                        EXPECT_EQ(L"32770", Text(dlg, CImageSizeDlg::IDC_WIDTH));
                                        EXPECT_EQ(L"4", Text(dlg, CImageSizeDlg::IDC_HEIGHT));
                                        EXPECT_FALSE(dlg.GetDlgItem(CImageSizeDlg::IDC_WIDTH)->IsEnable());
                                        EXPECT_FALSE(dlg.GetDlgItem(CImageSizeDlg::IDC_HEIGHT)->IsEnable());
                                    })
                                .Click(CDialogSprite::ID_OK)
                                .Do("refused",
                                    [&](CSpriteHarness&, CPopupSprite&) {
                                        // An end code of 0 means that the dialog has not been
                                        // ended. Together with the empty job list it shows that OK
                                        // was refused before any work was queued.
                                        EXPECT_EQ(0, dlg.GetEndCode());
                                        EXPECT_TRUE(m_worker.Jobs().empty());
                                        ChooseMethod(dlg, CImageSize::METHOD_BICUBIC);
                                    })
                                .Do("enabled again", [&](CSpriteHarness&, CPopupSprite&) {
                                    EXPECT_TRUE(dlg.GetDlgItem(CImageSizeDlg::IDC_WIDTH)->IsEnable());
                                })
                                .Click(CDialogSprite::ID_CANCEL));
    ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
    // find returns 0 only when the message begins with this text, so whatever follows it is left
    // open.
    EXPECT_EQ(0u, CDialogTestEnv::s_rgShown[0].szText.find(L"Please enter a number from 1 to 32768"));
}

// ==================================================================== bad sizes and the size question

TEST_F(ImageSizeDlgTest, BadSizesShowTheRangeMessageAndStartNothing)
{
    MakeDocument();
    // The three texts stand for a value below the range, one above it and no number at all. They
    // are put into the width alone; the height is either left at 32 or moved by the link.
    for (const wchar_t* psz : {L"0", L"40000", L""})
    {
        SCOPED_TRACE(wxString(psz));
        // The list is static and shared by the rounds, so without this the count of one message
        // below would fail from the second round on.
        CDialogTestEnv::s_rgShown.clear();
        CImageSizeDlg dlg;
        ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
        CModalScript script;
        SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, psz)
            .Click(CDialogSprite::ID_OK)
            .Do("still open", [&](CSpriteHarness&, CPopupSprite&) { EXPECT_EQ(0, dlg.GetEndCode()); })
            .Click(CDialogSprite::ID_CANCEL);
        m_env.m_h.RunModal(dlg, script);
        ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
        EXPECT_EQ(0u, CDialogTestEnv::s_rgShown[0].szText.find(L"Please enter a number from 1 to 32768"));
        EXPECT_TRUE(m_worker.Jobs().empty());
    }
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(ImageSizeDlgTest, ThirtyMillionPixelsPassAndOneMoreAsksWhereNoKeepsTheDialogOpen)
{
    MakeDocument();
    const struct
    {
        const wchar_t* pszHeight;
        DialogMessageBoxFn pfnBox;
        // 6000 x 5000 is exactly 30,000,000 and passes without a question; 6000 x 5001 =
        // 30,006,000 asks. bStarted tells whether a job is queued after the answer.
        bool bAsked;
        bool bStarted;
    } rgCases[] = {
        {L"5000", &AnswerNo, false, true}, // 6000 x 5000 = 30,000,000 exactly
        {L"5001", &AnswerNo, true, false},
        {L"5001", &AnswerYes, true, true},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.pszHeight) << " asked " << c.bAsked);
        CDialogTestEnv::s_rgShown.clear();
        // The worker outlives the rounds and keeps their jobs, so the check below counts from this
        // number. The third round begins with the one job of the first and expects two.
        const size_t nJobs = m_worker.Jobs().size();
        DialogMessageBoxFn pfnOld = SetDialogMessageBox(c.pfnBox);
        CImageSizeDlg dlg;
        ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
        CModalScript script;
        // With the link on, the height of 5001 would set the width to 10002 and the product would
        // no longer be the one under test.
        script.Click(CImageSizeDlg::IDC_KEEP_RATIO);
        SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, L"6000");
        SetField(script, dlg, CImageSizeDlg::IDC_HEIGHT, c.pszHeight)
            .Click(CDialogSprite::ID_OK)
            .Do("after OK",
                [&](CSpriteHarness&, CPopupSprite&) {
                    EXPECT_EQ(0, dlg.GetEndCode());
                    EXPECT_EQ(nJobs + (c.bStarted ? 1 : 0), m_worker.Jobs().size());
                    // OK is disabled while a job is under way and stays usable after a No, so the
                    // user can change the size and try again.
                    EXPECT_EQ(!c.bStarted, dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                })
            .Click(CDialogSprite::ID_CANCEL);
        EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
        // The former box is put back before the assertions below, because a failing ASSERT leaves
        // the test at once and later tests would then run with this answer.
        SetDialogMessageBox(pfnOld);
        ASSERT_EQ(c.bAsked ? 1u : 0u, CDialogTestEnv::s_rgShown.size()) << "Cancel during the run says nothing";
        if (c.bAsked)
        {
            EXPECT_EQ(std::wstring(Str("toolarge")), CDialogTestEnv::s_rgShown[0].szText);
            EXPECT_EQ(MB_ICON_QUESTION_ALT, CDialogTestEnv::s_rgShown[0].nIcon);
        }
    }
    // Cancel aborted the started runs before they changed anything.
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_EQ(DOC_WIDTH, m_doc.m_sizeCavas.width);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// ==================================================================== the run and its step

TEST_F(ImageSizeDlgTest, OkResizesLikeTheResizerAloneAndRecordsTheStepASchemeReplays)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    script.Do("bicubic", [&](CSpriteHarness&, CPopupSprite&) { ChooseMethod(dlg, CImageSize::METHOD_BICUBIC); });
    // Only the width is typed; the link sets the height to 40 / 2 = 20.
    SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, L"40")
        .Click(CDialogSprite::ID_OK)
        .Do("running",
            [&](CSpriteHarness&, CPopupSprite&) {
                ASSERT_EQ(1u, m_worker.Jobs().size());
                // The job is told apart by its step id and carries no source image.
                EXPECT_EQ(CImageSizeDlg::JOB_RESIZE, m_worker.Jobs()[0].nStepID);
                EXPECT_EQ(nullptr, m_worker.Jobs()[0].pSrc);
                EXPECT_FALSE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                EXPECT_EQ(DOC_WIDTH, m_doc.m_sizeCavas.width) << "nothing changes before the run";
                // There is no closing click after this step: the finished run itself ends the
                // dialog, and RunModal then returns ID_OK.
                ASSERT_TRUE(m_worker.RunToEnd());
            });
    EXPECT_EQ(int(CDialogSprite::ID_OK), m_env.m_h.RunModal(dlg, script));
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    EXPECT_EQ(40, m_doc.m_sizeCavas.width);
    EXPECT_EQ(20, m_doc.m_sizeCavas.height);

    // The resizer alone on the layer, in image mode.
    CImageSize alone;
    CImageSize::_PARAM_ param;
    param.m_nNewWidth = 40;
    param.m_nNewHeight = 20;
    param.m_nMethod = CImageSize::METHOD_BICUBIC;
    // Quality and sharpening are the dialog's defaults, since the script leaves them alone. The
    // parameters have to match the dialog's in full for the byte comparison below to mean
    // anything.
    param.m_nQuality = CImageSizeDlg::DEFAULT_QUALITY;
    param.m_nSharpen = CImageSizeDlg::DEFAULT_SHARPEN;
    CHalvicImage16 expected;
    // The source is the copy taken before the run, because the document's own layer has already
    // been replaced by the resized one.
    alone.m_pSrcImage = m_pOriginal.get();
    alone.m_pDstImage = &expected;
    alone.m_pParam = &param;
    ASSERT_TRUE(alone.DoAlgorithm());
    EXPECT_TRUE(SameImages(expected, *m_doc.GetCurImage()));

    // One whole-document step, replayable, with the 48 bytes as filled and zeros elsewhere.
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    const HIS_HEAD& head = m_history.m_rgHeads.back();
    EXPECT_STREQ(Str("hisIS"), head.szName);
    EXPECT_EQ(HIS_TYPE_DOCUMENT, head.nType);
    EXPECT_EQ(CImageSizeDlg::STEP_ID, head.nParamType);
    EXPECT_EQ(1, head.bAutomation);
    ASSERT_EQ(48, head.nParamLen);
    // A copy is needed because the test changes a byte range for the replay below, and the
    // recorded step itself must stay as the dialog stored it.
    std::vector<uint8_t> rgStored(head.GetParam(), head.GetParam() + head.nParamLen);
    // memcpy reads the four bytes in the machine's own order without needing the address to be
    // aligned for a uint32_t.
    auto u32 = [&](size_t at) {
        uint32_t n;
        std::memcpy(&n, &rgStored[at], 4);
        return n;
    };
    // The first two bytes hold the block's own length, equal to nParamLen. The mask picks them out
    // as the low half of the word, which fits a little-endian machine.
    EXPECT_EQ(48u, u32(0) & 0xFFFF);
    EXPECT_EQ(0u, u32(0) >> 16) << "bytes 2-3";
    EXPECT_EQ(40u, u32(4));
    EXPECT_EQ(20u, u32(8));
    EXPECT_EQ(3u, u32(12));
    EXPECT_EQ(0u, u32(16)) << "the document reference is never stored";
    EXPECT_EQ(0u, u32(20));
    EXPECT_EQ(1u, u32(24));
    EXPECT_EQ(75u, u32(28));
    EXPECT_EQ(35u, u32(32));
    // With these three offsets all twelve words of the 48 bytes have been looked at, so a field or
    // padding byte left unset would show up.
    for (size_t at : {36u, 40u, 44u})
        EXPECT_EQ(0u, u32(at)) << at;

    // The scheme runner replays it on the original, told to keep the width.
    const uint32_t nKeepWidth = 1;
    // Offset 40 was stored as 0 and is set only in the copy. Keeping the width of 40 on a 64 x 32
    // source gives a height of 20 again, so the expected image from above still applies.
    std::memcpy(&rgStored[40], &nKeepWidth, 4);
    auto pReplay = Scheme({Step(CImageSizeDlg::STEP_ID, rgStored)});
    CAutomationScheme runner;
    CHalvicImage16 replayed;
    runner.m_pSrcImage = m_pOriginal.get();
    runner.m_pDstImage = &replayed;
    runner.m_pParam = pReplay.get();
    ASSERT_TRUE(runner.DoAlgorithm());
    EXPECT_TRUE(SameImages(expected, replayed));

    // Undo gives the document back as it was.
    ASSERT_TRUE(m_history.Restore(0, true));
    EXPECT_EQ(DOC_WIDTH, m_doc.m_sizeCavas.width);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

// No field is touched, so the run goes from 64 x 32 to 64 x 32 with the method the dialog opens
// on. An unchanged size is not treated as nothing to do: the pixels come out the same, yet a
// second step is recorded.
TEST_F(ImageSizeDlgTest, TheDocumentsOwnSizeStillRunsAndRecords)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    const int nCode = m_env.m_h.RunModal(
        dlg, CModalScript().Click(CDialogSprite::ID_OK).Do("run", [&](CSpriteHarness&, CPopupSprite&) {
            ASSERT_EQ(1u, m_worker.Jobs().size());
            ASSERT_TRUE(m_worker.RunToEnd());
        }));
    EXPECT_EQ(int(CDialogSprite::ID_OK), nCode);
    ASSERT_EQ(2u, m_history.m_rgHeads.size());
    EXPECT_STREQ(Str("hisIS"), m_history.m_rgHeads.back().szName);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(ImageSizeDlgTest, CancelDuringTheRunLeavesTheDocumentAndSaysNothing)
{
    MakeDocument();
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    // The first click queues the job for 128 x 64 and the second cancels it. RunToEnd is not
    // called, so the job is still pending when Cancel arrives.
    SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, L"128").Click(CDialogSprite::ID_OK).Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
    // Without this check the test would also pass if OK had started nothing and Cancel had merely
    // closed the dialog.
    ASSERT_EQ(1u, m_worker.Jobs().size());
    EXPECT_EQ(1, m_worker.AbortsOfJobs());
    EXPECT_TRUE(CDialogTestEnv::s_rgShown.empty());
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    EXPECT_EQ(DOC_WIDTH, m_doc.m_sizeCavas.width);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(ImageSizeDlgTest, AFailedResizeShowsUnexpectRecordsNothingAndLeavesOnlyCancel)
{
    MakeDocument();
    CImageSizeDlg dlg;
    // The dialog takes ownership of the resizer, which is put in place before the dialog is
    // created and run.
    dlg.SetResizer(std::make_unique<CFailingResizer>());
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    CModalScript script;
    // 3000 links to 1500, which makes 4,500,000 pixels. That stays below the size question, so the
    // one message counted later is the failure's.
    SetField(script, dlg, CImageSizeDlg::IDC_WIDTH, L"3000")
        .Click(CDialogSprite::ID_OK)
        .Do("the run fails", [&](CSpriteHarness&, CPopupSprite&) { ASSERT_TRUE(m_worker.RunToEnd()); })
        .Do("still open",
            [&](CSpriteHarness&, CPopupSprite&) {
                EXPECT_EQ(0, dlg.GetEndCode());
                // OK stays disabled after the failure, so the same dialog cannot start another
                // run.
                EXPECT_FALSE(dlg.GetDlgItem(CDialogSprite::ID_OK)->IsEnable());
                ASSERT_EQ(1u, CDialogTestEnv::s_rgShown.size());
                EXPECT_EQ(std::wstring(Str("unexpect")), CDialogTestEnv::s_rgShown[0].szText);
            })
        .Click(CDialogSprite::ID_CANCEL);
    EXPECT_EQ(int(CDialogSprite::ID_CANCEL), m_env.m_h.RunModal(dlg, script));
    EXPECT_EQ(1u, m_history.m_rgHeads.size());
    // Both sides are checked along with the pixels, since a canvas size changed ahead of the
    // failed layer would leave the document inconsistent.
    EXPECT_EQ(DOC_WIDTH, m_doc.m_sizeCavas.width);
    EXPECT_EQ(DOC_HEIGHT, m_doc.m_sizeCavas.height);
    EXPECT_TRUE(SameImages(*m_pOriginal, *m_doc.GetCurImage()));
}

TEST_F(ImageSizeDlgTest, NoDocumentDoesNotOpen)
{
    CImageSizeDlg dlg;
    ASSERT_TRUE(dlg.Create(CImageSizeDlg::LAYOUT_NAME, wxRect()));
    // MakeDocument is not called here, so the host has no document. Create still succeeds; the
    // refusal comes from DoModal, which returns 0 and therefore needs no script to close it.
    EXPECT_EQ(0, dlg.DoModal());
}
} // namespace
