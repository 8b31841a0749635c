// CMainWatchSwitch: the main window's folder watcher seen through the switch the batch uses to turn it off while it
// writes many files into watched folders, and to give it back afterwards. The main window installs one while it is
// open (SetFolderWatchSwitch) and removes it when it releases its watcher. Main thread.
#pragma once

#include <string>

#include "Src/Batch/FolderWatchSwitch.h"

class COrvaneDlg;

class CMainWatchSwitch : public IFolderWatchSwitch
{
public:
    explicit CMainWatchSwitch(COrvaneDlg& window) : m_Window(window) {}

    std::wstring RemoveWatchDir() override;
    void ChangeWatchDir(const std::wstring& szFolder) override;
    void RefreshCurDir() override;

private:
    COrvaneDlg& m_Window;
};
