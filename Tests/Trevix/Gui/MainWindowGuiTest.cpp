// The main window on a real X display with stand-in pages: the start in the album modes (album page current after
// the first step, the start-up log in order, tick 1 once and tick 10 ending the timer and closing an About popup)
// and in a plug-in mode (no album, no Go-Album button, the hand-over on tick 1); tick 1 runs once while a modal loop
// started inside it delivers the later ticks; the 1 GiB rule of the temp folder; the file to open at start; the
// layout of the tab frame and the help button; the help button's manual; the title and the icon; cursors from XPM
// data. The album-mode window is photographed into the build tree for a person to look at.
#include "Src/Trevix/OrvaneDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/weakref.h>

#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogStringInput.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Launcher.h"
#include "Src/Trevix/MenuImage.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Support/TestRenderWindow.h"
#include "Tests/Trevix/ShellFixture.h"
#include "Tests/Trevix/StandInPages.h"


namespace
{
// A popup with a close flag; with bAbout the About popup as the start-up timer sees it (kind bit 0x10000).
class CStandInPopup : public CPopupSprite
{
public:
    explicit CStandInPopup(bool bAbout)
    {
        if (bAbout)
            m_nClassID |= SPRITE_KIND_ABOUT;
    }
    void RequestClose() override { m_bCloseRequested = true; }
    bool m_bCloseRequested = false;
};

constexpr int64_t GIB = 1073741824;

class MainWindowGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The store on folders of this run, never the user's own.
        static CShellFolders* s_pFolders = new CShellFolders;
        ASSERT_TRUE(g_Data.Init(s_pFolders->Paths(), /*bSweepTemp=*/false));
    }

    void SetUp() override
    {
        SetNativeNoticeHandler([this](const wxString& szText, const wxString&) { m_rgNotices.push_back(szText); });
        SetLauncherHandler([this](const wxString& szDocument) {
            m_rgLaunched.push_back(szDocument);
            return m_bLaunchWorks;
        });
        COrvaneDlg::SetFreeSpaceProvider([this](const wxString&) { return m_nFreeBytes; });
        // One log file for the binary (the string table keeps the first "logpath" it is given), emptied per test.
        static CTempDir* s_pLogDir = new CTempDir;
        m_szLog = s_pLogDir->File("start.log");
        std::ofstream(m_szLog, std::ios::trunc).flush();
    }

    void TearDown() override
    {
        if (m_pWindow)
        {
            m_pWindow->Close(true);
            EXPECT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; })) << "the window closed";
        }
        EXPECT_EQ(nullptr, g_AThread.load()) << "the worker stopped with the window";
        g_App.m_bLog = false;
        COrvaneDlg::SetFreeSpaceProvider(COrvaneDlg::FreeSpaceProvider());
        SetLauncherHandler(LauncherHandler());
        SetNativeNoticeHandler(NativeNoticeHandler());
    }

    // Creates the window of a start mode with a stand-in factory (prepared by fnPrepare), the start-up log written
    // into the test's folder, and runs the first step; shown unless that step closed it. Null when Create failed.
    COrvaneDlg* Open(int nMode, const wxString& szOpenPath = wxString(),
                     const std::function<void(CStandInFactory&)>& fnPrepare = {})
    {
        auto pFactory = std::make_unique<CStandInFactory>();
        m_pFactory = pFactory.get();
        if (fnPrepare)
            fnPrepare(*pFactory);
        auto* pWindow = new COrvaneDlg(nMode, wxS("/nowhere/hand.tmp"), szOpenPath, nullptr, std::move(pFactory));
        m_pWindow = pWindow;
        if (!pWindow->Create())
            return nullptr;
        if (!g_App.m_StringTab.HaveString(L"logpath"))
        {
            g_App.m_StringTab.AddString(L"logpath", std::wstring(m_szLog.begin(), m_szLog.end()).c_str());
            g_App.m_StringTab.Sort();
        }
        g_App.m_bLog = true;
        pWindow->OnInitDialog();
        if (!pWindow->IsBeingDeleted())
            pWindow->Show(true);
        return pWindow;
    }

    // The main window's start-up log: its texts from "Main Window inited, childs created." on, without their time
    // stamps (the lines before it are the render window's).
    // The start-up's log lines from the window's creation on; the first painted frame's line, whose place depends on
    // when the first frame comes, is left out and told apart in *pszFirstFrame when given.
    std::vector<std::string> LogLines(std::string* pszFirstFrame = nullptr) const
    {
        std::vector<std::string> rg;
        bool bStarted = false;
        std::ifstream in(m_szLog);
        for (std::string sz; std::getline(in, sz);)
        {
            if (!sz.empty() && sz.back() == '\r')
                sz.pop_back();
            const size_t n = sz.find(' ');
            const std::string szText = n == std::string::npos ? sz : sz.substr(n + 1);
            bStarted = bStarted || szText == "Main Window inited, childs created." || szText == "Error on CreateOtherChilds";
            if (szText.rfind("First frame painted: ", 0) == 0)
            {
                if (pszFirstFrame)
                    *pszFirstFrame = szText;
            }
            else if (bStarted)
                rg.push_back(szText);
        }
        return rg;
    }

    // Waits for the tenth tick, after which the timer stops for good.
    ::testing::AssertionResult WaitForLastTick()
    {
        if (!CTestRenderWindow::PumpUntil([this] { return m_pWindow && m_pWindow->GetStartupTicks() >= COrvaneDlg::STARTUP_LAST_TICK; }))
            return ::testing::AssertionFailure() << "ticks so far: " << (m_pWindow ? m_pWindow->GetStartupTicks() : -1);
        return ::testing::AssertionSuccess();
    }

    CTempDir m_dir;
    std::string m_szLog;
    wxWeakRef<COrvaneDlg> m_pWindow;
    CStandInFactory* m_pFactory = nullptr;
    std::vector<wxString> m_rgNotices;
    std::vector<wxString> m_rgLaunched;
    bool m_bLaunchWorks = true;
    int64_t m_nFreeBytes = 4 * GIB;
};

