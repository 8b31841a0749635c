// Opening a photo file in a new editor page of the main tab frame: a page already showing that file (its path
// equal ignoring case) is made current instead; otherwise the page is titled with the file name, loaded, added,
// made current and owned by the frame, and its first undo step "hisopen" is recorded. The start action (film
// dialog or photo-fix wizard), the photo index's importance and the crash-recovery file are not part of it.
// Main thread.
#pragma once

#include <wx/string.h>

class CSMainTabFrame;
class IEditPageHost;

// False when nothing was opened: the file does not load ("Cannotopenfile") or the page cannot be created or added
// ("unexpect"); both are told through the host's message box.
bool OpenPhotoInEditPage(CSMainTabFrame& frame, IEditPageHost& host, const wxString& szPath);
