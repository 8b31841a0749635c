// The album page on a real window of the X display: its menu converted onto a real menu bar under "menuProgram"
// with the state's radio checks, and photos dropped on the window's drop target over the photo list moved into the
// shown folder (a second of that name left where it was). A drop from another program is the album road's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuBarHost.h"
#include "Lib/RenderWindow/Menu/NativeMenuBar.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/ShellFixture.h"

namespace fs = std::filesystem;

namespace
{
class AlbumPageXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
        ASSERT_TRUE(g_Data.Init(m_folders.Paths(), /*bSweepTemp=*/false));
        fs::create_directories(m_folders.File("home/Photos"));
        std::ofstream(m_folders.File("home/Photos/kept.jpg")) << "kept";
        wcscpy(g_Data.m_szLastAlbum, Wide(m_folders.File("home/Photos/")).c_str());
        m_pWindow = CTestRenderWindow::Open();
        ASSERT_TRUE(m_pWindow);
        const wxSize size = m_pWindow->GetCanvasSize();
        m_pPage = std::make_unique<CSAlbumPage>(L"Album");
        m_pPage->GetFolderPage()->SetRootPaths({Wide(m_folders.File("home/")), Wide(m_folders.File("volumes/"))});
        const wxRect rcPage(2, 40, size.x - 4, size.y - 42);
        ASSERT_TRUE(m_pPage->Create(nullptr, m_pWindow, 1, rcPage, 2));
        m_pWindow->AddTopSprite(m_pPage.get());
        m_pPage->MoveSprite(rcPage);
        ASSERT_TRUE(m_pPage->GetFolderPage()->Init());
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pPage->GetPhotoList().GetItemCount() > 0; }));
    }

    void TearDown() override
    {
        if (m_pPage)
        {
            m_pPage->Free(true);
            m_pPage.reset();
        }
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            CTestRenderWindow::PumpUntil([&] { return !m_pWindow; });
        }
    }

    static std::wstring Wide(const std::string& sz) { return wxString::FromUTF8(sz).ToStdWstring(); }

    CShellFolders m_folders;
    wxWeakRef<CTestRenderWindow> m_pWindow;
    std::unique_ptr<CSAlbumPage> m_pPage;
};

TEST_F(AlbumPageXvfb, AlbumMenuGoesOnARealMenuBarUnderTheProgramTitle)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "album menu bar");
    pFrame->Show();
    {
        CFrameMenuBarHost host(*pFrame);
        CNativeMenuBar bar(*m_pWindow, host);
        m_pPage->PreparePopupMenu();
        ASSERT_TRUE(bar.AppendToMenuBar(&m_pPage->GetAlbumMenu(), Str("menuProgram"), m_pPage.get()));
        wxMenuBar* pBar = pFrame->GetMenuBar();
        ASSERT_TRUE(pBar);
        ASSERT_EQ(1u, pBar->GetMenuCount());
        EXPECT_EQ(wxString(Str("menuProgram")), pBar->GetMenuLabelText(0));
        wxMenu* pMenu = pBar->GetMenu(0);
        for (int nID : {1101, 1102, 1001, 1002, 1003, 1004, 1005, 1008, 1009, 1010, 21002})
            EXPECT_TRUE(pMenu->FindItem(nID)) << nID;
        EXPECT_TRUE(pMenu->FindItem(1001)->IsChecked());
        EXPECT_TRUE(pMenu->FindItem(1004)->IsChecked());
        EXPECT_TRUE(pMenu->FindItem(1008)->IsChecked());
        EXPECT_FALSE(pMenu->FindItem(1005)->IsChecked());
        EXPECT_TRUE(pMenu->FindItem(1002)->IsEnabled()) << "the search page is there";
        EXPECT_FALSE(pMenu->FindItem(1002)->IsChecked());
        // The photo commands' sub-menu came along.
        EXPECT_TRUE(pMenu->FindItem(102));
        // The page's own switch to the window's bar runs too.
        m_pPage->AfterChangeToCurPage();
        bar.ClearMenuBar();
    }
    pFrame->Destroy();
    CTestRenderWindow::PumpUntil([] { return false; }, 200);
}

TEST_F(AlbumPageXvfb, APhotoDroppedOnTheListMovesIntoTheShownFolderWithoutReplacingOne)
{
    fs::create_directories(m_folders.File("outside/again"));
    std::ofstream(m_folders.File("outside/new.jpg")) << "new";
    std::ofstream(m_folders.File("outside/again/kept.jpg")) << "other";
    CSAlbumPhotoList& list = m_pPage->GetPhotoList();
    const wxRect& rc = list.m_rectInParent;
    // The page lays the list out and lists the shown folder on its first frames; a drag is offered once it has.
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] {
        const wxPoint pt = list.ClientToTop(wxPoint(rc.width / 2, rc.height / 2));
        return rc.width > 0 && rc.height > 0 && m_pWindow->OnDragOver(pt.x, pt.y);
    }));
    // What the window's drop target hands the window, at a point of the list.
    const wxPoint ptDrop = list.ClientToTop(wxPoint(rc.width / 2, rc.height / 2));
    auto drop = [&](const std::string& szFile) {
        wxArrayString files;
        files.Add(wxString::FromUTF8(szFile));
        return m_pWindow->OnDragOver(ptDrop.x, ptDrop.y) && m_pWindow->OnDropFiles(ptDrop, files);
    };
    ASSERT_TRUE(drop(m_folders.File("outside/new.jpg")));
    EXPECT_TRUE(fs::exists(m_folders.File("home/Photos/new.jpg")));
    EXPECT_FALSE(fs::exists(m_folders.File("outside/new.jpg")));

    static int s_nReports;
    s_nReports = 0;
    const DialogMessageBoxFn pfnOld = SetDialogMessageBox([](const std::wstring&, int, int, bool) {
        ++s_nReports;
        return 5100;
    });
    ASSERT_TRUE(drop(m_folders.File("outside/again/kept.jpg")));
    SetDialogMessageBox(pfnOld);
    EXPECT_EQ(1, s_nReports);
    EXPECT_EQ(std::vector<uint8_t>({'o', 't', 'h', 'e', 'r'}), ReadBytes(m_folders.File("outside/again/kept.jpg")));
    EXPECT_EQ(std::vector<uint8_t>({'k', 'e', 'p', 't'}), ReadBytes(m_folders.File("home/Photos/kept.jpg")));
    m_pWindow->WriteScreen("album-page-drop");
}
} // namespace
