// Start and exit of the program.
#include "Src/Trevix/OrvaneApp.h"

#include <csignal>
#include <cstdlib>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "Lib/ImageCore/PrintManage/Wx/WxPrintBackend.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/ProgramPageFactory.h"

const wchar_t* const INIT_DATA_FAILED_TEXT = L"Init application data failed";
const char* const LOG_FILE_SWITCH = "TREVIX_LOG";

bool InitApplicationData(CGlobalData& data, const SHELL_PATHS& paths, bool bSweepTemp)
{
    if (data.Init(paths, bSweepTemp))
        return true;
    ShowNativeNotice(INIT_DATA_FAILED_TEXT);
    return false;
}

wxString InstanceLockFolder()
{
    // The desktop's per-session folder; else the user's cache folder, made private when it is missing.
    wxString szFolder;
    if (wxGetEnv(wxS("XDG_RUNTIME_DIR"), &szFolder) && !szFolder.empty() && wxDirExists(szFolder))
        return szFolder;
    if (!wxGetEnv(wxS("XDG_CACHE_HOME"), &szFolder) || szFolder.empty())
        szFolder = wxGetHomeDir() + wxS("/.cache");
    constexpr int PRIVATE_FOLDER = 0700;
    if (!wxDirExists(szFolder) && !wxFileName::Mkdir(szFolder, PRIVATE_FOLDER, wxPATH_MKDIR_FULL))
        return wxString(); // the window library's own choice
    return szFolder;
}

bool SwitchLogOn(const wxString& szPath)
{
    if (szPath.empty() || !szPath.StartsWith(wxS("/")) || g_App.m_StringTab.HaveString(L"logpath"))
        return false;
    g_App.m_StringTab.AddString(L"logpath", szPath.ToStdWstring().c_str());
    g_App.m_StringTab.Sort();
    g_App.m_bLog = true;
    return true;
}

void COrvaneApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.SetDesc(g_cmdLineDesc);
}

bool COrvaneApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    return ReadStartArgs(parser, wxString(), m_args);
}

bool COrvaneApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    // A write past the file-size limit fails as on a full disk, which every save reports, instead of ending the
    // program and the user's unsaved work with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The user data folder is named after the application, so the name comes first.
    SetAppName(TREVIX_APP_NAME);
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>(TREVIX_APP_NAME, InstanceLockFolder());
    const bool bAnotherRunning = m_pInstanceChecker->IsAnotherRunning();
    if (!InitApplicationData(g_Data, SystemShellPaths(), !bAnotherRunning))
        return false;
    // Printing goes through the window library; its dialogs belong to the main window.
    SetPrintBackend(std::make_shared<CWxPrintBackend>([] { return static_cast<wxWindow*>(g_pMainWindow); }));
    return StartMainWindow();
}

// The main window: constructed, created (resources, window-level sprites, loaders), started and shown. A window
// whose start failed (no temp space, its children not made) has already asked to close and is not shown.
bool COrvaneApp::StartMainWindow()
{
    auto* pWindow = new COrvaneDlg(static_cast<int>(m_args.nStartMode), m_args.szInputPath, m_args.szOpenPath, nullptr,
                                   std::make_unique<CProgramPageFactory>());
    // A second instance shares the temp folder: the first one's crash-recovery file stays the first one's.
    if (m_pInstanceChecker && m_pInstanceChecker->IsAnotherRunning())
        pWindow->LeaveStatusFileToOtherInstance();
    if (!pWindow->Create())
    {
        pWindow->Destroy();
        return false;
    }
    // The string table the log path joins is loaded while the window is created.
    if (const char* pszLog = std::getenv(LOG_FILE_SWITCH))
        SwitchLogOn(wxString::FromUTF8(pszLog));
    pWindow->OnInitDialog();
    if (!pWindow->IsBeingDeleted())
        pWindow->Show(true);
    return true;
}

int COrvaneApp::OnExit()
{
    // The printer context is the window library's: released while the library still runs.
    SetPrintBackend(nullptr);
    g_Data.SaveConfig();
    g_Data.Free();
    return 0;
}
