// The task request on a real X display, in the main window over a real matting page: without a task service the
// tool page has no task item; with one (a TLS stand-in on 127.0.0.1) the item sits beside redo, a click through the
// X server opens the task dialog, the name, address and request are typed with synthetic keys, submit sends them
// with the photo's JPEG to the stand-in, and close ends the dialog. The screenshot of the filled dialog stays in the
// build tree (<build>/RenderWindow/submit-task-dialog.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"
#include "Src/Net/TaskUploadList.h"
#include "Src/Trevix/Edit/Page/EditPageOpener.h"
#include "Tests/Net/TaskServiceStandIn.h"
#include "Tests/Support/FrameDriver.h"
#include "Tests/Trevix/Gui/ModalSteps.h"
#include "Tests/Trevix/Gui/ShellWindowFixture.h"

namespace
{
// Checks the task item and its dialog as a user meets them, with the fixture opening the page and
// the tests choosing the service settings. Those settings live in the shared g_Data, so they are
// written before OpenMattingPage and reset in TearDown. The dialog is worked by queued steps, a
// condition to wait for plus an action, which look the dialog up through ShownDialog when they
// run. At the end, what the dialog held is compared with what the service received.
constexpr uint32_t PHOTO_W = 320;
constexpr uint32_t PHOTO_H = 240;

class SubmitTaskXvfbTest : public ShellWindowFixture
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so the base class opens nothing and gtest does not run the
        // test body.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs a display (the tests run under xvfb-run)";
        ShellWindowFixture::SetUp();
    }
    void TearDown() override
    {
        ShellWindowFixture::TearDown();
        g_Data.WriteProfileString(Profile::TaskHost, wxString());
        g_Data.WriteProfileString(Profile::TaskCAFile, wxString());
        g_Data.WriteProfileInt(Profile::TaskPort, Profile::TaskPort.nDefault);
    }

    // The main window with the photo in an editor page and the in/out matting page opened on it.
    CMaskPage* OpenMattingPage()
    {
        m_pMain = Open(0, false, /*bMaskPages=*/true);
        if (!m_pMain || !m_pMain->DevelopFile(Photo("portrait.png", PHOTO_W, PHOTO_H), EDIT_OPEN_PHOTO, nullptr, 0))
            return nullptr;
        m_pMain->Raise();
        // A failed wait is reported but does not stop the helper; null is returned only when the
        // window, the photo or the matting page is missing.
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pMain->IsActivatedWindow(); }))
            << "clicks through the X server reach an active window only";
        if (!m_pMain->MaskImage(EditPages()[0]->GetDoc().GetLayer(0)->m_Bmp, IEditPageHost::MASK_KIND_INOUT,
                                &OnMaskingOverFromDoc, nullptr))
            return nullptr;
        for (int i = 0; i < m_pMain->GetMainTabFrame().GetPageCount(); ++i)
            if (CSMainTabFrame::IsMaskPage(m_pMain->GetMainTabFrame().GetPage(i)))
                return static_cast<CMaskPage*>(m_pMain->GetMainTabFrame().GetPage(i));
        return nullptr;
    }

    // Null while the dialog is still below its full alpha and again once it has an end code, so a
    // non-null result means it is ready for input and not yet closing.
    CSubmitTaskDlg* ShownDialog() const
    {
        for (CSprite* pSprite : m_pMain->GetTopSprites())
            if (auto* p = dynamic_cast<CSubmitTaskDlg*>(pSprite);
                p && p->IsVisible(false) && p->m_nAlpha >= CDialogSprite::SMALL_DIALOG_ALPHA && p->GetEndCode() == 0)
                return p;
        return nullptr;
    }
    // Takes the middle of a rectangle given in the sprite's own coordinates: the item at (70, 70)
    // sized 35 x 35 gives (87, 87), which then goes to window and screen coordinates.
    wxPoint OnScreen(const CSprite& sprite, const wxRect& rc) const
    {
        return m_pMain->ClientToScreen(sprite.ClientToTop(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    }
    void ClickAt(wxPoint ptScreen)
    {
        EXPECT_TRUE(m_sim.MouseMove(ptScreen));
        EXPECT_TRUE(m_sim.MouseClick());
    }
    // A step that clicks a control of the dialog and types the text into it.
    void TypeInto(CModalSteps& steps, unsigned int nID, const std::string& szText)
    {
        // Only queues the work. The lambdas run after this call has returned, so they hold their
        // own copies of the id and the text.
        steps.Then("type into " + std::to_string(nID), [this] { return ShownDialog() != nullptr; }, [=] {
            CSubmitTaskDlg* pDlg = ShownDialog();
            ClickAt(OnScreen(*pDlg, pDlg->GetDlgItem(nID)->m_rectInParent));
            EXPECT_TRUE(m_sim.Text(szText.c_str()));
        });
        // An empty action: this step just holds back the next field until the edit has the whole
        // text. The text is widened char by char, which is right for ASCII only.
        steps.Then("typed into " + std::to_string(nID), [=] {
            CSubmitTaskDlg* pDlg = ShownDialog();
            auto* pEdit = pDlg ? dynamic_cast<CEditSprite*>(pDlg->GetDlgItem(nID)) : nullptr;
            return pEdit && pEdit->GetString() == std::wstring(szText.begin(), szText.end());
        }, [] {});
    }

    COrvaneDlg* m_pMain = nullptr;
    wxUIActionSimulator m_sim;
};

TEST_F(SubmitTaskXvfbTest, WithoutAServiceTheToolPageHasNoTaskItem)
{
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskHost, wxString()));
    CMaskPage* pPage = OpenMattingPage();
    ASSERT_TRUE(pPage);
    EXPECT_FALSE(pPage->GetToolPage().GetPanel().GetItem(CMaskToolPage::ITEM_SUBMIT_TASK));
    // Redo is the control: it shows that the panel was filled and only the task item is absent.
    EXPECT_TRUE(pPage->GetToolPage().GetPanel().GetItem(CMaskToolPage::ITEM_REDO));
}

