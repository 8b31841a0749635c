// The main window's folder watcher.
#include "Src/Trevix/FolderWatch.h"

#include "Src/Trevix/Album/Folder/FolderRoots.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fswatcher.h>

namespace
{
wxString WithSlash(const wxString& szPath)
{
    if (!szPath.empty() && szPath.Last() == '/')
        return szPath;
    return szPath + "/";
}

wxString Normalised(const wxString& szPath)
{
    wxFileName name(szPath);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetFullPath();
}
} // namespace

std::vector<wxString> CFolderWatch::MountRoots(const wxString& szUser)
{
    std::vector<wxString> rgRoots;
    for (const std::wstring& szRoot : MountRootFolders(szUser.ToStdWstring()))
        rgRoots.emplace_back(szRoot);
    return rgRoots;
}

CFolderWatch::CFolderWatch(wxEvtHandler* pOwner, std::vector<wxString> rgRoots)
    : m_pWatcher(std::make_unique<wxFileSystemWatcher>()), m_rgRoots(std::move(rgRoots))
{
    for (wxString& szRoot : m_rgRoots)
        szRoot = WithSlash(szRoot);
    m_pWatcher->SetOwner(pOwner);
}

CFolderWatch::~CFolderWatch() = default;

std::vector<wxString> CFolderWatch::GetWatchedPaths() const
{
    wxArrayString rgPaths;
    m_pWatcher->GetWatchedPaths(&rgPaths);
    std::vector<wxString> rg;
    for (const wxString& sz : rgPaths)
        rg.push_back(WithSlash(sz));
    return rg;
}

bool CFolderWatch::IsMountRoot(const wxString& szFolder) const
{
    const wxString sz = WithSlash(szFolder);
    for (const wxString& szRoot : m_rgRoots)
        if (sz == szRoot)
            return true;
    return false;
}

namespace
{
// The changes of a folder's content. Reading a file (the album's thumbnails) or a folder (the album's re-read) and
// touching its attributes are none: counted, every re-read of the watched folder would announce the next one.
constexpr int CONTENT_EVENTS = wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY;
} // namespace

wxString CFolderWatch::RemoveWatchDir()
{
    wxString szOld;
    for (const wxString& sz : GetWatchedPaths())
        if (!IsMountRoot(sz) && szOld.empty())
            szOld = sz;
    m_pWatcher->RemoveAll();
    for (const wxString& szRoot : m_rgRoots)
        if (wxDirExists(szRoot))
            m_pWatcher->Add(wxFileName::DirName(szRoot), CONTENT_EVENTS);
    return szOld;
}

wxString CFolderWatch::ChangeWatchDir(const wxString& szFolder)
{
    const wxString szOld = RemoveWatchDir();
    if (!szFolder.empty() && wxDirExists(szFolder) && !IsMountRoot(szFolder))
        m_pWatcher->Add(wxFileName::DirName(szFolder), CONTENT_EVENTS);
    return szOld;
}

bool CFolderWatch::IsVolumeChange(const wxString& szPath) const
{
    const wxString sz = Normalised(szPath);
    if (IsMountRoot(sz))
        return true;
    // A volume appears or goes as an entry directly inside a root; it may be gone already when the event arrives.
    wxFileName name(sz);
    return IsMountRoot(name.GetPath());
}
