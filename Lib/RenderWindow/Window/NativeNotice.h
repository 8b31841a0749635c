// The one way the shell tells the user something before the sprite interface exists (settings that cannot be
// read or written at start and exit): a native message box with an OK button. Tests install their own handler,
// so no test ever waits on a modal box. Main thread only.
#pragma once

#include <functional>

#include <wx/string.h>

using NativeNoticeHandler = std::function<void(const wxString& szText, const wxString& szCaption)>;

// Shows the text with the caption through the installed handler, or a native message box when none is installed.
void ShowNativeNotice(const wxString& szText, const wxString& szCaption = wxS("Message"));
// Shows the start-up failure notice ("errinit") naming, on its second line, the resource file that is missing or
// unreadable; without a file the notice is "errinit" alone.
void ShowMissingFileNotice(const wxString& szFile);
// Installs the handler every notice goes to; an empty handler restores the native message box.
void SetNativeNoticeHandler(NativeNoticeHandler handler);
