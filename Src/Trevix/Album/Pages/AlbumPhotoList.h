// CSAlbumPhotoList: the album's photo list, the thumbnail list right of the album page's left part. It is the data
// views' photo list with the album's behaviour on top: each photo gets its camera-data summary from the photo index
// as it is added, a hovered thumbnail shows that summary as a tip, a right click opens the album pop-up menu, the
// usual file keys, a double click opens the preview or (with "Editor"/"DbClickForEdit") the editor, selected items
// drag out of the window as files, image files dropped in move into the shown folder, and a camera picture sits in
// the lower right corner. The commands of the menu are here too, split by job: opening a photo in the editor or an
// extraction page, batch processing, lossless turns (AlbumPhotoListRotate.cpp), copy, cut, paste and delete
// (AlbumPhotoListFiles.cpp), tags (AlbumPhotoListTags.cpp), renaming, batch printing, new folder and refresh.
// Threads: main thread, as the photo list; the render thread draws the items under the list's sprite lock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lib/RenderWindow/DataView/PhotoList.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Trevix/Album/Folder/AlbumFileClipboard.h"
#include "Src/Trevix/Album/Folder/AlbumFileTrash.h"
#include "Src/Trevix/Album/Pages/AlbumCommandRules.h"
#include "Src/Trevix/Album/Pages/AlbumTipText.h"

class CSAlbumPage;
class CSAlbumPreview;

class CSAlbumPhotoList : public CSPhotoList
{
public:
    // GetSelectedPhotoNumber's flags.
    static constexpr int COUNT_PHOTOS = 1;
    static constexpr int COUNT_FOLDERS = 2;
    // The pop-up menu sprite.
    static constexpr unsigned int MENU_ID = 100;
    static constexpr int MENU_Z_ORDER = 201;
    // Messages: the list's own menu command, the folder page's button click (new folder).
    static constexpr uint32_t MSG_MENU = 11;
    static constexpr uint32_t MSG_BUTTON = 1;
    static constexpr uint32_t NEW_FOLDER_BUTTON = 18;

    CSAlbumPhotoList();
    ~CSAlbumPhotoList() override;

    CSAlbumPage* m_pPage = nullptr; // the owning album page; not owned

    // CSPhotoList::AddPhotoItem, then for a photo (kind 1 or more) its summary from the photo index. Null when the
    // item cannot be made.
    CPhotoItem* AddPhotoItem(int nKind, const wchar_t* pszPath);
    // The item AddPhotoItem lists, made but not listed: the caller owns it until AppendItems.
    CPhotoItem* MakePhotoItem(int nKind, const wchar_t* pszPath);
    // Counts the selected photos (COUNT_PHOTOS), folder entries (COUNT_FOLDERS) or both.
    int GetSelectedPhotoNumber(int nFlags) const;
    // The selected photos' paths in list order, and with bFolders the selected folder entries whose names do not
    // begin with "." (so never the parent entry "..").
    std::vector<std::wstring> BuildSelectedFileList(bool bFolders) const;
    // Selects every photo and deselects every folder entry.
    void SelectAll();
    // Shows or hides the summary tip of an item; a freed item, a hidden list or a folder entry only hide it.
    void ShowTip(bool bShow, CPhotoItem* pItem);
    // The tip of an item (its modification time read now when the item has none yet), and its top-left corner in
    // list coordinates (above the EXIF badge).
    ALBUM_TIP BuildTip(CPhotoItem& item) const;
    static wxPoint TipPoint(const CPhotoItem& item, int nLines);
    // The state the command rules read.
    ALBUM_SELECTION GetSelectionState() const;
    // Fills a menu with the photo commands in order, disabled where the rules or the program say so.
    void PreparePopupMenu(CSMenu* pMenu);
    // Fills the preview with the list's photos in list order (folder entries skipped) and makes the item at nIndex
    // the current one.
    void PrepareViewItems(int nIndex, CSAlbumPreview& preview);
    // Asks the album page to reload what it shows.
    void Refresh();
    // Commands.
    void Develop();
    void MaskFile(int nAction);
    void OnMatWizard();
    // The EXIF dialog of the photo at the index; nothing for -1, an index past the list, a folder entry or a photo
    // whose metadata cannot be read.
    void ShowExifDetail(int nIndex);
    // Selected photos go to the rename and convert dialog; with no photo selected, a first selection that is a folder
    // entry (not "..") is renamed to a name asked for with the string dialog (AlbumPhotoListRename.cpp).
    void Rename();
    // The selected photos, camera raw files left out (the user is asked whether to go on without them), into the
    // batch print dialog, which opens also without a photo (AlbumPhotoListPrint.cpp).
    void BatchPrint();
    // The selected photos, in list order, into the batch dialog with the first selection's folder as the output
    // folder and no scheme; nothing without a first selection (AlbumPhotoListBatch.cpp).
    void BatchProcess();
    // Turns the selected JPEG files a quarter to the right or left without loss; a file that cannot be turned is
    // named in a message and the others go on; one message when the selection held anything else.
    void LosslessRotate(bool bRight);
    // Turns every JPEG of the list, selected or not, that is stored wide with the camera's orientation 6 or 8 so that
    // it stands as the camera held it; the file then reads orientation 1. Failures are silent.
    void AutoRotateAll();
    // The selected files and folders (never "..") onto the clipboard; a cut makes the next paste move them while
    // the clipboard still holds exactly that list.
    void Copy();
    void Cut();
    // The clipboard's files and folders into the folder page's folder (also in search mode); a name the folder
    // holds is skipped, never replaced, and counted in one message. Refreshes in every case.
    void Paste();
    // After one question the selected files and folders go to the trash (a second question before deleting what
    // has no trash, one message for the failures); the deleted tiles fade. bAsk is kept for the callers: the
    // question is always asked.
    void Delete(bool bAsk);
    // The tag dialog for the item at the index (photo or not: the dialog refuses what cannot take tags).
    void AddEditTags(int nIndex);
    // The clipboard's files take the tag of the search tree's selected row.
    void PasteTag();

