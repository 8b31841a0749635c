// The album pages on the headless window: a settings store of its own per test (so "no settings" means none), a
// temp home root and a temp volumes root with a small folder tree, a recording host in place of the main window, and
// the album page created, laid out and started as the main window starts it, its search page on an index of the
// test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Trevix/Album/Pages/AlbumHost.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Tests/Common/ScopedEnv.h"
#include "Tests/Support/SpriteHarness.h"
#include "Tests/Trevix/ShellFixture.h"

// The main window's side as the album sees it, recorded.
class CRecordingAlbumHost : public IAlbumHost
{
public:
    struct OPENED
    {
        std::wstring szPath;
        int nOpenMode = 0;
        int nLayers = 0; // of the document handed over; 0 for a photo
        int nStartAction = 0;
    };

    bool DevelopFile(const wxString& szPath, int nOpenMode, const COVDoc* pDoc, int nStartAction) override;
    void LoadProjectFromChooser() override { ++nProjectChoosers; }
    void ChangeWatchDir(const wxString& szFolder) override { rgWatched.push_back(szFolder.ToStdWstring()); }
    void CloseWindow() override { ++nCloses; }
    IEditPageHost* GetProgramCommands() override { return nullptr; }

    std::vector<OPENED> rgOpened;
    std::vector<std::wstring> rgWatched;
    int nProjectChoosers = 0;
    int nCloses = 0;
};

class CAlbumPageFixture : public ::testing::Test
{
protected:
    static constexpr int PAGE_WIDTH = 1000;
    static constexpr int PAGE_HEIGHT = 700;
    static constexpr int PAGE_X = 2;
    static constexpr int PAGE_Y = 40;

    CAlbumPageFixture();
    ~CAlbumPageFixture() override;

    // Writes a file (its parent folders made) under the temp folder; the path, relative to it, uses "/".
    std::string Put(const std::string& szRelative, const std::string& szContent = "x");
    void MakeFolder(const std::string& szRelative);
    // The wide path of a folder under the temp folder, ending in "/".
    std::wstring FolderPath(const std::string& szRelative) const;
    // Creates and starts the album page (Init of its folder page); false when either fails.
    bool StartPage(int nWidth = PAGE_WIDTH, int nHeight = PAGE_HEIGHT);
    // Delivers posted messages and lets a frame pass.
    void Settle();
    // The list's item of that display name; null when none.
    CPhotoItem* Item(const std::wstring& szName) const;
    int IndexOf(const std::wstring& szName) const;
    // The centre of an item in the list's client coordinates.
    wxPoint Centre(const std::wstring& szName) const;
    // The display names in list order.
    std::vector<std::wstring> Names() const;
    // Puts the album in search mode: the search page made the left frame's current page.
    void EnterSearchMode();
    // Selects exactly the named items.
    void SelectOnly(const std::vector<std::wstring>& rgNames);

    CSAlbumPage& Page() { return *m_pPage; }
    CSAlbumPhotoList& List() { return m_pPage->GetPhotoList(); }
    CSFolderPage& Folders() { return *m_pPage->GetFolderPage(); }
    CSSearchPage& Search() { return *m_pPage->GetSearchPage(); }

    CShellFolders m_shell;
    CSpriteHarness m_h{1200, 800};
    CTempDir m_dir;
    // The preset folder (place names, among others) in the temp folder, never the user's own.
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.File("config")};
    std::string m_szHome;    // the temp home root
    std::string m_szVolumes; // the temp volumes root
    CRecordingAlbumHost m_host;
    // The photo index the search page builds from and searches (the program's stays untouched).
    CPhotoCache m_index;
    std::unique_ptr<CSAlbumPage> m_pPage;
};