TEST_F(SubmitTaskXvfbTest, TheTaskItemOpensTheDialogAndASubmitSendsThePhoto)
{
    // Declared before the service whose callback writes to them, so they outlive it; they are read
    // only after WaitDone.
    std::vector<uint8_t> rgUpload;
    bool bServed = false;
    CTaskServiceStandIn service([&](CTaskSession& s) {
        bServed = s.ServeGood();
        rgUpload = s.m_rgUpload;
    });
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskHost, wxS("127.0.0.1")));
    ASSERT_TRUE(g_Data.WriteProfileInt(Profile::TaskPort, service.GetPort()));
    ASSERT_TRUE(g_Data.WriteProfileString(Profile::TaskCAFile, wxString::FromUTF8(service.GetCAFile())));
    CMaskPage* pPage = OpenMattingPage();
    ASSERT_TRUE(pPage);
    CPanelSprite& panel = pPage->GetToolPage().GetPanel();
    const auto pItem = panel.GetItem(CMaskToolPage::ITEM_SUBMIT_TASK);
    ASSERT_TRUE(pItem) << "a service is set: the task item is there";
    EXPECT_EQ(wxRect(70, 70, 35, 35), pItem->rect);

    std::vector<uint8_t> rgJpeg;
    CModalSteps steps(*m_pMain);
    TypeInto(steps, CSubmitTaskDlg::IDC_NAME, "Ada Lind");
    TypeInto(steps, CSubmitTaskDlg::IDC_EMAIL, "ada@example.org");
    TypeInto(steps, CSubmitTaskDlg::IDC_TEXT, "Keep the hair");
    uint64_t nPaints = 0;
    steps.Then("the filled dialog painted",
               [&] {
                   // The first call sets the mark, later ones wait to pass it: at paint count 10
                   // the mark is 11, and the step runs from count 13 on.
                   if (nPaints == 0)
                       nPaints = m_pMain->GetPaintCount() + 1;
                   return m_pMain->GetPaintCount() > nPaints + 1;
               },
               [&] {
                   CHalvicImage8 screen;
                   ASSERT_TRUE(m_pMain->CopyScreen(&screen));
                   // Full alpha makes the saved picture opaque.
                   for (uint32_t i = 0; i < screen.m_nTotalPixel; i++)
                       screen.m_pBits[i].a = 255;
                   EXPECT_FALSE(CFrameDriver::WritePng(screen, "submit-task-dialog").empty());
                   CSubmitTaskDlg* pDlg = ShownDialog();
                   // Copied before the click on OK, as the reference for the bytes the service
                   // receives.
                   rgJpeg.assign(pDlg->m_pJpegData, pDlg->m_pJpegData + pDlg->m_nJpegSize);
                   ClickAt(OnScreen(*pDlg, pDlg->GetDlgItem(CDialogSprite::ID_OK)->m_rectInParent));
               });
    steps.Then("the upload ended", [&] { return !m_pMain->GetTaskUploads().GetEnded().empty(); }, [&] {
        CSubmitTaskDlg* pDlg = ShownDialog();
        // ShownDialog passes over a dialog with an end code, so finding one here proves that
        // submit did not end it.
        ASSERT_TRUE(pDlg) << "submit leaves the dialog open";
        ClickAt(OnScreen(*pDlg, pDlg->GetDlgItem(CDialogSprite::ID_CANCEL)->m_rectInParent));
    });
    steps.Begin();
    ClickAt(OnScreen(panel, pItem->rect));
    // The last step only clicks Cancel, so the wait also covers the dialog's closing.
    EXPECT_TRUE(CTestRenderWindow::PumpUntil([&] { return steps.IsDone() && !ShownDialog(); }));

    ASSERT_TRUE(service.WaitDone(CTaskServiceStandIn::SESSION_MS));
    EXPECT_TRUE(bServed) << service.GetComplaint();
    const std::vector<RECEIVED_PACKET> rgPackets = service.GetPackets();
    ASSERT_FALSE(rgPackets.empty());
    // The expected head includes the JPEG's size, so it ties the typed fields to the photo taken
    // from the dialog.
    EXPECT_EQ(GoldenTaskHead(U"Ada Lind", U"ada@example.org", U"Keep the hair", uint32_t(rgJpeg.size())),
              rgPackets[0].rgPayload);
    // Without this, two empty vectors would pass the comparison below.
    EXPECT_FALSE(rgJpeg.empty());
    EXPECT_EQ(rgJpeg, rgUpload) << "the service received the photo";
    ASSERT_EQ(1u, m_pMain->GetTaskUploads().GetEnded().size());
    EXPECT_EQ("sent", m_pMain->GetTaskUploads().GetEnded()[0].szOutcome);
}
} // namespace
