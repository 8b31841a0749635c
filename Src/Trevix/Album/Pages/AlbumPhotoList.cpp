// The album's photo list: summaries from the photo index, the tip, the pop-up menu and its commands, the keys, the
// double click, dragging files out and dropping photos in.
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"

#include <algorithm>

#include <wx/dnd.h>

#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Dialogs/Extraction/MatWizardDlg.h"
#include "Src/Dialogs/Save/ExifDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"
#include "Src/Trevix/Album/Folder/AlbumFileMove.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Pages/AlbumHost.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Album/Pages/FolderPage.h"
#include "Src/Trevix/Launcher.h"

using namespace AlbumCmd;

namespace
{
// Only passed to m_Menu.Create in OnCreate; where the menu opens is decided later by the point
// that OnRButtonDown gives to PopupMenu.
const wxRect MENU_CREATE_RECT(0, 0, 100, 100);

// One row of the pop-up menu: the command, its label key and its icon (null: none); command 0 is a separator.
struct POPUP_ROW
{
    uint32_t nCommand;
    const char* pszKey;
    const wchar_t* pszIcon;
};

// Top to bottom this is the order on screen. PreparePopupMenu leaves out some rows by mode, and
// each command here has a case in OnMenuCommand, so a new row needs a case there as well.
const POPUP_ROW POPUP_ROWS[] = {
    {VIEW, "AlbumView", nullptr},        {EXTRACT, "albumTrevix", nullptr},      {EDIT, "AlbumEdit", nullptr},
    {BATCH_PRINT, "menuBatchPrint", nullptr}, {0, nullptr, nullptr},              {BATCH, "Batch", nullptr},
    {ROTATE_LEFT, "LLRL", nullptr},      {ROTATE_RIGHT, "LLRR", nullptr},        {ROTATE_EXIF, "Rotate as Exif", nullptr},
    {0, nullptr, nullptr},               {RENAME, "AlbumRename", nullptr},       {DELETE_FILES, "AlbumDelete", nullptr},
    {COPY, "FileCopy", L"menucopy.png"}, {CUT, "FileCut", L"menucut.png"},        {PASTE, "FilePaste", L"menupaste.png"},
    {PASTE_TAG, "FilePasteTag", L"menupaste.png"}, {0, nullptr, nullptr},         {MULTI_NR, "menuMultiNr", nullptr},
    {MULTI_HDR, "menuMultiHDR", nullptr}, {MULTI_3D, "menuMulti3D", nullptr},     {0, nullptr, nullptr},
    {ADD_TAG, "AddTag", nullptr},        {PROPERTY, "Property", nullptr},        {NEW_FOLDER, "menuNewFolder", nullptr},
    {REFRESH, "Refresh", nullptr},
};

} // namespace

CSAlbumPhotoList::CSAlbumPhotoList() : m_FileClipboard(FileClipboard())
{
    // The id lets other code ask g_MemID whether this list is still alive, as ShowTip does for the
    // items; the destructor invalidates it.
    m_nListMemID = g_MemID.RegisterMemory(this);
}

CSAlbumPhotoList::~CSAlbumPhotoList()
{
    m_Menu.Free(true);
    g_MemID.InvalidMemory(m_nListMemID);
}

// ==================================================================== items

CPhotoItem* CSAlbumPhotoList::MakePhotoItem(int nKind, const wchar_t* pszPath)
{
    // The base class makes the item; a null item or a kind below 1 goes back as it is, without a
    // lookup in the index.
    CPhotoItem* pItem = CSPhotoList::MakePhotoItem(nKind, pszPath);
    if (!pItem || nKind < 1)
        return pItem;
    // The item is not listed yet: no lock guards its summary. Its modification time is read by the sort when the
    // order needs it, else by the thumbnail loader once its cell is drawn.
    PHOTO_DATA head;
    // A photo missing from the index keeps the summary the base class gave it; the thumbnail
    // loader may fill it in later, which is why BuildTip reads it under a lock.
    if (g_PhotoDB.GetPhotoData(pszPath, head))
        SummaryFromIndex(head, pItem->Exif());
    return pItem;
}

// Makes and lists an item in one step, while MakePhotoItem alone leaves it unlisted. A null result
// is returned without touching the list.
CPhotoItem* CSAlbumPhotoList::AddPhotoItem(int nKind, const wchar_t* pszPath)
{
    CPhotoItem* pItem = MakePhotoItem(nKind, pszPath);
    if (pItem)
        AppendItems({pItem});
    return pItem;
}