TEST_F(MainWindowGui, AlbumModeStartsWithTheAlbumAndRunsTheTicks)
{
    for (int nMode : {0, 10})
    {
        SCOPED_TRACE(nMode);
        COrvaneDlg* pWindow = Open(nMode);
        ASSERT_TRUE(pWindow);
        CSTabPage* pAlbum = pWindow->GetAlbumPage();
        ASSERT_TRUE(pAlbum) << "the album page exists after the first step";
        EXPECT_EQ(pAlbum, pWindow->GetMainTabFrame().GetCurPage());
        EXPECT_TRUE(pWindow->GetMainTabFrame().HasAlbumPage());
        EXPECT_EQ(wxString("Trevix 8 professional"), pWindow->GetTitle());
        EXPECT_GT(pWindow->GetIcons().GetIconCount(), 0u) << "Trevix.ico beside the program";

        ASSERT_TRUE(WaitForLastTick());
        EXPECT_FALSE(pWindow->IsStartupTimerRunning());
        EXPECT_EQ(1, pWindow->GetInitOtherDataRuns());
        EXPECT_NE(nullptr, g_AThread.load()) << "tick 1 started the algorithm worker";
        EXPECT_GT(g_MenuImage.Size(), 0) << "and loaded the menu icons";
        EXPECT_EQ((std::vector<std::string>{"album", "start-album", "tools", "crash"}), m_pFactory->m_rgCalls);
        std::string szFirstFrame;
        EXPECT_EQ((std::vector<std::string>{"Main Window inited, childs created.", "Album Init OK",
                                            "Image Core Init OK", "Menu Init OK", "Tools Init OK", "Editor pages: 0"}),
                  LogLines(&szFirstFrame));
        EXPECT_EQ("First frame painted: start mode " + std::to_string(nMode), szFirstFrame);
        EXPECT_EQ(COrvaneDlg::STARTUP_LAST_TICK, pWindow->GetStartupTicks());

        if (nMode == 0)
        {
            ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetPaintCount() > 0; }));
            const std::string szDir = TestEnv::BuildDir() + "/Trevix";
            std::filesystem::create_directories(szDir);
            CHalvicImage8 screen;
            ASSERT_TRUE(pWindow->CopyScreen(&screen));
            const std::string szShot = szDir + "/main-window-album.png";
            EXPECT_TRUE(screen.SaveToFile(std::wstring(szShot.begin(), szShot.end()).c_str(), false));
        }
        pWindow->Close(true);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
        std::filesystem::remove(m_szLog);
    }
}