    // The file clipboard the commands use: the system clipboard, or a stand-in while one is set (tests); null
    // restores the system clipboard.
    static void SetFileClipboard(IFileListClipboard* pClipboard);
    static IFileListClipboard* FileClipboard();
    // How deletion trashes one entry: GIO, or a stand-in while one is set (tests); an empty function restores GIO.
    static void SetTrash(TrashFn fnTrash);
    // The tiles faded by the last deletion (window coordinates).
    const std::vector<wxRect>& GetFadedTiles() const { return m_rgFaded; }
    CSMenu& GetPopupMenu() { return m_Menu; }
    const CHalvicImage8& GetCameraPicture() const { return m_imgCamera; }

    // Runs a drag of the files out of the window (copy only) through the window library's drop source; false when
    // none ran. A replacement (tests) is called instead while one is set; an empty function restores the real one.
    using FileDragRunner = std::function<bool(const std::vector<std::wstring>& rgFiles)>;
    static void SetFileDragRunner(FileDragRunner runner);
    bool RunFileDrag(const std::vector<std::wstring>& rgFiles);

    bool OnCreate() override;
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnUpdateMenu(wxUpdateUIEvent& evt) override;
    bool ShowFocus() override { return false; }
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Files dragged over the list are offered where a drop would be taken (OnDropFile).
    bool OnDragOver(wxPoint pt) override;
    bool OnDropFile(wxPoint pt, const wxArrayString& files) override;
    // The background: the list's grey with the camera picture in the lower right corner, which stays there while
    // the cells scroll.
    void EraseRows(int y0, int y1) override;
    wxRect FixedBackgroundRect() const override;

private:
    // The search tree's selected row when it is a tag row (files dropped in search mode take its tag), else -1.
    int SearchTagRow() const;

    // Whether a child sprite (the scroll bar) lies under the point.
    bool ChildUnderPoint(wxPoint pt) const;
    // The first selected item when it is a photo, else null.
    CPhotoItem* FirstSelectedPhoto() const;
    void OnMenuCommand(uint32_t nCommand);
    // Drops both cached thumbnails of the item of that registration id, so the list loads the picture again.
    void DropThumbnails(uint32_t nMemID);
    // Covers every selected tile on the canvas with the window's fade effect.
    void FadeSelectedTiles();

    CSMenu m_Menu;
    CHalvicImage8 m_imgCamera; // "camera.png"
    CAlbumFileClipboard m_FileClipboard;
    std::vector<wxRect> m_rgFaded;
    uint32_t m_nListMemID = 0;
};