int CSAlbumPhotoList::GetSelectedPhotoNumber(int nFlags) const
{
    int n = 0;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (!pItem->m_bSelected)
            continue;
        // The item's type picks which flag bit is tested. With three photos and one folder
        // selected, COUNT_PHOTOS gives 3, COUNT_FOLDERS gives 1 and both bits together give 4.
        if (pItem->IsFolder() ? (nFlags & COUNT_FOLDERS) : (nFlags & COUNT_PHOTOS))
            ++n;
    }
    return n;
}

// Paths come in list order. Folders are added only on request, and those whose name starts with a
// dot are left out even then, which keeps an entry such as ".." out of a file drag.
std::vector<std::wstring> CSAlbumPhotoList::BuildSelectedFileList(bool bFolders) const
{
    std::vector<std::wstring> rgFiles;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (!pItem->m_bSelected)
            continue;
        if (!pItem->IsFolder())
            rgFiles.push_back(pItem->m_szPath);
        else if (bFolders && pItem->m_szName[0] != L'.')
            rgFiles.push_back(pItem->m_szPath);
    }
    return rgFiles;
}

void CSAlbumPhotoList::SelectAll()
{
    {
        // The inner block ends the hold before the redraw flag is set and the selection message is
        // posted.
        CHold hold(*this);
        for (int i = 0; i < GetItemCount(); ++i)
        {
            CPhotoItem* pItem = GetPhotoItem(i);
            // Folders are deselected, not just skipped, so a folder selected earlier does not stay
            // in the selection.
            pItem->Select(!pItem->IsFolder());
        }
    }
    m_bRedraw = true;
    PostItemMessage(MSG_LIST_SELECTION, GetFirstSel());
}

// Looks at the first selected item only: if that is a folder the result is null, even when photos
// further down are selected. With no selection the null test on the item covers it.
CPhotoItem* CSAlbumPhotoList::FirstSelectedPhoto() const
{
    CPhotoItem* pItem = GetPhotoItem(GetFirstSel());
    return pItem && !pItem->IsFolder() ? pItem : nullptr;
}

// ==================================================================== tip

ALBUM_TIP CSAlbumPhotoList::BuildTip(CPhotoItem& item) const
{
    ALBUM_TIP_WORDS words;
    words.szFlash = Str("exifFlash");
    words.szShotTime = Str("ShotTime");
    words.szLastModify = Str("LastModify");
    EXIF_INFO info;
    {
        // A thumbnail loader may be writing the summary of a photo the index did not know.
        CHelpLoaderLock lock;
        // The summary is copied so that the lock is held for the copy alone; reading the file time
        // and building the text happen outside it.
        info.Copy(&item.GetExif());
    }
    // A tip names the file's modification time, which a listing sorted by name leaves unread until the loader
    // reaches the cell.
    if (info.m_FileTime.wYear == 0)
        info.m_FileTime = ItemFileTime(item);
    return BuildAlbumTip(item.m_szName, info, words);
}

// The tip stands above the EXIF badge, so its top moves up with each line: for a badge at y 200
// and three lines, y is 200 less three line heights and the gap. The point is in list coordinates;
// ShowTip converts it for the top window.
wxPoint CSAlbumPhotoList::TipPoint(const CPhotoItem& item, int nLines)
{
    return wxPoint(item.m_rcBadge.x, item.m_rcBadge.y - ALBUM_TIP_LINE_HEIGHT * nLines - ALBUM_TIP_GAP);
}

void CSAlbumPhotoList::ShowTip(bool bShow, CPhotoItem* pItem)
{
    if (!m_pTopWnd)
        return;
    // A posted item is looked at only while the list still holds it and it is alive.
    const bool bListed = pItem && std::find(m_rgpItems.begin(), m_rgpItems.end(), pItem) != m_rgpItems.end();
    // The order of the tests matters. The search compares pointers without following them, so a
    // pointer to an item deleted since the message was posted is harmless; m_nMemID is read only
    // once the item is known to be listed.
    if (!bListed || !g_MemID.IsMemValid(pItem->m_nMemID) || !IsVisible(true))
    {
        m_pTopWnd->HideTip();
        return;
    }
    // Tested before bShow, so a message about a folder neither shows a tip nor hides one.
    if (pItem->IsFolder())
        return;
    if (!bShow)
    {
        m_pTopWnd->HideTip();
        return;
    }
    const ALBUM_TIP tip = BuildTip(*pItem);
    const wxPoint pt = ClientToTop(TipPoint(*pItem, tip.nLines));
    m_pTopWnd->ShowTipAt(pt.x, pt.y, tip.szText.c_str(), false, false, false);
    // The log gets the tip as a single line; each CR and each LF becomes a space, so a CR LF pair
    // leaves two.
    std::wstring szLine = tip.szText;
    for (wchar_t& ch : szLine)
        if (ch == L'\r' || ch == L'\n')
            ch = L' ';
    g_App.WriteLog((L"Album tip: " + szLine).c_str());
}

