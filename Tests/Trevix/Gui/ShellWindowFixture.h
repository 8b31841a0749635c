// Shared set-up of the main-window tests that open real editor pages: the settings store on folders of this run,
// photos written into a test folder, a page factory with the program's own opening road and (optionally) an album
// page that records the messages it gets, the window of a start mode with its start-up run, and scripted answers
// to the window's questions.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/ShellFixture.h"
#include "Tests/Trevix/StandInPages.h"

// An album page that keeps the ids of the messages it gets.
class CRecordingAlbumPage : public CStandInPage
{
public:
    explicit CRecordingAlbumPage(const wchar_t* pszName) : CStandInPage(pszName, SPRITE_KIND_ALBUM_PAGE) {}
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        m_rgMessages.push_back(pMes->nMessage);
        return CStandInPage::ProcessMessage(pMes);
    }
    std::vector<unsigned int> m_rgMessages;
};

// The program's factory (real opening, crash recovery) with an optional recording album page and, when asked, plain
// matting pages (the matting page base) for every kind.
class COpeningFactory : public CPageFactory
{
public:
    bool m_bAlbum = false;
    bool m_bMaskPages = false;
    CRecordingAlbumPage* m_pAlbum = nullptr;
    std::vector<int> m_rgMaskKinds; // the kinds of the matting pages made
    CMaskPage* CreateMaskPage(int nKind, const wchar_t* pszTitle) override
    {
        if (!CanCreateMaskPage(nKind))
            return nullptr;
        m_rgMaskKinds.push_back(nKind);
        return new CMaskPage(pszTitle);
    }
    bool CanCreateMaskPage(int /*nKind*/) const override { return m_bMaskPages; }
    CSTabPage* CreateAlbumPage(const wchar_t* pszName) override
    {
        if (!m_bAlbum)
            return nullptr;
        m_pAlbum = new CRecordingAlbumPage(pszName);
        return m_pAlbum;
    }
};

class ShellWindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static CShellFolders* s_pFolders = new CShellFolders;
        ASSERT_TRUE(g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false));
    }

    void SetUp() override
    {
        SetNativeNoticeHandler([this](const wxString& szText, const wxString&) { m_rgNotices.push_back(szText); });
        COrvaneDlg::SetFreeSpaceProvider([](const wxString&) { return int64_t(4) << 30; });
        COrvaneDlg::SetQuestionHandler([this](const wxString& szText, int, int nButtons) {
            if (nButtons == IEditPageHost::BUTTONS_OK)
            {
                m_rgTold.push_back(szText);
                return int(IEditPageHost::ANSWER_OK);
            }
            m_rgQuestions.push_back(szText.ToStdString());
            if (m_fnOnQuestion)
                m_fnOnQuestion(szText);
            if (m_lstAnswers.empty())
            {
                ADD_FAILURE() << "unscripted question: " << szText.ToStdString();
                return int(IEditPageHost::ANSWER_CANCEL);
            }
            const int nAnswer = m_lstAnswers.front();
            m_lstAnswers.pop_front();
            return nAnswer;
        });
        std::remove(StatusFile().c_str());
        // Photos opened here go straight to their pages; the tests of the photo-fix wizard switch it back on.
        ASSERT_TRUE(g_Data.WriteProfileInt(Profile::EditorAutoWizard, 0));
    }

    void TearDown() override
    {
        CloseWindow();
        COrvaneDlg::SetQuestionHandler(COrvaneDlg::QuestionHandler());
        COrvaneDlg::SetFreeSpaceProvider(COrvaneDlg::FreeSpaceProvider());
        SetNativeNoticeHandler(NativeNoticeHandler());
        std::remove(StatusFile().c_str());
    }

    // The window of a start mode, started and past its first step (the start-up timer's first tick).
    // With bMaskPages the factory makes matting pages; szInputPath is the plug-in modes' hand-over file.
    COrvaneDlg* Open(int nMode, bool bAlbum = false, bool bMaskPages = false, const wxString& szInputPath = wxString())
    {
        auto pFactory = std::make_unique<COpeningFactory>();
        pFactory->m_bAlbum = bAlbum;
        pFactory->m_bMaskPages = bMaskPages;
        m_pFactory = pFactory.get();
        auto* pWindow = new COrvaneDlg(nMode, szInputPath, wxString(), nullptr, std::move(pFactory));
        m_pWindow = pWindow;
        if (!pWindow->Create())
            return nullptr;
        pWindow->OnInitDialog();
        pWindow->Show(true);
        if (!CTestRenderWindow::PumpUntil([&] { return m_pWindow && m_pWindow->GetInitOtherDataRuns() > 0; }))
            return nullptr;
        return pWindow;
    }

    void CloseWindow()
    {
        if (!m_pWindow)
            return;
        m_pWindow->Close(true);
        EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; })) << "the window closed";
    }

    // A photo of w x h (a ramp) in the test folder.
    std::string Photo(const std::string& szName, uint32_t w = 48, uint32_t h = 32)
    {
        std::unique_ptr<CHalvicImage16> pImage = TestImages::Ramp16(w, h);
        CHalvicImage8 image;
        EXPECT_TRUE(pImage->To8Bit(&image, COLOR_SPACE_SRGB));
        const std::string szPath = m_dir.File(szName);
        EXPECT_TRUE(image.SaveToFile(wxString(szPath).wc_str(), false));
        return szPath;
    }

    // The editor pages in tab order.
    std::vector<CSEditPage*> EditPages() const
    {
        std::vector<CSEditPage*> rg;
        for (int i = 0; i < m_pWindow->GetMainTabFrame().GetPageCount(); ++i)
            if (CSMainTabFrame::IsEditPage(m_pWindow->GetMainTabFrame().GetPage(i)))
                rg.push_back(static_cast<CSEditPage*>(m_pWindow->GetMainTabFrame().GetPage(i)));
        return rg;
    }

    static std::string StatusFile()
    {
        const std::wstring sz = g_Data.GetFolder() + L"/OVStatus.flg";
        return std::string(sz.begin(), sz.end());
    }

    // Records a step that changes every pixel of the page's first layer to the value.
    static void Edit(CSEditPage& page, uint16_t nValue, const wchar_t* pszName)
    {
        // Steps are made on the page the user sees: a page swapped out while hidden is shown first.
        if (!page.IsResident() && page.GetHost())
            page.GetHost()->ShowPage(&page);
        ASSERT_TRUE(page.IsResident());
        CHalvicImage16& image = page.GetDoc().GetLayer(0)->m_Bmp;
        for (uint32_t y = 0; y < image.m_nHeight; ++y)
            for (uint32_t x = 0; x < image.m_nWidth; ++x)
                *image.GetBuffer(x, y) = CPixel16(nValue, uint16_t(nValue / 2), 0, 65535);
        ASSERT_TRUE(page.GetHistory().Backup(HIS_TYPE_LAYER, 0, pszName, false, 0, nullptr, 0));
    }

    CTempDir m_dir;
    wxWeakRef<COrvaneDlg> m_pWindow;
    COpeningFactory* m_pFactory = nullptr;
    std::vector<wxString> m_rgNotices;
    std::vector<std::string> m_rgQuestions; // questions (yes/no and more), answered from m_lstAnswers
    std::vector<wxString> m_rgTold;         // messages with the OK button alone
    std::deque<int> m_lstAnswers;
    std::function<void(const wxString&)> m_fnOnQuestion;
};
