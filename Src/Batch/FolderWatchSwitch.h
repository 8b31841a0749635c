// IFolderWatchSwitch: how work that writes many files into watched folders (the batch) switches the main window's
// folder watcher off and gives it back, so its own writes do not make the album re-read its folder file by file.
// The main window installs itself with SetFolderWatchSwitch; without one nothing is watched and the calls do nothing.
// Main thread.
#pragma once

#include <string>

class IFolderWatchSwitch
{
public:
    virtual ~IFolderWatchSwitch() = default;

    // Stops watching the album folder and returns it (empty: none was watched).
    virtual std::wstring RemoveWatchDir() = 0;
    // Watches the folder again (an empty one: nothing).
    virtual void ChangeWatchDir(const std::wstring& szFolder) = 0;
    // Lets the album re-read its current folder once.
    virtual void RefreshCurDir() = 0;
};

// The installed switch (null: none); SetFolderWatchSwitch returns the one installed before.
IFolderWatchSwitch* GetFolderWatchSwitch();
IFolderWatchSwitch* SetFolderWatchSwitch(IFolderWatchSwitch* pSwitch);