// ==================================================================== menu

ALBUM_SELECTION CSAlbumPhotoList::GetSelectionState() const
{
    // One snapshot serves both PreparePopupMenu and OnUpdateMenu, so that the pop-up menu and the
    // other command displays follow the same facts. A list without a page counts as being in
    // folder mode, and bTagNode can be true only in search mode.
    ALBUM_SELECTION sel;
    sel.nPhotos = GetSelectedPhotoNumber(COUNT_PHOTOS);
    sel.nFolders = GetSelectedPhotoNumber(COUNT_FOLDERS);
    sel.bFirstSel = GetFirstSel() >= 0;
    sel.bFolderMode = !m_pPage || m_pPage->GetFolderMode() == 0;
    sel.bClipboardFiles = FileClipboard()->HasFiles();
    sel.bTagNode = !sel.bFolderMode && SearchTagRow() >= 0;
    return sel;
}

// Rows are appended to whatever the menu holds, so the caller empties it first, as OnRButtonDown
// does with Free(false).
void CSAlbumPhotoList::PreparePopupMenu(CSMenu* pMenu)
{
    if (!pMenu)
        return;
    const ALBUM_SELECTION sel = GetSelectionState();
    for (const POPUP_ROW& row : POPUP_ROWS)
    {
        if (row.nCommand == 0)
        {
            pMenu->AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
            continue;
        }
        // The folder clipboard and the new folder belong to folder mode, the tag paste to search mode.
        if ((row.nCommand == PASTE || row.nCommand == NEW_FOLDER) && !sel.bFolderMode)
            continue;
        if (row.nCommand == PASTE_TAG && sel.bFolderMode)
            continue;
        // This is only the text at the end of the row; the key itself is registered in OnCreate
        // and handled in OnKeyDown.
        const wchar_t* pszEnd = row.nCommand == REFRESH ? L"F5" : nullptr;
        pMenu->AddMenuItem(nullptr, row.nCommand, Str(row.pszKey), row.pszIcon, pszEnd, nullptr, MENU_ITEM_NORMAL);
        bool bKnown = false;
        const bool bRule = AlbumListRule(row.nCommand, sel, &bKnown);
        // A command that AlbumListRule does not know stays enabled; only a known one whose rule
        // fails is disabled.
        if (bKnown && !bRule)
            pMenu->EnableItem(row.nCommand, false);
    }
}

bool CSAlbumPhotoList::OnUpdateMenu(wxUpdateUIEvent& evt)
{
    const uint32_t nCommand = static_cast<uint32_t>(evt.GetId());
    bool bKnown = false;
    const bool bRule = AlbumListRule(nCommand, GetSelectionState(), &bKnown);
    if (bKnown)
    {
        // Returning true ends the matter here; commands without a rule of this list go on to the
        // base class.
        evt.Enable(bRule);
        return true;
    }
    return CSPhotoList::OnUpdateMenu(evt);
}

void CSAlbumPhotoList::Refresh()
{
    if (m_pPage)
        m_pPage->Refresh();
}

// ==================================================================== commands

