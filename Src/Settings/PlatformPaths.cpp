// The shell's folders from the XDG environment and the window library's standard paths.
#include "Src/Settings/PlatformPaths.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

// Names the user data folder only when there is no application object or its name is empty; a set
// application name wins.
const wchar_t* const TREVIX_APP_NAME = L"Trevix";

namespace
{
// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid and ignored), else
// the home folder with the fallback appended.
wxString XdgFolder(const char* pszVariable, const wxString& szHome, const wxString& szFallback)
{
    const char* pszValue = std::getenv(pszVariable);
    // A variable that is set but empty has a terminator as its first character, so it takes the
    // fallback too.
    if (pszValue && pszValue[0] == '/')
        return wxString(pszValue, *wxConvFileName);
    return szHome + szFallback;
}

wxString WithoutTrailingSlash(wxString sz)
{
    // The length test keeps the root folder: "/data//" becomes "/data", but "/" stays "/" instead
    // of turning into an empty path.
    while (sz.length() > 1 && sz.Last() == wxS('/'))
        sz.RemoveLast();
    return sz;
}
} // namespace

SHELL_PATHS SystemShellPaths()
{
    wxStandardPaths& std = wxStandardPaths::Get();
    std.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    SHELL_PATHS paths;
    paths.szHome = WithoutTrailingSlash(wxGetHomeDir());
    const wxString szAppName = wxTheApp && !wxTheApp->GetAppName().empty() ? wxTheApp->GetAppName()
                                                                           : wxString(TREVIX_APP_NAME);
    paths.szUserData = WithoutTrailingSlash(XdgFolder("XDG_DATA_HOME", paths.szHome, wxS("/.local/share"))) +
                       wxS("/") + szAppName;
    paths.szMachineData = WithoutTrailingSlash(std.GetDataDir());
    paths.szUserConfig = UserConfigFolder();
    paths.szExecutable = std.GetExecutablePath();
    paths.szTempBase = WithoutTrailingSlash(std.GetTempDir());
    return paths;
}

wxString UserConfigFolder()
{
    return WithoutTrailingSlash(XdgFolder("XDG_CONFIG_HOME", WithoutTrailingSlash(wxGetHomeDir()), wxS("/.config")));
}

wxString ProgramFolder()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
}

bool IsFolder(const wxString& szPath)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat st;
    return !szPath.empty() && stat(szPath.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const wxString& szPath)
{
    if (szPath.empty())
        return false;
    if (IsFolder(szPath))
        return true;
    const wxString szClean = WithoutTrailingSlash(szPath);
    const int nSlash = szClean.Find(wxS('/'), true);
    // Parents are made first, by recursion: for "/a/b/c" the last slash is at 4, so "/a/b" is
    // ensured before "c". The recursion ends at an existing folder, at a slash in position 0, or
    // at a relative name without a slash, where Find gives -1.
    if (nSlash > 0 && !CreateDir(szClean.Left(nSlash)))
        return false;
    if (mkdir(szClean.fn_str(), 0700) == 0)
        return true;
    // Another process may have made the folder since the check above, which counts as success; a
    // plain file of that name does not.
    return errno == EEXIST && IsFolder(szClean);
}