TEST_F(MainWindowGui, PluginModeStartsWithoutAlbum)
{
    COrvaneDlg* pWindow = Open(1);
    ASSERT_TRUE(pWindow);
    EXPECT_EQ(nullptr, pWindow->GetAlbumPage());
    EXPECT_EQ(0, pWindow->GetMainTabFrame().GetPageCount());
    EXPECT_FALSE(pWindow->GetMainTabFrame().HasAlbumPage());
    EXPECT_FALSE(pWindow->GetMainTabFrame().GetGoAlbumButton().m_bVisible.load());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return m_pFactory->m_rgCalls.size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"tools", "edit-plugin:/nowhere/hand.tmp", "crash"}), m_pFactory->m_rgCalls)
        << "no album page, no scan thread";
    EXPECT_EQ((std::vector<std::string>{"Main Window inited, childs created.", "Image Core Init OK", "Menu Init OK",
                                        "Tools Init OK", "Editor pages: 0"}),
              LogLines());
}

TEST_F(MainWindowGui, MaskModesHandTheLayerToTheMattingRoad)
{
    for (int nMode : {2, 3})
    {
        SCOPED_TRACE(nMode);
        COrvaneDlg* pWindow = Open(nMode);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetInitOtherDataRuns() == 1; }));
        EXPECT_EQ((std::vector<std::string>{"tools", "mask-plugin:" + std::to_string(nMode), "crash"}),
                  m_pFactory->m_rgCalls);
        pWindow->Close(true);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
    }
}

TEST_F(MainWindowGui, AlbumBuildMissingStartsWithoutIt)
{
    COrvaneDlg* pWindow = Open(0, wxString(), [](CStandInFactory& f) { f.m_bMakeAlbum = false; });
    ASSERT_TRUE(pWindow);
    EXPECT_FALSE(pWindow->IsBeingDeleted());
    EXPECT_EQ(nullptr, pWindow->GetAlbumPage());
    EXPECT_FALSE(pWindow->GetMainTabFrame().HasAlbumPage());
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetInitOtherDataRuns() == 1; }));
    EXPECT_EQ((std::vector<std::string>{"album", "tools", "crash"}), m_pFactory->m_rgCalls);
}

TEST_F(MainWindowGui, TickOneRunsOnceWhileAModalLoopInsideItDeliversTheOtherTicks)
{
    // The crash-recovery step asks a modal question; the start-up timer goes on ticking in its loop, up to the
    // tenth tick, which ends the timer; the question is answered only then.
    CStandInPopup question(/*bAbout=*/false);
    int nTicksInLoop = 0;
    bool bLoopEnded = false;
    COrvaneDlg* pWindow = Open(0, wxString(), [&](CStandInFactory& f) {
        f.m_fnInCrashStep = [&] {
            COrvaneDlg& window = *m_pWindow;
            ASSERT_TRUE(question.Create(nullptr, &window, 1, wxRect(100, 100, 200, 100), 160));
            window.Popup(&question);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bLoopEnded = window.RunModalLoop(&question, [&] {
                nTicksInLoop = window.GetStartupTicks();
                return (nTicksInLoop >= COrvaneDlg::STARTUP_LAST_TICK && !window.IsStartupTimerRunning()) ||
                       std::chrono::steady_clock::now() > deadline;
            });
            window.RemovePopup(&question);
        };
    });
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return bLoopEnded; }));
    EXPECT_EQ(COrvaneDlg::STARTUP_LAST_TICK, nTicksInLoop);
    EXPECT_EQ(1, pWindow->GetInitOtherDataRuns());
    EXPECT_FALSE(pWindow->IsStartupTimerRunning());
    EXPECT_FALSE(question.m_bCloseRequested) << "only an About popup is closed by the tenth tick";
}