void CSAlbumPhotoList::OnMenuCommand(uint32_t nCommand)
{
    // Counted once for the whole switch. Commands arrive here from the menu through MSG_MENU and
    // straight from OnKeyDown.
    const int nPhotos = GetSelectedPhotoNumber(COUNT_PHOTOS);
    switch (nCommand)
    {
    case VIEW:
        // The first selection, when a photo, opens in the preview through the album page.
        if (const int nFirst = GetFirstSel(); nFirst >= 0 && !GetPhotoItem(nFirst)->IsFolder() && m_pPage)
            m_pPage->PostMessage(MSG_LIST_ACTIVATE, static_cast<unsigned long long>(nFirst),
                                 ItemMessageParam(GetPhotoItem(nFirst)), this);
        break;
    case EDIT:
        // Several photos go to batch processing, which comes with its own dialog.
        if (nPhotos <= 1)
            Develop();
        else
            OnMenuCommand(BATCH);
        break;
    // Goes directly to the action that OnMatWizard starts for its colour key method, without the
    // wizard. The pop-up menu has no row for it.
    case COLOR_KEY:
        if (nPhotos == 1)
            MaskFile(1);
        break;
    case EXTRACT:
        if (nPhotos == 1)
            OnMatWizard();
        break;
    case PROPERTY:
        ShowExifDetail(GetFirstSel());
        break;
    case NEW_FOLDER:
        // Posts the same message as a press of the folder page's own button, so the page handles
        // both in one place.
        if (m_pPage && m_pPage->GetFolderPage())
            m_pPage->GetFolderPage()->PostMessage(MSG_BUTTON, NEW_FOLDER_BUTTON, 0, this);
        break;
    case REFRESH:
        Refresh();
        break;
    case RENAME:
        Rename();
        break;
    case BATCH_PRINT:
        BatchPrint();
        break;
    case BATCH:
        BatchProcess();
        break;
    case ROTATE_LEFT:
    case ROTATE_RIGHT:
        LosslessRotate(nCommand == ROTATE_RIGHT);
        break;
    case ROTATE_EXIF:
        AutoRotateAll();
        break;
    case DELETE_FILES:
        Delete(true);
        break;
    case COPY:
        Copy();
        break;
    case CUT:
        Cut();
        break;
    case PASTE:
        Paste();
        break;
    case ADD_TAG:
        AddEditTags(GetFirstSel());
        break;
    case PASTE_TAG:
        PasteTag();
        break;
    case MULTI_NR:
    case MULTI_HDR:
    case MULTI_3D:
        // The multi-shot merges belong to the album page.
        if (m_pPage)
            m_pPage->PostMessage(MSG_MENU, nCommand, 0, this);
        break;
    default:
        break;
    }
}

// Fills the preview with the photos in list order. Folders are left out, so positions differ from
// list indexes and the current photo is set by path: for a folder, a.jpg and b.jpg with nIndex 2,
// the preview gets a.jpg and b.jpg, with b.jpg current. If nIndex is a folder or outside the list,
// no current photo is set.
void CSAlbumPhotoList::PrepareViewItems(int nIndex, CSAlbumPreview& preview)
{
    preview.ResetItems();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const CPhotoItem* pItem = GetPhotoItem(i);
        if (!pItem || pItem->IsFolder())
            continue;
        preview.AddItem(pItem->m_szPath);
        if (i == nIndex)
            preview.SetCurItem(pItem->m_szPath);
    }
}

void CSAlbumPhotoList::Develop()
{
    MaskFile(0);
}

// Hands the first selected photo to the main window. The action is 0 for plain developing, 1 for
// the colour key, 2 for in/out and 3 for strokes, as Develop and OnMatWizard pass them. Without a
// photo, page or host nothing happens.
void CSAlbumPhotoList::MaskFile(int nAction)
{
    CPhotoItem* pItem = FirstSelectedPhoto();
    if (!pItem || !m_pPage || !m_pPage->GetHost())
        return;
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    // A copy of the path, so that the call does not depend on the item staying in the list.
    const wxString szPath(pItem->m_szPath);
    m_pPage->GetHost()->DevelopFile(szPath, 0, nullptr, nAction);
}

void CSAlbumPhotoList::OnMatWizard()
{
    CMatWizardDlg dlg;
    if (!dlg.Create(L"IDD_DLG_MATWIZARD", wxRect()))
        return;
    // Anything but OK leaves the photo alone. After OK, MaskFile looks up the selection itself, so
    // the dialog carries only the method.
    if (dlg.DoModal() != static_cast<int>(CDialogSprite::ID_OK))
        return;
    switch (dlg.m_nMethod)
    {
    case CMatWizardDlg::METHOD_STROKE:
        MaskFile(3);
        break;
    case CMatWizardDlg::METHOD_INOUT:
        MaskFile(2);
        break;
    case CMatWizardDlg::METHOD_COLOR_KEY:
        MaskFile(1);
        break;
    default:
        break;
    }
}

