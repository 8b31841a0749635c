// Opening a photo file or a document built in memory in a new editor page of the main tab frame: the page is titled
// with the file name (cut to the 32-character title field) or "Unknown", marked as a plug-in page in the host
// plug-in start modes 1 to 3, filled (the photo loaded, or a deep copy of the document), added, made current and
// owned by the frame, and its first undo step "hisopen" (the whole document) is recorded. The main window's
// DevelopFile adds what lies around it: the switch to a page already showing the file, the photo index's importance,
// the start action and the crash-recovery file. Main thread.
#pragma once

#include <wx/string.h>

class COVDoc;
class CSEditPage;
class CSMainTabFrame;
class IEditPageHost;

// How the new page's document is filled.
enum EDIT_OPEN_MODE
{
    EDIT_OPEN_PHOTO = 0,     // loaded from the photo file at the path
    EDIT_OPEN_DOCUMENT = 1,  // a deep copy of a ready document (album merges, paste, project files, the edit plug-in)
    EDIT_OPEN_RECOVERED = 2, // a deep copy of a document rebuilt by crash recovery
};

// The page title field's size in characters, terminator included.
constexpr int EDIT_PAGE_TITLE_LEN = 32;

// The open editor page whose document came from the file at the path, or null. Paths are compared after making
// them absolute and normalised, with letter case kept: on this system two names that differ only in case name two
// files.
CSEditPage* FindEditPageOf(const CSMainTabFrame& frame, const wxString& szPath);

// The title of a page for the path: the file's name and extension, cut to the title field ("..." form of sscpy);
// the text of "Unknown" for an empty path.
wxString EditPageTitle(const wxString& szPath);

// Tells the user, through the host's message box, the text of pszHeadKey, then the file's name with the text of
// pszReasonKey, and logs both keys with the whole path.
void TellAboutFile(IEditPageHost& host, const wxString& szPath, const char* pszHeadKey, const char* pszReasonKey);

// Opens a new editor page (see the file comment). pDoc is needed for the document modes and stays the caller's.
// Null when nothing was opened: the photo does not load ("Cannotopenfile" with the file's name and the reason),
// there is no document to copy or the copy fails, or the page cannot be created or added ("unexpect"); all are
// told through the host's message box. A colour JPEG cut short opens with the rows it holds ("openedTruncated").
CSEditPage* OpenEditPage(CSMainTabFrame& frame, IEditPageHost& host, const wxString& szPath, int nOpenMode,
                         const COVDoc* pDoc);
