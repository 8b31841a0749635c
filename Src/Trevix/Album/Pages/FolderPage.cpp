// The folder page: its controls, the start, finding a path, filling the photo list, history, favourites, new
// folders and the re-reads after changes on disk.
#include "Src/Trevix/Album/Pages/FolderPage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Dialogs/Album/FavManageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Folder/FolderFavourites.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderPathParts.h"
#include "Src/Trevix/Album/Folder/FolderRoots.h"
#include "Src/Trevix/Album/Pages/AlbumPage.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"
#include "Src/Trevix/Album/Pages/PageBusy.h"

namespace
{
// Keeps one current folder in step with the tree, the photo list, the history and the buttons.
// Buttons, favourites, the path strip and the remembered folder go through GotoPathAsString, which
// reads the tree down to a path and selects the node; a selection reported by the tree reaches
// OnFolderChange through ProcessMessage, and that refills the photo list. m_pCurNode, the strip
// and the tree's rows point into nodes held under m_RootNode, so code that deletes nodes first
// detaches the pointers that would dangle, under the render lock. Init has to load the icons
// before the roots are built, because node reading is handed the icon list.
const wxRect MENU_CREATE_RECT(0, 0, 100, 100);
// Where the name dialogs stand below the page's top.
constexpr int DIALOG_DROP = 20;
const CPixel8 RULE_GREY(80, 80, 80, 255);
// Messages of the page's children.
constexpr uint32_t MSG_BUTTON = 1;
constexpr uint32_t MSG_MENU = 11;

// One entry of a listed folder, by its own kind (a link is a link).
enum class EntryKind
{
    Other,
    File,
    Folder
};

// Takes the kind from the directory entry itself, which saves a stat call per file. fdDir must be
// the open directory the entry was read from, as the fallback looks the name up relative to it.
EntryKind KindOf(int fdDir, const dirent* pEntry)
{
    unsigned char nType = pEntry->d_type;
    // Some file systems do not fill in d_type, so the entry is then asked for directly.
    // AT_SYMLINK_NOFOLLOW keeps a link a link: it is neither a regular file nor a directory here
    // and ends as Other, just as DT_LNK does. An entry that vanished in the meantime is Other too.
    if (nType == DT_UNKNOWN)
    {
        struct stat st;
        if (fstatat(fdDir, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        nType = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return nType == DT_REG ? EntryKind::File : nType == DT_DIR ? EntryKind::Folder : EntryKind::Other;
}

// Accepts an entry of any kind, not only a folder. The empty test covers the case of no current
// folder, for which GetCurPath gives an empty string.
bool PathExists(const std::wstring& szPath)
{
    struct stat st;
    return !szPath.empty() && lstat(FileNameFromWide(szPath).c_str(), &st) == 0;
}
} // namespace

CSFolderPage::CSFolderPage(const wchar_t* pszName) : CSTabPage(pszName)
{
}

CSFolderPage::~CSFolderPage() = default;

CSButton& CSFolderPage::GetButton(unsigned int nID)
{
    switch (nID)
    {
    case BACK_ID:
        return m_btnPrev;
    case FORWARD_ID:
        return m_btnNext;
    case UP_ID:
        return m_btnUp;
    case NEW_FOLDER_ID:
        return m_btnNewFolder;
    // FAV_ID has no case of its own: it and any unknown id give the favourites button.
    default:
        return m_btnFav;
    }
}

// ==================================================================== sprite

bool CSFolderPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    // The rectangle is only a placeholder; MoveSprite gives the tree its real place. The same goes
    // for the strip, the new folder button and the favourites button below.
    if (!m_FolderTree.Create(this, nullptr, TREE_ID, wxRect(0, 0, 100, 100), CHILD_Z_ORDER))
        return false;
    AppendChild(&m_FolderTree);
    // Back, forward and up keep the places given here, since MoveSprite does not touch them; the 5
    // free pixels between 40 and 45 set the up button apart. A null tip leaves the button without
    // one.
    struct BUTTON_ROW
    {
        CSButton* pButton;
        unsigned int nID;
        const wchar_t* pszIcon;
        const char* pszTip;
        wxRect rect;
    } rgButtons[] = {
        {&m_btnPrev, BACK_ID, L"prev.png", nullptr, wxRect(0, 0, BUTTON_SIZE, BUTTON_SIZE)},
        {&m_btnNext, FORWARD_ID, L"next.png", nullptr, wxRect(20, 0, BUTTON_SIZE, BUTTON_SIZE)},
        {&m_btnUp, UP_ID, L"up.png", nullptr, wxRect(45, 0, BUTTON_SIZE, BUTTON_SIZE)},
        {&m_btnNewFolder, NEW_FOLDER_ID, L"newfolder.png", "newfolder", wxRect(50, 0, BUTTON_SIZE, BUTTON_SIZE)},
        {&m_btnFav, FAV_ID, L"fav.png", "favtip", wxRect(70, 0, BUTTON_SIZE, BUTTON_SIZE)},
    };
    for (const BUTTON_ROW& row : rgButtons)
    {
        if (!row.pButton->Create(this, nullptr, row.nID, row.rect, CHILD_Z_ORDER, L"", row.pszIcon, false))
            return false;
        if (row.pszTip)
            row.pButton->SetTip(Str(row.pszTip));
        AppendChild(row.pButton);
    }
    if (!m_FolderTag.Create(this, nullptr, TAG_ID, wxRect(0, 21, 200, 19), CHILD_Z_ORDER))
        return false;
    AppendChild(&m_FolderTag);
    // The strip stays hidden until OnFolderChange has a folder to show in it.
    m_FolderTag.ShowSprite(false);
    // The menu gets no parent and hangs on the top window, at a far higher z-order than the page's
    // children (201 against 2).
    if (!m_FavMenu.Create(nullptr, m_pTopWnd, FAV_MENU_ID, MENU_CREATE_RECT, MENU_Z_ORDER))
        return false;
    // Comes last because it switches buttons that must exist by now; with no folder and an empty
    // history it leaves just the new folder button enabled.
    UpdateButtons();
    return true;
}

void CSFolderPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    const int w = rect.width;
    const int h = rect.height;
    // The rows fit together without overlap. With h = 400 the tree covers rows 23 to 377 (height
    // 400 - 45 = 355), the lower rule is row 379 and the strip starts at row 380. Changing one of
    // the layout constants means checking the others.
    m_FolderTree.MoveSprite(0, TREE_TOP, w, h - TREE_BOTTOM_ROOM);
    m_btnNewFolder.MoveSprite(w - 2 * BUTTON_SIZE, 0, BUTTON_SIZE, BUTTON_SIZE);
    m_btnFav.MoveSprite(w - BUTTON_SIZE, 0, BUTTON_SIZE, BUTTON_SIZE);
    m_FolderTag.MoveSprite(2, h - TAG_HEIGHT, w - 4, TAG_HEIGHT);
}

bool CSFolderPage::RenderBaseLayer(unsigned int /*now*/)
{
    // Nothing is drawn unless a redraw was asked for; false reports that the canvas is unchanged.
    if (!m_bRedraw)
        return false;
    m_bRedraw = false;
    CHalvicImage8& canvas = m_bmpCavas;
    if (!canvas.m_pBits)
        return true;
    const int w = static_cast<int>(canvas.m_nWidth);
    const int h = static_cast<int>(canvas.m_nHeight);
    std::fill_n(canvas.m_pBits, canvas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    // The bounds test protects the canvas memory on a very low page: with h = 10 the rules would
    // fall on rows 21 and -11, and both are skipped.
    for (int y : {RULE_ROW, h - RULE_ROW})
        if (y >= 0 && y < h)
            std::fill_n(canvas.m_pBits + static_cast<size_t>(y) * w, w, RULE_GREY);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSFolderPage::Free(bool bAll)
{
    {
        // The strip and the tree let go of their nodes before the nodes are freed, and the lock
        // keeps the render thread from drawing in between. The icon list goes after the nodes that
        // were built with it.
        CRenderLock lock(m_pTopWnd);
        m_FolderTag.SetCurNode(nullptr);
        m_FolderTree.SetRoot(nullptr);
        m_pCurNode = nullptr;
        m_RootNode.Free();
    }
    m_ImageList.Free();
    m_FavMenu.Free(bAll);
    CSTabPage::Free(bAll);
}

bool CSFolderPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // lParam is a node only in the tree and strip messages. For the others the cast value
        // means nothing and must not be used, so only those cases read pNode.
        auto* pNode = reinterpret_cast<CFolderNode*>(pMes->lParam);
        switch (pMes->nMessage)
        {
        case MSG_BUTTON:
            OnButtonClicked(static_cast<uint32_t>(pMes->wParam));
            break;
        case MSG_TREE_EXPAND:
            OnFolderExpand(pNode);
            break;
        case MSG_TREE_SELECT:
            OnFolderChange(pNode);
            break;
        // Backspace in the tree acts as the back button, even when that button is disabled;
        // OnButtonClicked therefore checks the history itself.
        case MSG_TREE_BACKSPACE:
            OnButtonClicked(BACK_ID);
            break;
        case MSG_MENU:
            // A menu message from another menu is ignored; one without a sender is taken as a
            // favourites command.
            if (pMes->pFrom == &m_FavMenu || pMes->pFrom == nullptr)
                OnMenuItem(static_cast<uint32_t>(pMes->wParam));
            break;
        case MSG_TREE_TAG_GO:
            if (pNode)
                GotoPathAsString(pNode->GetPathText());
            break;
        default:
            break;
        }
    }
    // The base class gets the message as well, whether or not it was handled above.
    return CSTabPage::ProcessMessage(pMes);
}

// ==================================================================== start and roots

bool CSFolderPage::Init()
{
    m_ImageList.Free();
    const std::wstring szIcons = g_App.m_BasicRes.GetSkinPath(L"foldertree.png");
    if (!m_ImageList.Create(szIcons.c_str(), 16))
    {
        // The album cannot show a folder without its icons: the user is told which file is missing, and the caller
        // closes the window.
        g_App.WriteLog(wxS("Folder Init failed: ") + wxString(szIcons));
        ShowMissingFileNotice(wxString(szIcons));
        return false;
    }
    // The order matters from here on: the icons are passed to the root reading, the tree needs the
    // finished roots, and GotoPathAsString searches the children of m_RootNode.
    m_FolderTree.SetExpanIcon(m_ImageList[CFolderNode::ICON_EXPANDED], m_ImageList[CFolderNode::ICON_COLLAPSED]);
    g_App.WriteLog(L"Init Root Folder");
    InitRootFolder();
    g_App.WriteLog(L"Goto Path");
    m_FolderTree.SetRoot(&m_RootNode);
    // The result is not used: if the remembered folder is gone, the album still starts, with no
    // folder chosen.
    GotoPathAsString(g_Data.m_szLastAlbum);
    g_App.WriteLog(L"Folder Init over");
    return true;
}

bool CSFolderPage::InitRootFolder()
{
    {
        // Rebuilding the roots replaces nodes that the strip, the tree's rows and m_pCurNode may
        // point to. They are detached or renewed within the one lock, so that no frame sees a
        // half-built tree.
        CRenderLock lock(m_pTopWnd);
        m_FolderTag.SetCurNode(nullptr);
        if (m_rgRootPaths.empty())
            ::InitRootFolder(&m_RootNode, &m_ImageList);
        else
            ::InitRootFolder(&m_RootNode, &m_ImageList, m_rgRootPaths);
        m_pCurNode = nullptr;
        // A tree already showing these roots is given the root again, since its rows belong to the
        // old nodes. During Init the tree has no such root yet, and Init sets it afterwards.
        if (m_FolderTree.GetRoot() == &m_RootNode)
            m_FolderTree.SetRoot(&m_RootNode);
    }
    m_History.Clear();
    UpdateButtons();
    return true;
}

// Adds the page's icon list to the free function of the same name; the leading :: is needed, or
// the method would look for itself.
CFolderNode* CSFolderPage::LookIntoNode(CFolderNode* pNode, const std::wstring& szPath)
{
    return ::LookIntoNode(pNode, szPath, &m_ImageList);
}

// Finds the first root that matches the path, reads the tree down to the target, then rebuilds the
// rows and selects it. The first match settles the outcome: if the folder cannot be found under
// that root, the later roots are not tried.
bool CSFolderPage::GotoPathAsString(const std::wstring& szPath)
{
    if (!PathExists(szPath))
        return false;
    g_App.WriteLog(L"Path check OK");
    for (CTreeNode* pChild : m_RootNode.m_rgChilds)
    {
        auto* pRoot = static_cast<CFolderNode*>(pChild);
        const std::wstring szRoot = pRoot->GetPathText();
        // Only the shorter length is compared, so a root is also found when its final slash is
        // left out: "/home/u" agrees with the root "/home/u/" over 7 characters. The path is then
        // not longer than the root, and the root itself becomes the target.
        const size_t n = std::min(szRoot.size(), szPath.size());
        if (szRoot.compare(0, n, szPath, 0, n) != 0)
            continue;
        CFolderNode* pTarget = pRoot;
        if (szRoot.size() < szPath.size())
        {
            pTarget = LookIntoNode(pRoot, szPath);
            if (!pTarget)
                return false;
            // Every ancestor shown expanded, and each of their unread children read, so the tree can tell which of
            // them have sub-folders.
            for (CTreeNode* pUp = pTarget->m_pParent; pUp && pUp != &m_RootNode; pUp = pUp->m_pParent)
            {
                pUp->m_bExpanded = true;
                // A sibling with no children may simply be unread, so it is read by one level;
                // those that already have children are left alone to save disk access.
                for (CTreeNode* pSibling : pUp->m_rgChilds)
                    if (pSibling->m_rgChilds.empty())
                        SearchNode(static_cast<CFolderNode*>(pSibling), 1, &m_ImageList);
            }
        }
        // The rows are rebuilt before the selection, because the target may have just been read or
        // come out from under a collapsed ancestor and have no row yet.
        m_FolderTree.UpdateTable();
        m_FolderTree.SelectItem(pTarget, true);
        m_pCurNode = pTarget;
        if (pTarget != pRoot)
            g_App.WriteLog(L"Path Go to OK");
        return true;
    }
    return false;
}

std::wstring CSFolderPage::GetCurPath() const
{
    return m_pCurNode ? m_pCurNode->GetPathText() : std::wstring();
}

// ==================================================================== the photo list

void CSFolderPage::UpdateList(bool bFresh)
{
    if (!m_pPhotoList || !m_pCurNode)
        return;
    if (bFresh)
        m_pPhotoList->ResetList();
    else
        m_pPhotoList->CacheCurrentList();
    const std::wstring szFolder = GetCurPath();
    FOLDER_LISTING pDir(opendir(FileNameFromWide(szFolder).c_str()));
    if (!pDir)
        return;
    // The top node m_RootNode is not a folder to go to, so a root such as the home folder gets no
    // ".." entry.
    const bool bHasParent = m_pCurNode->m_pParent && m_pCurNode->m_pParent != &m_RootNode;
    const int fdDir = dirfd(pDir.get());
    int nPhotos = 0;
    int nFolders = 0;
    // A fresh listing makes its items first and lists them in one step (see CListSprite::AppendItems).
    std::vector<CListItem*> rgpMade;
    while (const dirent* pEntry = readdir(pDir.get()))
    {
        const std::string szName = pEntry->d_name;
        const bool bParent = szName == "..";
        if (szName == "." || (bParent && !bHasParent))
            continue;
        // ".." begins with a dot too and is exempted here; it has already passed the parent test
        // above.
        if (!bParent && szName[0] == '.')
            continue; // hidden entries
        const EntryKind kind = bParent ? EntryKind::Folder : KindOf(fdDir, pEntry);
        // szFolder ends in "/", so the name is appended directly: "/home/u/" and "a.jpg" give
        // "/home/u/a.jpg". Folders get a final slash below, so that their paths have the same form
        // as the tree's.
        std::wstring szPath = szFolder + WideFromFileName(szName);
        int nKind = CPhotoItem::KIND_FOLDER;
        if (kind == EntryKind::Folder)
        {
            szPath += L"/";
            ++nFolders;
        }
        else if (kind == EntryKind::File)
        {
            // The path alone is passed to find the image type; files of no known type are neither
            // listed nor counted.
            nKind = GetImageFileType(szPath.c_str());
            if (nKind == IMAGE_TYPE_NONE)
                continue;
            ++nPhotos;
        }
        else
        {
            continue; // links, devices, pipes
        }
        if (!bFresh)
            m_pPhotoList->TryAddItemByCache(nKind, szPath.c_str());
        else if (CPhotoItem* pItem = m_pPhotoList->MakePhotoItem(nKind, szPath.c_str()))
            rgpMade.push_back(pItem);
    }
    // On the cached way the vector is empty, because the entries were already added one by one.
    m_pPhotoList->AppendItems(rgpMade);
    if (!bFresh)
        m_pPhotoList->FreeCache();
    // readdir gives no useful order, so the list is sorted once it is complete.
    m_pPhotoList->Sort();
    g_App.WriteLog(wxString::Format(wxS("Album list: %s, %d photos, %d folders"), wxString(szFolder), nPhotos,
                                    nFolders)
                       .wc_str());
}

// ==================================================================== changing folder

void CSFolderPage::BeginBusy()
{
    PageBusy::Begin(*this);
}

void CSFolderPage::EndBusy()
{
    PageBusy::End(*this);
}

// Makes the node current and brings the rest of the album into line with it. m_pCurNode is set
// first because UpdateButtons and UpdateList both read it. A null node hides the strip and leaves
// the photo list, the history and the remembered folder as they were.
void CSFolderPage::OnFolderChange(CFolderNode* pNode)
{
    m_pCurNode = pNode;
    if (!pNode)
    {
        m_FolderTag.ShowSprite(false);
        return;
    }
    const std::wstring szPath = pNode->GetPathText();
    if (m_pAlbumPage)
        m_pAlbumPage->OnWatchDirChange(szPath);
    BeginBusy();
    // The visit is recorded before UpdateButtons, which asks the history whether back and forward
    // are possible.
    m_History.Visit(szPath);
    m_FolderTag.SetCurNode(pNode);
    m_FolderTag.ShowSprite(true);
    UpdateButtons();
    UpdateList(true);
    // This is the path Init returns to at the next start; the copy is limited to the fixed size of
    // the setting.
    sscpy(g_Data.m_szLastAlbum, CONFIG_PATH_LEN, szPath.c_str());
    EndBusy();
}

void CSFolderPage::UpdateButtons()
{
    // A root's parent is m_RootNode, so up is disabled there, matching the test in
    // OnButtonClicked.
    const bool bHasParent = m_pCurNode && m_pCurNode->m_pParent && m_pCurNode->m_pParent != &m_RootNode;
    m_btnPrev.EnableButton(m_History.CanGoBack());
    m_btnNext.EnableButton(m_History.CanGoForward());
    m_btnUp.EnableButton(bHasParent);
    m_btnFav.EnableButton(m_pCurNode != nullptr);
    // Stays enabled without a folder as well; CreateFolder then returns without asking for a name.
    m_btnNewFolder.EnableButton(true);
}

void CSFolderPage::OnButtonClicked(uint32_t nID)
{
    switch (nID)
    {
    case BACK_ID:
        if (m_History.CanGoBack())
            GotoPathAsString(m_History.BackTarget());
        break;
    case FORWARD_ID:
        if (m_History.CanGoForward())
            GotoPathAsString(m_History.ForwardTarget());
        break;
    case UP_ID:
        if (m_pCurNode && m_pCurNode->m_pParent && m_pCurNode->m_pParent != &m_RootNode)
            GotoPathAsString(static_cast<CFolderNode*>(m_pCurNode->m_pParent)->GetPathText());
        break;
    case FAV_ID:
    {
        // With no favourites there is nothing to choose from, so the click goes straight to adding
        // the current folder.
        if (g_Data.m_rgFavFolders.empty())
        {
            AddFav();
            break;
        }
        // The menu is emptied and filled again at each opening, so it follows changes made by
        // AddFav and ManageFav.
        m_FavMenu.Free(false);
        m_FavMenu.AddMenuItem(nullptr, FAV_ADD, Str("AddFav"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
        m_FavMenu.AddMenuItem(nullptr, FAV_MANAGE, Str("ManagementFav"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
        m_FavMenu.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
        // The command id carries the index: the third favourite (i = 2) gets 105, and OnMenuItem
        // subtracts FAV_FIRST to get 2 back. New fixed commands must therefore stay below
        // FAV_FIRST.
        for (size_t i = 0; i < g_Data.m_rgFavFolders.size(); ++i)
            m_FavMenu.AddMenuItem(nullptr, FAV_FIRST + static_cast<uint32_t>(i), g_Data.m_rgFavFolders[i].szName,
                                  nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
        const wxRect& rc = m_btnFav.m_rectInParent;
        // Opens at the top right corner of the favourites button, converted from the page's
        // coordinates to the top window's.
        PopupMenu(m_pTopWnd, &m_FavMenu, ClientToTop(wxPoint(rc.x + rc.width, rc.y)), /*bDown=*/true,
                  /*bRight=*/true, this);
        break;
    }
    case NEW_FOLDER_ID:
        CreateFolder();
        break;
    default:
        break;
    }
}

void CSFolderPage::OnMenuItem(uint32_t nID)
{
    if (nID == FAV_ADD)
    {
        AddFav();
    }
    else if (nID == FAV_MANAGE)
    {
        ManageFav();
    }
    else if (nID >= FAV_FIRST)
    {
        const size_t nIndex = nID - FAV_FIRST;
        // The id range is open upwards, so the index is checked against the list as it is now.
        if (nIndex < g_Data.m_rgFavFolders.size())
            GotoPathAsString(g_Data.m_rgFavFolders[nIndex].szPath);
    }
}

wxPoint CSFolderPage::DialogPoint() const
{
    return ClientToTop(wxPoint(m_rectInParent.width, DIALOG_DROP));
}

void CSFolderPage::AddFav()
{
    if (!m_pCurNode)
        return;
    // The path is taken before the dialog opens, so the favourite belongs to the folder that was
    // current at the click.
    const std::wstring szPath = GetCurPath();
    wchar_t szName[FOLDER_NAME_MAX + 1] = {};
    const wchar_t* pszShown = m_pCurNode->m_strName.m_pStr;
    // The folder's own name is offered as the default, cut to 31 characters plus the terminating
    // zero; a node without a name offers an empty field.
    sscpy(szName, FOLDER_NAME_MAX + 1, pszShown ? pszShown : L"");
    if (!GetFileNameStringFromUser(szName, FOLDER_NAME_MAX + 1, Str("AddFav2"), Str("AddFavTip"), DialogPoint()))
        return;
    AddFavouriteFolder(g_Data.m_rgFavFolders, szName, szPath.c_str());
}

void CSFolderPage::ManageFav()
{
    // The dialog edits the settings store's list in place; the menu is rebuilt from it when it next opens.
    CFavManageDlg dlg;
    if (dlg.Create(CFavManageDlg::LAYOUT_NAME, wxRect()))
        dlg.DoModal();
}

void CSFolderPage::CreateFolder()
{
    if (!m_pCurNode)
        return;
    wchar_t szName[FOLDER_NAME_MAX + 1] = {};
    if (!GetFileNameStringFromUser(szName, FOLDER_NAME_MAX + 1, Str("New folder"), Str("New Folder Tip"), DialogPoint()))
        return;
    // A name made of dots would name the folder itself or its parent.
    const std::wstring szNew(szName);
    // Names such as ".", ".." and "..." are refused, while ".a" passes because it has another
    // character. The mode 0777 is reduced by the process's umask.
    if (!szNew.empty() && szNew.find_first_not_of(L'.') != std::wstring::npos)
        mkdir(FileNameFromWide(GetCurPath() + szNew).c_str(), 0777);
    // Runs even when no folder was made; the album and the tree then simply show what is on disk.
    OnNodeChange(true);
}

// ==================================================================== re-reads

void CSFolderPage::RereadCurrent()
{
    if (!m_pCurNode)
        return;
    {
        // The re-read deletes nodes the rows point to: no frame may be drawn before the rows are rebuilt.
        CRenderLock render(m_pTopWnd);
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The strip is detached during the re-read and given the node again afterwards. m_pCurNode
        // itself survives, as SearchNode is used here to replace what lies below it.
        m_FolderTag.SetCurNode(nullptr);
        SearchNode(m_pCurNode, 1, &m_ImageList);
        m_FolderTree.UpdateTable();
        m_FolderTag.SetCurNode(m_pCurNode);
    }
    m_FolderTree.SelectItem(m_pCurNode, false);
}

void CSFolderPage::OnNodeChange(bool bReread)
{
    if (m_pAlbumPage)
        m_pAlbumPage->Refresh();
    if (bReread)
        RereadCurrent();
}

void CSFolderPage::RefreshNode()
{
    RereadCurrent();
}

void CSFolderPage::RefreshRoot()
{
    // An empty icon list means that Init has not succeeded, so there is no tree to refresh yet.
    if (m_ImageList.Size() == 0)
        return;
    // Saved as text because m_pCurNode is dropped below; the text is used at the end to find the
    // folder again among the new nodes.
    const std::wstring szPath = GetCurPath();
    const std::vector<std::wstring>& rgRoots = m_rgRootPaths.empty() ? RootFolderPaths() : m_rgRootPaths;
    // The last root is taken as the volumes root, and only that one is re-read. With fewer than
    // two roots there is no separate volumes root and nothing is done.
    if (rgRoots.size() < 2)
        return;
    {
        CRenderLock render(m_pTopWnd);
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        CFolderNode* pVolumes = LookIntoNode(&m_RootNode, rgRoots.back());
        if (!pVolumes)
            return;
        m_FolderTag.SetCurNode(nullptr);
        SearchNode(pVolumes, 1, &m_ImageList);
        // The history is emptied along with the old nodes, and GotoPathAsString starts it anew if
        // the folder still exists. If its volume is gone, the page stays without a folder and the
        // strip stays hidden.
        m_History.Clear();
        m_pCurNode = nullptr;
        m_FolderTree.SetRoot(&m_RootNode);
    }
    m_FolderTag.ShowSprite(false);
    UpdateButtons();
    GotoPathAsString(szPath);
}

void CSFolderPage::OnFolderExpand(CFolderNode* pNode)
{
    if (!pNode)
        return;
    CTreeNode* pSelect = m_FolderTree.GetCurSelNode();
    BeginBusy();
    // The flag is read as the state after the click. On opening, the children that look empty are
    // read one level deeper, so the tree can tell which of them can be expanded.
    if (pNode->m_bExpanded)
    {
        for (CTreeNode* pChild : pNode->m_rgChilds)
            if (pChild->m_rgChilds.empty())
                SearchNode(static_cast<CFolderNode*>(pChild), 1, &m_ImageList);
    }
    else
    {
        // On closing, the selected node may be hidden below pNode. Walking up its parents finds
        // out, and the selection then moves to pNode, which keeps its row.
        for (CTreeNode* pUp = pSelect ? pSelect->m_pParent : nullptr; pUp; pUp = pUp->m_pParent)
            if (pUp == pNode)
            {
                pSelect = pNode;
                break;
            }
    }
    m_FolderTree.UpdateTable();
    if (pSelect)
        m_FolderTree.SelectItem(pSelect, false);
    EndBusy();
}
