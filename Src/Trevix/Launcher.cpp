// Launching documents with the desktop's default application, or the installed stand-in.
#include "Src/Trevix/Launcher.h"

#include <wx/filefn.h>
#include <wx/utils.h>

namespace
{
LauncherHandler& Handler()
{
    static LauncherHandler s_handler;
    return s_handler;
}

// The desktop's open command on the search path, or empty.
wxString FindOnPath(const wxString& szProgram)
{
    wxString szPath;
    wxString szFound;
    if (wxGetEnv(wxS("PATH"), &szPath) && wxFindFileInPath(&szFound, szPath, szProgram))
        return szFound;
    return wxString();
}

// GLib's open command, where xdg-utils (which the window library uses) is not installed. The document is one
// argument of its own: no shell reads it.
bool LaunchWithGio(const wxString& szDocument)
{
    const wxString szGio = FindOnPath(wxS("gio"));
    if (szGio.empty())
        return false;
    const wxString szOpen = wxS("open");
    const wchar_t* rgArgs[] = {szGio.wc_str(), szOpen.wc_str(), szDocument.wc_str(), nullptr};
    return wxExecute(rgArgs, wxEXEC_ASYNC) > 0;
}
} // namespace

bool LaunchDefaultApplication(const wxString& szDocument)
{
    if (Handler())
        return Handler()(szDocument);
    return wxLaunchDefaultApplication(szDocument) || LaunchWithGio(szDocument);
}

bool CanLaunchDocuments()
{
    return Handler() || !FindOnPath(wxS("xdg-open")).empty() || !FindOnPath(wxS("gio")).empty();
}

void SetLauncherHandler(LauncherHandler handler)
{
    Handler() = std::move(handler);
}
