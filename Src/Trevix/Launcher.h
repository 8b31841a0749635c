// The one way the program hands a file or an address to the desktop (the user manual, web pages): the system's
// default application through the window library, or the desktop's open command. Tests install their own handler,
// so no test starts a viewer. Main thread only.
#pragma once

#include <functional>

#include <wx/string.h>

using LauncherHandler = std::function<bool(const wxString& szDocument)>;

// Opens the document with the desktop's default application; false when that cannot be done.
bool LaunchDefaultApplication(const wxString& szDocument);
// Whether a document can be handed on at all: a handler is installed, or an open command of the desktop
// ("xdg-open", "gio") is on the search path.
bool CanLaunchDocuments();
// Installs the handler every launch goes to; an empty handler restores the desktop's.
void SetLauncherHandler(LauncherHandler handler);
