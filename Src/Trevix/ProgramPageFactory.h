// CProgramPageFactory: the program's page factory: the base's tools, editor and matting pages, and the album page
// with its folder page, which it serves as the album's host (opening photos and projects, the folder watcher, the
// program commands) on behalf of the main window. Main thread only.
#pragma once

#include "Src/Trevix/Album/Pages/AlbumHost.h"
#include "Src/Trevix/PageFactory.h"

class CProgramPageFactory : public CPageFactory, public IAlbumHost
{
public:
    // A CSAlbumPage served by this factory.
    CSTabPage* CreateAlbumPage(const wchar_t* pszName) override;
    // The folder page's start: false only when its pictures are missing.
    bool StartAlbum(CSTabPage* pAlbum, CRenderCore& window) override;
    bool HideAlbumPreview(CSTabPage* pAlbum) override;

    // IAlbumHost, through the window the factory serves.
    bool DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction) override;
    void LoadProjectFromChooser() override;
    void ChangeWatchDir(const wxString& szFolder) override;
    void CloseWindow() override;
    IEditPageHost* GetProgramCommands() override;
    using CPageFactory::DevelopFile;
};