// Takes an index and not the selection, because a click on the badge may concern a photo that is
// not selected.
void CSAlbumPhotoList::ShowExifDetail(int nIndex)
{
    const CPhotoItem* pItem = nIndex >= 0 ? GetPhotoItem(nIndex) : nullptr;
    if (!pItem || pItem->IsFolder())
        return;
    // The path is copied so that the modal dialog does not rely on the item while it is open.
    const std::wstring szPath = pItem->m_szPath;
    CMetaData meta;
    // The details are read anew from the file, not from the item's summary; if that fails, no
    // dialog opens.
    if (!meta.FromFile(szPath.c_str()))
        return;
    if (m_pTopWnd)
        m_pTopWnd->HideTip();
    CExifDlg dlg(&LaunchDefaultApplication);
    dlg.SetExif(&meta.m_Info, szPath.c_str());
    if (dlg.Create(CExifDlg::LAYOUT, wxRect()))
        dlg.DoModal();
}

// The messages handled here are not used up: each one, and a null one too, still goes on to the
// base class at the end.
bool CSAlbumPhotoList::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        if (pMes->nMessage == MSG_PHOTO_SCREEN_SHOWN)
        {
            // The time the screen's pictures were all drawn, which the album benchmark reads.
            g_App.WriteLog(wxString::Format(wxS("Album screen: %lld cells from %llu"),
                                            static_cast<long long>(pMes->lParam),
                                            static_cast<unsigned long long>(pMes->wParam))
                               .wc_str());
        }
        else if (pMes->nMessage == MSG_LIST_HOVER_TOP)
        {
            const int nMode = GetShowMode();
            // Tips belong to these two modes; in other modes the hover message is left to the base
            // class.
            if (nMode == SHOW_ICONS || nMode == SHOW_LARGE)
            {
                // The pointer comes from a posted message and may be stale, so it must not be
                // followed here; ShowTip checks it first.
                auto* pItem = reinterpret_cast<CPhotoItem*>(pMes->lParam);
                if (m_pPage && m_pPage->IsPreviewVisible())
                    m_pTopWnd->HideTip();
                else
                    ShowTip(pMes->wParam != 0, pItem);
            }
        }
        else if (pMes->nMessage == MSG_MENU)
        {
            const auto nCommand = static_cast<uint32_t>(pMes->wParam);
            g_App.WriteLog(wxString::Format(wxS("Album command: %u"), nCommand).wc_str());
            OnMenuCommand(nCommand);
        }
    }
    return CSPhotoList::ProcessMessage(pMes);
}

// ==================================================================== input

bool CSAlbumPhotoList::ChildUnderPoint(wxPoint pt) const
{
    // Keeps presses and drops on a visible child, such as the scroll bar, from being taken for
    // ones on the items behind it.
    for (const CSprite* pChild : m_rgpChilds)
        if (pChild->m_bVisible && pChild->m_rectInParent.Contains(pt))
            return true;
    return false;
}

void CSAlbumPhotoList::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    // A drag starts only from a press that the list itself has recorded and only over a selected
    // item; other moves go to the base class alone.
    if (evt.LeftIsDown() && m_nPressState == PRESS_DOWN && !ChildUnderPoint(pt))
    {
        const CListItem* pItem = GetItem(GetItemUnderPoint(pt));
        if (pItem && pItem->m_bSelected)
        {
            PostToParent(MSG_LIST_SELECTION, static_cast<unsigned long long>(-1), 0);
            const std::vector<std::wstring> rgFiles = BuildSelectedFileList(true);
            // The list can be empty, for instance when only a ".." entry is selected, and then no
            // drag starts. DoDragDrop returns once the drag is over, and the button release that
            // ended it may never reach the list, so the press is ended here as if the mouse
            // capture had been lost.
            if (!rgFiles.empty() && RunFileDrag(rgFiles))
                OnLossMouseCapture();
        }
    }
    CSPhotoList::OnMouseMove(pt, evt);
}

namespace
{
CSAlbumPhotoList::FileDragRunner& DragRunner()
{
    // Created on first use and empty until SetFileDragRunner fills it; while it is empty,
    // RunFileDrag performs a real system drag.
    static CSAlbumPhotoList::FileDragRunner s_runner;
    return s_runner;
}
} // namespace

