// IAlbumHost: what the album's pages ask of the main window: opening a photo or a document in an editor page (with
// an extraction to start), loading a project file the user picks, watching the shown folder, closing the window,
// and the application commands of the program menu (the editor's host answers those). The program's page factory
// gives the main window's; tests give a recording host. Main thread only.
#pragma once

#include <wx/string.h>

class COVDoc;
class IEditPageHost;

class IAlbumHost
{
public:
    virtual ~IAlbumHost() = default;
    // A photo (pDoc null) or a ready document named szPath into a new editor page; nStartAction is the main window's
    // start action (0 none, 1 colour key, 2 in/out, 3 in/out starting with the outside stroke). False when nothing
    // opened.
    virtual bool DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction) = 0;
    // Asks for a project file ("*.ovoc") and loads the chosen one; nothing when the user cancels.
    virtual void LoadProjectFromChooser() = 0;
    // The folder watcher watches this folder instead of the previous one.
    virtual void ChangeWatchDir(const wxString& szFolder) = 0;
    // Asks the window to close (not forced: open pages may still refuse).
    virtual void CloseWindow() = 0;
    // The program menu's commands (About, help, settings, skin, language); null when the host has none.
    virtual IEditPageHost* GetProgramCommands() = 0;
};