TEST_F(MainWindowGui, SecondStepWaitsForTheFirstPaintedFrameOrItsLatestTick)
{
    bool bPainted = false;
    int nTicks = 0;
    COrvaneDlg* pWindow = Open(1, wxString(), [&](CStandInFactory& f) {
        f.m_fnInCrashStep = [&] {
            bPainted = m_pWindow->HasPaintedFirstFrame();
            nTicks = m_pWindow->GetStartupTicks();
        };
    });
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetInitOtherDataRuns() == 1; }));
    // A machine too busy to paint by the latest tick runs the step then.
    EXPECT_TRUE(bPainted || nTicks == COrvaneDlg::SECOND_STEP_LATEST_TICK) << "ticks " << nTicks;
    EXPECT_GE(nTicks, 1);
}

TEST_F(MainWindowGui, TickTenClosesAnAboutPopupStillShown)
{
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    CStandInPopup about(/*bAbout=*/true);
    ASSERT_TRUE(about.Create(nullptr, pWindow, 2, wxRect(200, 200, 300, 200), 160));
    pWindow->Popup(&about);
    ASSERT_TRUE(WaitForLastTick());
    EXPECT_TRUE(about.m_bCloseRequested);
    pWindow->RemovePopup(&about);
}

TEST_F(MainWindowGui, QuestionsOfThePagesAreAskedInTheProgramsMessageBox)
{
    // The page's question opens the program's own box over the window; the button pressed is the answer.
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    ASSERT_TRUE(WaitForLastTick());
    // The dialogs' message box and a slider's string input are the program's own.
    EXPECT_EQ(&HalvicMessageBox, SetDialogMessageBox(&HalvicMessageBox));
    EXPECT_EQ(&GetStringFromUser, SetDialogStringInput(&GetStringFromUser));
    // The algorithm dialogs' host is the window; the album page holds no document.
    EXPECT_EQ(static_cast<IAlgorithmDialogHost*>(pWindow), CAlgorithmDialog::GetHost());
    EXPECT_EQ(nullptr, pWindow->GetCurEditingDoc());
    EXPECT_EQ(nullptr, pWindow->GetCurHistory());
    struct
    {
        int nButtons;
        unsigned int nPressed;
        int nAnswer;
    } const rgCases[] = {{IEditPageHost::BUTTONS_YES_NO_CANCEL, 5104, IEditPageHost::ANSWER_NO},
                         {IEditPageHost::BUTTONS_YES_NO, 5103, IEditPageHost::ANSWER_YES},
                         {IEditPageHost::BUTTONS_OK, 5100, IEditPageHost::ANSWER_OK}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nButtons);
        std::wstring szShown;
        std::function<void()> fnAnswerWhenShown = [&] {
            auto* pBox = dynamic_cast<CSMessageDlg*>(pWindow->GetTopPopup());
            if (pBox == nullptr)
            {
                wxTheApp->CallAfter(fnAnswerWhenShown);
                return;
            }
            szShown = pBox->GetText();
            wxSharedPtr<SPRITE_MES> pClick(new SPRITE_MES);
            pClick->nMessage = MSG_BUTTON_CLICKED;
            pClick->wParam = c.nPressed;
            pBox->ProcessMessage(pClick);
        };
        wxTheApp->CallAfter(fnAnswerWhenShown);
        EXPECT_EQ(c.nAnswer, pWindow->AskUser(wxS("Save the changes?"), IEditPageHost::ICON_QUESTION, c.nButtons));
        EXPECT_EQ(L"Save the changes?", szShown);
        EXPECT_TRUE(m_rgNotices.empty()) << "no native box stood in";
    }
}