void CSAlbumPhotoList::SetFileDragRunner(FileDragRunner runner)
{
    DragRunner() = std::move(runner);
}

bool CSAlbumPhotoList::RunFileDrag(const std::vector<std::wstring>& rgFiles)
{
    // A set runner replaces the system drag entirely, and its result becomes the result of this
    // method.
    if (DragRunner())
        return DragRunner()(rgFiles);
    auto* pWindow = dynamic_cast<wxWindow*>(m_pTopWnd);
    if (!pWindow)
        return false;
    wxFileDataObject data;
    for (const std::wstring& szFile : rgFiles)
        data.AddFile(szFile);
    wxDropSource source(data, pWindow);
    // Blocks until the drag ends, so the local data and source live long enough. Targets may only
    // copy the files. The outcome is not looked at: true means that a drag took place, even if it
    // was cancelled.
    source.DoDragDrop(wxDrag_CopyOnly);
    return true;
}

// A press on the badge never reaches the base class, so the selection stays as it was.
void CSAlbumPhotoList::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    const int nIndex = GetItemUnderPoint(pt);
    const CPhotoItem* pItem = GetPhotoItem(nIndex);
    // The EXIF badge opens the photo's EXIF dialog in place of the list's own press.
    if (pItem && pItem->m_rcBadge.Contains(pt))
    {
        ShowExifDetail(nIndex);
        return;
    }
    CSPhotoList::OnLButtonDown(pt, evt);
}

void CSAlbumPhotoList::OnRButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    const int nIndex = GetItemUnderPoint(pt);
    const CListItem* pItem = GetItem(nIndex);
    // A right click on a selected item keeps the whole selection, so that with five photos
    // selected the menu applies to all five. On any other item the selection changes first, since
    // the rows are enabled by it; Control wins over Shift when both are down.
    if (!pItem || !pItem->m_bSelected)
    {
        const int nMode = evt.ControlDown() ? SELECT_TOGGLE : evt.ShiftDown() ? SELECT_RANGE : SELECT_KEEP;
        SelectItem(nIndex, nMode);
    }
    // The menu object is kept and only refilled, because its rows depend on the present mode and
    // selection.
    m_Menu.Free(false);
    PreparePopupMenu(&m_Menu);
    PopupMenu(m_pTopWnd, &m_Menu, ClientToTop(pt), /*bDown=*/true, /*bRight=*/true, this);
}

void CSAlbumPhotoList::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    // Double clicks on a visible scroll bar go to the base class, so quick clicks on it do not
    // open the editor.
    const bool bOnBar = m_scrollBar.m_bVisible && m_scrollBar.m_rectInParent.Contains(pt);
    if (g_Data.GetProfileInt(Profile::EditorDbClickForEdit) != 0 && !bOnBar)
    {
        const int nFirst = GetFirstSel();
        if (nFirst < 0)
            return;
        if (!GetPhotoItem(nFirst)->IsFolder())
        {
            // Posted, not called, so this handler returns before the editor opens, and the command
            // is logged in ProcessMessage like one from the menu. Folders skip this branch and
            // take the base class's double click.
            PostMessage(MSG_MENU, EDIT, 0, this);
            return;
        }
    }
    CSPhotoList::OnLButtonDbClk(pt, evt);
}

// Keys with a case of their own stop here, including Escape and the letters without Control; only
// the others reach the base class.
void CSAlbumPhotoList::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    const bool bCtrl = evt.ControlDown();
    switch (nKey)
    {
    case 'A':
        if (bCtrl)
            SelectAll();
        return;
    case 'C':
    case 'V':
    case 'X':
        // Without Control the letters do nothing.
        if (bCtrl)
            OnMenuCommand(nKey == 'C' ? COPY : nKey == 'V' ? PASTE : CUT);
        return;
    case WXK_DELETE:
        OnMenuCommand(DELETE_FILES);
        return;
    case WXK_F2:
        OnMenuCommand(RENAME);
        return;
    case WXK_F5:
        Refresh();
        return;
    case WXK_ESCAPE:
        return;
    default:
        CSPhotoList::OnKeyDown(evt);
        return;
    }
}

// Returns the selected row of the search tree if it is a tag, else -1. Row 0 is valid, so callers
// test for 0 or more. The mode is not looked at here; callers check GetFolderMode themselves.
int CSAlbumPhotoList::SearchTagRow() const
{
    if (!m_pPage)
        return -1;
    CSSearchTree& tree = m_pPage->GetSearchPage()->GetTree();
    const int nRow = tree.GetCurSelIndex();
    return tree.TagNodeAt(nRow) ? nRow : -1;
}

