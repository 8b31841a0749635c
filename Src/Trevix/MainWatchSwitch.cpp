// The main window's folder watcher behind the batch's switch.
#include "Src/Trevix/MainWatchSwitch.h"

#include "Src/Trevix/OrvaneDlg.h"

std::wstring CMainWatchSwitch::RemoveWatchDir()
{
    return m_Window.RemoveWatchDir().ToStdWstring();
}

void CMainWatchSwitch::ChangeWatchDir(const std::wstring& szFolder)
{
    if (!szFolder.empty())
        m_Window.ChangeWatchDir(wxString(szFolder));
}

void CMainWatchSwitch::RefreshCurDir()
{
    m_Window.RefreshCurDir();
}
