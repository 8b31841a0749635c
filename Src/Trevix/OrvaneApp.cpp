// Start and exit of the program.
#include "Src/Trevix/OrvaneApp.h"

#include "Src/Trevix/Settings/NativeNotice.h"

#include <cstdio>

const wchar_t* const INIT_DATA_FAILED_TEXT = L"Init application data failed";

bool InitApplicationData(CGlobalData& data, const SHELL_PATHS& paths, bool bSweepTemp)
{
    if (data.Init(paths, bSweepTemp))
        return true;
    ShowNativeNotice(INIT_DATA_FAILED_TEXT);
    return false;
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
    // The user data folder is named after the application, so the name comes first.
    SetAppName(TREVIX_APP_NAME);
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>(TREVIX_APP_NAME, wxEmptyString);
    const bool bAnotherRunning = m_pInstanceChecker->IsAnotherRunning();
    if (!InitApplicationData(g_Data, SystemShellPaths(), !bAnotherRunning))
        return false;
    return StartMainWindow();
}

// The main window is not part of this build yet. Until it is, the run ends as soon as the event loop runs, so
// start and exit go through the same steps they will take with the window: the store filled, the record file
// saved and the temp files deleted.
bool COrvaneApp::StartMainWindow()
{
    std::printf("Trevix: settings in %s (start mode %lld). The main window is not part of this build yet.\n",
                (const char*)wxString(g_Data.m_szUserData).utf8_str(), m_args.nStartMode);
    std::fflush(stdout);
    CallAfter([this] { ExitMainLoop(); });
    return true;
}

int COrvaneApp::OnExit()
{
    g_Data.SaveConfig();
    g_Data.Free();
    return 0;
}
