// CFolderWatch: the main window's file-system watcher (the window library's, on inotify). It watches at most one
// album folder plus the mount roots where the system mounts removable volumes, every kind of change for each, and
// sorts a change into "a volume was mounted or unmounted" (a mount root or an entry directly in one changed) or
// "something in the album folder changed". The mount roots are the program's one list (MountRootFolders: /media/<user>,
// /run/media/<user>, /mnt), those that exist. Main thread; the watcher must be made while an event loop runs.
#pragma once

#include <memory>
#include <vector>

#include <wx/fswatcher.h>
#include <wx/string.h>

class CFolderWatch
{
public:
    // The mount roots for a user name, whether they exist or not, each with a trailing "/".
    static std::vector<wxString> MountRoots(const wxString& szUser);

    // A watcher whose events go to pOwner (wxEVT_FSWATCHER); rgRoots are the mount roots to keep watching.
    CFolderWatch(wxEvtHandler* pOwner, std::vector<wxString> rgRoots);
    ~CFolderWatch();

    // Stops watching the album folder; only the mount roots that exist stay watched. Returns the album folder
    // watched before, or an empty string.
    wxString RemoveWatchDir();
    // Watches another album folder (when it exists) beside the mount roots. Returns the folder watched before.
    wxString ChangeWatchDir(const wxString& szFolder);
    // Every watched path, each with a trailing "/".
    std::vector<wxString> GetWatchedPaths() const;
    // Whether a change at the path concerns the mounted volumes rather than the album folder.
    bool IsVolumeChange(const wxString& szPath) const;

private:
    bool IsMountRoot(const wxString& szFolder) const;

    std::unique_ptr<wxFileSystemWatcher> m_pWatcher;
    std::vector<wxString> m_rgRoots;
};
