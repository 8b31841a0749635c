// CPageFactory: what the main window makes and starts through the parts of the program that come with their own
// pages: the album page with its folder page and photo-scan thread, the tool set, and the opening of photos, projects,
// host plug-in hand-overs and crash recovery. This base is the program as far as it is built: it creates and frees the
// tool registry (g_Tools), opens photo and project files in new editor pages of the window it serves and runs its
// crash recovery, and has none of the rest, so the window starts without an album page and has only the in/out
// matting page. Later parts derive from it; tests give stand-ins. Main thread only.
#pragma once

#include <wx/string.h>

class CMaskPage;
class COrvaneDlg;
class CSTabPage;
class CRenderCore;

class CPageFactory
{
public:
    virtual ~CPageFactory() = default;

    // The window whose tab frame the opened pages join; the window sets itself when it takes the factory.
    void SetWindow(COrvaneDlg* pWindow) { m_pWindow = pWindow; }

    // A new album page (heap, owned by the caller) named pszName, not yet created; null when this build has none.
    virtual CSTabPage* CreateAlbumPage(const wchar_t* pszName);
    // The album's start on the first tick: its folder page initialised, the photo-scan thread created at the lowest
    // priority and running with the album's search page as receiver (it registers with the window, which stops it
    // when it closes). False fails the start.
    virtual bool StartAlbum(CSTabPage* pAlbum, CRenderCore& window);
    // A close request while the album's pop-up preview shows only hides the preview: true when it did so (the base
    // has no preview).
    virtual bool HideAlbumPreview(CSTabPage* pAlbum);
    // Whether the photo-scan thread finished its scan (the photo index is then saved at exit).
    virtual bool IsScanFinished() const;

    // The global tool set (the base: g_Tools): created on the first tick, freed when the window closes. False fails
    // the start.
    virtual bool CreateTools();
    virtual void FreeTools();

    // A photo into a new editor page, a project file into its editor page (the base: the window's DevelopFile and
    // LoadProject). False when nothing was opened.
    virtual bool DevelopFile(const wxString& szPath);
    virtual bool LoadProject(const wxString& szPath);
    // A new matting page of the kind (heap, not yet created) titled pszTitle, or null when this build has no such
    // page; CanCreateMaskPage tells without making one. Kinds: 0 colour key, 1 in/out, 2 in/out starting with the
    // outside stroke.
    virtual CMaskPage* CreateMaskPage(int nKind, const wchar_t* pszTitle);
    virtual bool CanCreateMaskPage(int nKind) const;
    // The host plug-in hand-over of the start modes 1 (edit) and 2 or 3 (colour key, in/out extraction); the base:
    // the window's OnEditPlugin and OnMaskPlugin.
    virtual void OnEditPlugin(const wxString& szInputPath);
    virtual void OnMaskPlugin(const wxString& szInputPath, int nStartMode);
    // Crash recovery at start (the base: the window's CheckCrushFlags, which acts in start mode 0 only).
    virtual void CheckCrashFlags();

protected:
    COrvaneDlg* m_pWindow = nullptr; // not owned
};
