// Launching documents with the desktop's default application, or the installed stand-in.
#include "Src/Trevix/Launcher.h"

#include <wx/utils.h>

namespace
{
LauncherHandler& Handler()
{
    static LauncherHandler s_handler;
    return s_handler;
}
} // namespace

bool LaunchDefaultApplication(const wxString& szDocument)
{
    if (Handler())
        return Handler()(szDocument);
    return wxLaunchDefaultApplication(szDocument);
}

void SetLauncherHandler(LauncherHandler handler)
{
    Handler() = std::move(handler);
}