// In folder mode a drop is welcome anywhere outside a child; in search mode a tag row must be
// selected to receive the files.
bool CSAlbumPhotoList::OnDragOver(wxPoint pt)
{
    return !ChildUnderPoint(pt) && m_pPage && (m_pPage->GetFolderMode() == 0 || SearchTagRow() >= 0);
}

bool CSAlbumPhotoList::OnDropFile(wxPoint pt, const wxArrayString& files)
{
    if (ChildUnderPoint(pt) || !m_pPage)
        return false;
    if (m_pPage->GetFolderMode() != 0)
    {
        // Search mode: the files take the tag of the search tree's selected tag row; the drop is never taken.
        const int nRow = SearchTagRow();
        if (nRow >= 0)
        {
            // The tags are set before the refresh, so that the reloaded list can take them into
            // account.
            m_pPage->GetSearchPage()->GetTree().DropFiles(nRow, files);
            m_pPage->Refresh();
        }
        return false;
    }
    CSFolderPage* pFolders = m_pPage->GetFolderPage();
    const std::wstring szFolder = pFolders ? pFolders->GetCurPath() : std::wstring();
    // Without a current folder the drop counts as taken, yet no file is moved.
    if (szFolder.empty())
        return true;
    std::vector<std::string> rgFiles;
    for (const wxString& szFile : files)
        rgFiles.push_back(FileNameFromWide(szFile.ToStdWstring()));
    MoveFilesInto(rgFiles, FileNameFromWide(szFolder));
    return true;
}

// ==================================================================== sprite

bool CSAlbumPhotoList::OnCreate()
{
    if (!CSPhotoList::OnCreate())
        return false;
    // An existing memory id or loaded picture is kept, so a second OnCreate neither makes the menu
    // again nor reloads the camera.
    if (!m_Menu.m_nMemID && !m_Menu.Create(nullptr, m_pTopWnd, MENU_ID, MENU_CREATE_RECT, MENU_Z_ORDER))
        return false;
    if (!m_imgCamera.m_pBits && !m_imgCamera.LoadFile(g_App.m_BasicRes.GetSkinPath(L"camera.png").c_str()))
        return false;
    // The top window sends these keys here as hotkeys; Free(true) must take the registration back
    // before the list goes.
    for (int nKey : {int(WXK_ESCAPE), int(WXK_F2), int(WXK_F5)})
        m_pTopWnd->RegisterHotkey(this, nKey, false, false, false);
    return true;
}

void CSAlbumPhotoList::Free(bool bAll)
{
    // Free(false) leaves the hotkeys registered. The top window is tested because Free may run on
    // a list that was never created.
    if (bAll && m_pTopWnd)
        m_pTopWnd->UnRegisterHotkey(this);
    CSPhotoList::Free(bAll);
}

// The rectangle is in canvas coordinates: on an 800 by 600 canvas a 120 by 90 picture gives x 680
// and y 510. It is empty while the picture or the canvas is missing, which EraseRows takes as
// nothing to draw.
wxRect CSAlbumPhotoList::FixedBackgroundRect() const
{
    if (!m_imgCamera.m_pBits || !m_bmpCavas.m_pBits)
        return wxRect();
    const int w = static_cast<int>(m_imgCamera.m_nWidth);
    const int h = static_cast<int>(m_imgCamera.m_nHeight);
    return wxRect(static_cast<int>(m_bmpCavas.m_nWidth) - w, static_cast<int>(m_bmpCavas.m_nHeight) - h, w, h);
}

void CSAlbumPhotoList::EraseRows(int y0, int y1)
{
    // The base class erases first, or it would paint over the camera.
    CSPhotoList::EraseRows(y0, y1);
    const wxRect rcCamera = FixedBackgroundRect();
    if (rcCamera.IsEmpty() || y0 >= y1)
        return;
    // The camera sits in the lower right corner whatever the scroll; only its rows within the band are painted.
    const wxRect rcBand(0, y0, static_cast<int>(m_bmpCavas.m_nWidth), y1 - y0);
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgCamera, rcCamera.x, rcCamera.y, /*bBlendAlpha=*/true, rcBand,
                                    256);
}