TEST_F(MainWindowGui, TempFolderNeedsOneGibibyte)
{
    struct
    {
        int64_t nFree;
        bool bStarts;
    } const rgCases[] = {{GIB, true}, {GIB - 1, false}, {-1, false}};
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.nFree);
        m_nFreeBytes = c.nFree;
        m_rgNotices.clear();
        COrvaneDlg* pWindow = Open(0);
        ASSERT_TRUE(pWindow);
        if (c.bStarts)
        {
            EXPECT_TRUE(m_rgNotices.empty());
            EXPECT_TRUE(pWindow->GetAlbumPage());
            pWindow->Close(true);
        }
        else
        {
            EXPECT_EQ(std::vector<wxString>{wxS("Not enough disk space to store temp files")}, m_rgNotices);
            EXPECT_EQ(nullptr, pWindow->GetAlbumPage()) << "no child was made";
        }
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; })) << "a forced close ends the window";
    }
}

TEST_F(MainWindowGui, FileToOpenAtStartGoesByItsExtension)
{
    struct
    {
        const char* pszPath;
        const char* pszCall;
    } const rgCases[] = {
        {"/photos/IMG_1.JPG", "develop:/photos/IMG_1.JPG"},
        {"/photos/scene.png", "develop:/photos/scene.png"},
        {"/work/cut.ovoc", "project:/work/cut.ovoc"},
        {"/work/notes.txt", "project:/work/notes.txt"},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszPath);
        COrvaneDlg* pWindow = Open(10, c.pszPath);
        ASSERT_TRUE(pWindow);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetInitOtherDataRuns() == 1; }));
        ASSERT_FALSE(m_pFactory->m_rgCalls.empty());
        EXPECT_EQ(c.pszCall, m_pFactory->m_rgCalls.back());
        pWindow->Close(true);
        ASSERT_TRUE(CTestRenderWindow::PumpUntil([this] { return !m_pWindow; }));
    }
}

TEST_F(MainWindowGui, ResizeChildPlacesTheTabFrameAndTheHelpButton)
{
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    for (wxSize size : {wxSize(1010, 690), wxSize(1600, 900)})
    {
        SCOPED_TRACE(size.x);
        pWindow->ResizeChild(size.x, size.y);
        EXPECT_EQ(wxRect(2, 40, size.x - 4, size.y - 42), pWindow->GetMainTabFrame().m_rectInParent);
        EXPECT_EQ(wxRect(size.x - 170, 0, 70, 25), pWindow->GetHelpButton().m_rectInParent);
        EXPECT_EQ(wxRect(0, 0, size.x, size.y), pWindow->GetFrame().m_rectInParent);
    }
    // And the window's own layout follows its canvas.
    pWindow->SetSize(0, 0, 1200, 800);
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return pWindow->GetCanvasSize() == wxSize(1200, 800); }));
    EXPECT_EQ(wxRect(2, 40, 1196, 758), pWindow->GetMainTabFrame().m_rectInParent);
}

TEST_F(MainWindowGui, HelpButtonOpensTheManual)
{
    // The shipped HTML manual beside the program (the store's program folder), and no manual of the language.
    const wxString szManual = wxString(g_Data.m_szAppPath) + "/manual/index.html";
    if (!wxFileName::FileExists(szManual))
    {
        ASSERT_TRUE(wxFileName::Mkdir(wxString(g_Data.m_szAppPath) + "/manual", 0700, wxPATH_MKDIR_FULL));
        std::ofstream(szManual.ToStdString()) << "<html></html>";
    }
    COrvaneDlg* pWindow = Open(0);
    ASSERT_TRUE(pWindow);
    EXPECT_TRUE(pWindow->GetHelpButton().IsEnable());
    pWindow->GetHelpButton().Click();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_rgLaunched.empty(); }));
    EXPECT_EQ(szManual, m_rgLaunched[0]);
    EXPECT_TRUE(m_rgNotices.empty());

    m_bLaunchWorks = false;
    pWindow->GetHelpButton().Click();
    ASSERT_TRUE(CTestRenderWindow::PumpUntil([&] { return !m_rgNotices.empty(); }));
    EXPECT_EQ(wxString("Shell Execute returns error."), m_rgNotices[0]);
}
} // namespace
