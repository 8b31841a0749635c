// The search page: its children, the tree's build from the index, the search into the photo list, the toolbar and
// the naming of GPS places.
#include "Src/Trevix/Album/Pages/SearchPage.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/AddCatalogDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"
#include "Src/Trevix/Album/Pages/AlbumPhotoList.h"
#include "Src/Trevix/Album/Pages/PageBusy.h"
#include "Src/Trevix/Album/Search/SearchIndexWalk.h"
#include "Src/Trevix/Album/Search/SearchRun.h"
#include "Src/Trevix/Album/Search/SearchTreeBuild.h"
#include "Src/Trevix/Album/Search/UserCatalogFile.h"
#include "Src/Trevix/Album/Search/UserCatalogTree.h"

using namespace SearchTreeBuild;

namespace
{
// Only the progress wheel and the tree start with this rectangle; MoveSprite gives both their real
// places once the page's size is known.
const wxRect CREATE_RECT(0, 0, 100, 100);
// Messages the page hears from its children.
constexpr uint32_t MSG_TOOL_CLICK = 96;
// The toolbar items' kind byte.
constexpr uint8_t TOOL_KIND = 1;
// Layout of the page: toolbar, busy indicator and tree.
constexpr int PANEL_X = 10;
constexpr int PANEL_MARGIN = 20;
constexpr int PANEL_LEFT = 1;
constexpr int PANEL_TOP = 1;
constexpr int PANEL_RIGHT_ROOM = 11;
constexpr int PANEL_HEIGHT = 27;
constexpr int REFRESH_FROM_RIGHT = 38;
// AddTools uses this distance and MoveSprite the one above: on a page 300 wide the refresh item
// starts at x 252 and moves to 262 at the first layout.
constexpr int REFRESH_FROM_RIGHT_AT_CREATION = 48;
constexpr int BUSY_LEFT = 5;
constexpr int BUSY_FROM_BOTTOM = 45;
constexpr int BUSY_SIZE = 40;
constexpr int TREE_TOP = 32;
constexpr int TREE_BOTTOM_ROOM = 80;
// The window frame picture's pixel whose grey sets the toolbar's least light.
constexpr int PLATE_SAMPLE_X = 10;
constexpr int PLATE_SAMPLE_Y = 10;
// The catalogue paths hold at most this many characters.
constexpr size_t USER_TREE_PATH_CHARS = 1023;

// One toolbar item: id, tip key, icon cell and x.
struct TOOL_ROW
{
    uint32_t nID;
    const char* pszTip;
    int nCell;
    int x;
};

// The cell is an index into the toolbar icon strip. An x below zero marks an item placed from the
// page's right edge, so AddTools works it out from the width.
const TOOL_ROW TOOL_ROWS[] = {
    {CSSearchPage::TOOL_NEW_CATALOG, "Createnewcatalog", 0, 0},
    {CSSearchPage::TOOL_SET_CATALOG, "Setupcatalog", 1, 28},
    {CSSearchPage::TOOL_REMOVE_CATALOG, "Removecatalog", 2, 56},
    {CSSearchPage::TOOL_RENAME_GPS, "RenameGPS", 3, 90},
    {CSSearchPage::TOOL_REFRESH, "Refresh", 4, -1}, // at the right edge
};

// One fixed top-level node: its key, icon cell and whether it holds the user's catalogues.
struct TOP_ROW
{
    const char* pszKey;
    int nIcon;
    bool bUser;
    // A pointer to member lets the loop in OnCreate store each new node in the page's own field,
    // so a row and its field cannot get out of step.
    CSearchNode* CSSearchPage::*pMember;
};
} // namespace

CSSearchPage::CSSearchPage(const wchar_t* pszName) : CSTabPage(pszName), m_pIndex(&g_PhotoDB)
{
}

CSSearchPage::~CSSearchPage() = default;

// The page searches this index and the tree writes dropped tags to it, so both pointers change
// together; with two different indexes a tag just dropped would not turn up in a search here.
void CSSearchPage::SetIndex(CPhotoCache* pIndex)
{
    m_pIndex = pIndex;
    m_Tree.SetIndex(pIndex);
}

// ==================================================================== creation and layout

bool CSSearchPage::OnCreate()
{
    // The base page comes first, then the children in turn. Each failure returns false at once and
    // leaves what was already created in place; Free releases the nodes and icons.
    if (!CSTabPage::OnCreate())
        return false;
    if (!m_Progress.Create(this, nullptr, PROGRESS_ID, CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Progress);
    // The wheel shows from creation on; OnScanMessage hides it when the scan has ended or the
    // index could not be loaded.
    m_Progress.ShowSprite(true);
    if (!m_Tree.Create(this, nullptr, TREE_ID, CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Tree);
    m_NodeIcons.Free();
    const std::wstring szNodeIcons = g_App.m_BasicRes.GetSkinPath(L"searchnode.png");
    if (!m_NodeIcons.Create(szNodeIcons.c_str(), NODE_CELL))
    {
        g_App.WriteLog((L"Search page: cannot load " + szNodeIcons).c_str());
        return false;
    }
    // The fixed nodes are made only while the root is empty, so creating the page again without
    // Free does not double them. The node for photos without EXIF is not among them:
    // BuildNoExifTree is handed the root and that node's pointer.
    if (m_Root.m_rgChilds.empty())
    {
        const TOP_ROW rgTop[] = {
            {"timenode", ICON_TIME, false, &CSSearchPage::m_pTimeNode},
            {"gpsnode", ICON_GPS, false, &CSSearchPage::m_pGPSNode},
            {"tagnode", ICON_TAG_ROOT, false, &CSSearchPage::m_pTagNode},
            {"searchnode", ICON_CATALOG, true, &CSSearchPage::m_pCatalogRoot},
        };
        for (const TOP_ROW& row : rgTop)
        {
            // The node belongs to the root's child list and goes with m_Root.FreeChilds() in Free;
            // the member set below only points at it and is never deleted itself.
            auto* pNode = new CSearchNode;
            pNode->m_strName = Str(row.pszKey);
            pNode->m_pIcon = m_NodeIcons[row.nIcon];
            pNode->m_bUserNode = row.bUser ? 1 : 0;
            CSearchNode::AppendChild(&m_Root, pNode);
            this->*row.pMember = pNode;
        }
    }
    m_Tree.SetExpanIcon(m_NodeIcons[ICON_EXPANDED], m_NodeIcons[ICON_COLLAPSED]);
    m_ToolIcons.Free();
    const std::wstring szToolIcons = g_App.m_BasicRes.GetSkinPath(L"searchpagetool.png");
    if (!m_ToolIcons.Create(szToolIcons.c_str(), TOOL_CELL))
    {
        g_App.WriteLog((L"Search page: cannot load " + szToolIcons).c_str());
        return false;
    }
    if (!m_ToolPanel.Create(this, nullptr, TOOL_PANEL_ID,
                            wxRect(PANEL_X, 0, m_rectInParent.width - PANEL_MARGIN, TOOL_SIZE), CHILD_Z_ORDER))
        return false;
    AppendChild(&m_ToolPanel);
    if (!AddTools())
        return false;
    m_ToolPanel.SetBackground(false);
    const CHalvicImage8& frame = g_App.m_BasicRes.m_imgFrame;
    // The pixel is read only when the picture has bits and is more than 10 pixels wide and high;
    // otherwise the toolbar keeps the least light it has.
    if (frame.m_pBits && PLATE_SAMPLE_X < int(frame.m_nWidth) && PLATE_SAMPLE_Y < int(frame.m_nHeight))
        m_ToolPanel.SetMinBackgroundLight(frame.GetPixel(PLATE_SAMPLE_X, PLATE_SAMPLE_Y).GetGray2());
    // The place names and the catalogue path must be ready before UpdateSearchTree below: the GPS
    // builder is given the names, and the user's catalogues are loaded from that path.
    m_GPSNames.Load();
    m_szUserTreeFile = std::wstring(g_Data.m_szUserData) + L"/" + USER_CATALOG_FILE;
    if (m_szUserTreeFile.size() > USER_TREE_PATH_CHARS)
        m_szUserTreeFile.resize(USER_TREE_PATH_CHARS);
    UpdateSearchTree();
    UpdateButtons();
    return true;
}

// Adds the items in table order and stops at the first that fails, which makes OnCreate fail too.
// An icon strip with too few cells is no failure: the item is added with a null icon.
bool CSSearchPage::AddTools()
{
    for (const TOOL_ROW& row : TOOL_ROWS)
    {
        const int x = row.x >= 0 ? row.x : m_rectInParent.width - REFRESH_FROM_RIGHT_AT_CREATION;
        const CHalvicImage8* pIcon = row.nCell < m_ToolIcons.Size() ? m_ToolIcons[row.nCell] : nullptr;
        if (!m_ToolPanel.AddItem(row.nID, wxRect(x, 0, TOOL_SIZE, TOOL_SIZE), TOOL_KIND, nullptr, Str(row.pszTip),
                                 pIcon))
            return false;
    }
    return true;
}

// Lays out from the new size alone, so it can run any number of times. On a page 600 high the tree
// takes y 32 to 552 (height 600 - 80) and the wheel 555 to 595, leaving 3 pixels between them. The
// refresh item is the only toolbar item moved, since the others count from the left.
void CSSearchPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    const int w = rect.width;
    const int h = rect.height;
    m_ToolPanel.MoveSprite(PANEL_LEFT, PANEL_TOP, w - PANEL_RIGHT_ROOM, PANEL_HEIGHT);
    m_ToolPanel.MoveItem(TOOL_REFRESH, wxRect(w - REFRESH_FROM_RIGHT, 0, TOOL_SIZE, TOOL_SIZE));
    m_Progress.MoveSprite(BUSY_LEFT, h - BUSY_FROM_BOTTOM, BUSY_SIZE, BUSY_SIZE);
    m_Tree.MoveSprite(0, TREE_TOP, w, h - TREE_BOTTOM_ROOM);
}

// The order matters: under the render lock the tree lets go of the root before the nodes are
// freed, and every pointer into them is cleared in the same hold. The icon strips go after the
// nodes, because the nodes and the tree point at their pictures. The base page is freed last.
void CSSearchPage::Free(bool bAll)
{
    {
        CRenderLock lock(m_pTopWnd);
        m_Tree.SetRoot(nullptr);
        m_pCurNode = nullptr;
        m_Root.FreeChilds();
        m_pTimeNode = m_pTagNode = m_pNoExifNode = m_pGPSNode = m_pCatalogRoot = nullptr;
    }
    m_NodeIcons.Free();
    m_ToolIcons.Free();
    CSTabPage::Free(bAll);
}

// ==================================================================== messages

bool CSSearchPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // The cast is made for every message, but lParam holds a node only in the tree's two
        // messages, so the pointer is used in those cases alone, after the sender is checked. It
        // may be null, meaning no node.
        auto* pNode = reinterpret_cast<CSearchNode*>(pMes->lParam);
        switch (pMes->nMessage)
        {
        case MSG_PHOTO_SCAN:
            OnScanMessage(pMes->wParam);
            break;
        case MSG_TREE_EXPAND:
            if (pMes->pFrom == &m_Tree)
            {
                if (pNode)
                    OnTreeNodeExpand(pNode);
                UpdateButtons();
            }
            break;
        case MSG_TREE_SELECT:
            if (pMes->pFrom == &m_Tree)
            {
                OnFolderChange(pNode);
                UpdateButtons();
            }
            break;
        case MSG_TOOL_CLICK:
            if (pMes->pFrom == &m_ToolPanel)
                OnToolClick(static_cast<uint32_t>(pMes->wParam));
            break;
        default:
            break;
        }
    }
    // Handled messages go on to the base page as well; its answer is the one returned.
    return CSTabPage::ProcessMessage(pMes);
}

void CSSearchPage::OnScanMessage(uint64_t nState)
{
    // A failed load leaves an empty index and no scan: the indicator stops and the trees show it empty.
    if (nState != PHOTO_SCAN_ENDED && nState != PHOTO_SCAN_LOAD_FAILED)
        return;
    // The tree is rebuilt before the buttons are set, since the rebuild drops the selection the
    // button rules depend on. The wheel stops last, when the new tree is in place.
    UpdateSearchTree();
    UpdateButtons();
    m_Progress.ShowSprite(false);
    if (!g_App.m_bLog)
        return;
    int nPhotos = 0;
    // This walk over the whole index serves only the log line, so it comes after the test for
    // logging. The callback returns true each time so that the walk goes on.
    WalkIndex(*m_pIndex, 0, [&nPhotos](const INDEX_ITEM&) {
        ++nPhotos;
        return true;
    });
    g_App.WriteLog(wxString::Format(wxS("Search tree: scan %s, %d photos, %zu years, %zu places, %zu tags"),
                                    nState == PHOTO_SCAN_ENDED ? wxS("ended") : wxS("load failed"), nPhotos,
                                    m_pTimeNode ? m_pTimeNode->m_rgChilds.size() : 0,
                                    m_pGPSNode ? m_pGPSNode->m_rgChilds.size() : 0,
                                    m_pTagNode ? m_pTagNode->m_rgChilds.size() : 0)
                       .wc_str());
}

void CSSearchPage::OnToolClick(uint32_t nTool)
{
    // The rule is tested again at the click, against the node selected now, so the command does
    // not depend on the item's drawn state being up to date.
    if (!ToolEnabled(nTool, dynamic_cast<CSearchNode*>(m_Tree.GetCurSelNode())))
        return;
    switch (nTool)
    {
    case TOOL_NEW_CATALOG:
        OnCreateFolder();
        break;
    case TOOL_SET_CATALOG:
        OnSetFolder();
        break;
    case TOOL_REMOVE_CATALOG:
        OnDeleteFolder();
        // Removal leaves no selection, and with a null node every rule fails, so the items are
        // disabled here. This also runs after a No, where it changes nothing.
        UpdateButtons();
        break;
    case TOOL_REFRESH:
        // False fills the list through its cache; the page's current node stays the same.
        UpdateList(false);
        break;
    case TOOL_RENAME_GPS:
        OnGiveGPSName(dynamic_cast<CSearchNode*>(m_Tree.GetCurSelNode()));
        break;
    default:
        break;
    }
}

// ==================================================================== the tree

void CSSearchPage::UpdateSearchTree()
{
    // The builders below dereference the top nodes, which OnCreate makes and Free clears. A debug
    // build stops here when they are absent; a release build returns without touching the tree.
    assert(!m_Root.m_rgChilds.empty() && "m_Root.m_rgChilds.size()");
    if (m_Root.m_rgChilds.empty() || !m_pIndex)
        return;
    CRenderLock lock(m_pTopWnd);
    // The current node may lie in a subtree about to be freed: it is forgotten now, not when the tree's selection
    // message arrives.
    m_pCurNode = nullptr;
    // The tree gives up its root before any subtree is rebuilt and gets it back at the end, all
    // under one hold of the render lock, so no frame is drawn from a half-built tree. The builders
    // take the index lock inside this one.
    m_Tree.SetRoot(nullptr);
    SEARCH_TREE_ENV env;
    env.fnText = [](const char* pszKey) { return std::wstring(Str(pszKey)); };
    // A cell past the end of the strip gives a null icon instead of reading outside the list.
    env.fnIcon = [this](int nCell) { return nCell < m_NodeIcons.Size() ? m_NodeIcons[nCell] : nullptr; };
    env.pGpsNames = &m_GPSNames;
    BuildTimeTree(*m_pIndex, *m_pTimeNode, env);
    BuildGPSTree(*m_pIndex, *m_pGPSNode, env);
    BuildTagTree(*m_pIndex, *m_pTagNode, env);
    BuildNoExifTree(*m_pIndex, m_Root, m_pNoExifNode, env);
    UserCatalogFile::LoadUserTree(*m_pCatalogRoot, m_szUserTreeFile);
    RefreshTree();
    m_Tree.SetRoot(&m_Root);
}

void CSSearchPage::RefreshTree()
{
    m_Tree.UpdateTable();
}

// The rules read only the node's own flags and condition. A user node without a condition can take
// a new catalogue but cannot be edited, removed or searched; one with a condition allows all four.
// A place is known by a latitude test in its condition, whatever its name.
bool CSSearchPage::ToolRule(uint32_t nTool, const CSearchNode* pNode)
{
    if (!pNode)
        return false;
    switch (nTool)
    {
    case TOOL_NEW_CATALOG:
        return pNode->m_bUserNode;
    case TOOL_SET_CATALOG:
        return pNode->m_bUserNode && pNode->m_bHasCondition;
    case TOOL_REMOVE_CATALOG:
        return pNode->m_bUserNode && pNode->m_bHasCondition && pNode->m_pParent;
    case TOOL_RENAME_GPS:
        return pNode->m_Condition.rgItems[SEARCH_CONDITION::LATITUDE].nOperator != COMP_ITEM::OP_NONE;
    case TOOL_REFRESH:
        return pNode->m_bHasCondition;
    default:
        return false;
    }
}

bool CSSearchPage::ToolBuilt(uint32_t nTool)
{
    return nTool == TOOL_NEW_CATALOG || nTool == TOOL_SET_CATALOG || nTool == TOOL_REMOVE_CATALOG ||
           nTool == TOOL_REFRESH || nTool == TOOL_RENAME_GPS;
}

// With nothing selected, or a node of another class, the cast gives null and every item is
// disabled.
void CSSearchPage::UpdateButtons()
{
    const auto* pNode = dynamic_cast<const CSearchNode*>(m_Tree.GetCurSelNode());
    for (const TOOL_ROW& row : TOOL_ROWS)
        m_ToolPanel.EnableItem(row.nID, ToolEnabled(row.nID, pNode));
}

void CSSearchPage::OnTreeNodeExpand(CSearchNode* pNode)
{
    CTreeNode* pSelected = m_Tree.GetCurSelNode();
    // The expanded flag already holds the new state here. When a branch closes over the selected
    // node, the selection moves up to the branch: with a month selected, closing its year selects
    // the year. Otherwise the same node stays selected.
    if (!pNode->m_bExpanded && pSelected && UserCatalogTree::IsInSubtree(pSelected, pNode))
        pSelected = pNode;
    // The rows are rebuilt before the selection is set again, because opening or closing a branch
    // changes which row a node stands on.
    RefreshTree();
    if (pSelected)
        m_Tree.SelectItem(pSelected, /*bEnsureVisible=*/false);
}

void CSSearchPage::OnFolderChange(CSearchNode* pNode)
{
    // Selecting the same node again, as OnTreeNodeExpand does, must not repeat the search.
    if (pNode == m_pCurNode)
        return;
    // The node becomes current even when it is null or has no condition; the list then keeps its
    // photos, and a later UpdateList returns without searching.
    m_pCurNode = pNode;
    if (pNode && pNode->m_bHasCondition)
        UpdateList(true);
}

// ==================================================================== the search

void CSSearchPage::UpdateList(bool bReset)
{
    // The list is null until the album page sets it. Without a current node that has a condition
    // there is nothing to search for, and the list is left as it is.
    if (!m_pPhotoList || !m_pCurNode || !m_pCurNode->m_bHasCondition || !m_pIndex)
        return;
    // This choice must match the one in the loop below: a reset list takes plain additions, while
    // a cached one takes each hit through the cache, which has to last until the final hit and is
    // freed only after the loop.
    if (bReset)
        m_pPhotoList->ResetList();
    else
        m_pPhotoList->CacheCurrentList();
    PageBusy::Begin(*this);
    // Null when the top window is of another class; the search then runs without showing progress.
    auto* pWindow = dynamic_cast<CWindowSpriteCore*>(m_pTopWnd);
    // The hits are gathered under the index lock and listed after it, since listing a photo reads the index.
    std::vector<std::pair<int, std::wstring>> rgHits;
    SearchRun::Search(
        *m_pIndex, m_pCurNode, [&](int nType, const std::wstring& szPath) { rgHits.emplace_back(nType, szPath); },
        [&](int nPercent) {
            if (pWindow)
                pWindow->SetProgress(nPercent);
        });
    for (const auto& hit : rgHits)
    {
        if (bReset)
            m_pPhotoList->AddPhotoItem(hit.first, hit.second.c_str());
        else
            m_pPhotoList->TryAddItemByCache(hit.first, hit.second.c_str());
    }
    PageBusy::End(*this);
    if (!bReset)
        m_pPhotoList->FreeCache();
    // Hits arrive in the order of the index walk, so both ways of filling end with a sort.
    m_pPhotoList->Sort();
    if (g_App.m_bLog)
    {
        // The names as the list shows them, so a reader of the log can tell what was found.
        wxString szLine = wxString::Format(wxS("Search list: %s, %d photos:"),
                                           wxString(m_pCurNode->m_strName.m_pStr ? m_pCurNode->m_strName.m_pStr : L""),
                                           m_pCurNode->m_nFound);
        for (int i = 0; i < m_pPhotoList->GetItemCount(); ++i)
            szLine << wxS(" ") << wxString(m_pPhotoList->GetPhotoItem(i)->m_szName);
        g_App.WriteLog(szLine);
    }
}

// ==================================================================== GPS place names

bool CSSearchPage::OnGiveGPSName(CSearchNode* pNode)
{
    // The method is public and takes any node, so the rule is tested here as well as at the click.
    if (!pNode || !ToolRule(TOOL_RENAME_GPS, pNode))
        return false;
    // The buffer holds 31 characters and the closing zero. It starts with the present name, which
    // the user then edits.
    wchar_t szName[PLACE_NAME_CHARS + 1] = {};
    sscpy(szName, PLACE_NAME_CHARS + 1, pNode->m_strName.m_pStr ? pNode->m_strName.m_pStr : L"");
    if (!GetStringFromUser(szName, PLACE_NAME_CHARS + 1, Str("RenameGPS"), Str("RenameGPSTip"), wxPoint(-1, -1)))
        return false;
    m_GPSNames.SetName(pNode, szName);
    {
        // The dialog is closed before the lock is taken, so drawing goes on while the user types.
        // The text and the bitmap made from it change in one hold, so the render thread cannot
        // pair the new name with the old picture.
        CRenderLock lock(m_pTopWnd);
        pNode->m_strName = szName;
        pNode->FreeNameBmp();
    }
    RefreshTree();
    g_App.WriteLog((std::wstring(L"Search place named: ") + szName).c_str());
    // The name stays for this run even when it cannot be kept for the next.
    if (!m_GPSNames.Save())
        HalvicMessageBox(Str("ErrorSave"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return true;
}

// ==================================================================== user catalogues

bool CSSearchPage::SaveCatalogs()
{
    // A change that cannot be kept for the next start stays for this run; the user is told.
    if (UserCatalogFile::SaveUserTree(*m_pCatalogRoot, m_szUserTreeFile))
        return true;
    g_App.WriteLog((L"Search page: cannot save " + m_szUserTreeFile).c_str());
    ShowDialogMessage(Str("ErrorSave"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return false;
}

bool CSSearchPage::OnCreateFolder()
{
    auto* pParent = dynamic_cast<CSearchNode*>(m_Tree.GetCurSelNode());
    // Unlike editing and removing, this needs no condition on the node, so a catalogue can be made
    // directly under the catalogue root as well as under another catalogue.
    if (!pParent || !pParent->m_bUserNode || !m_pCatalogRoot)
        return false;
    CAddCatalogDlg dlg;
    if (!dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()) || dlg.DoModal() != CDialogSprite::ID_OK)
        return false;
    {
        // The lock covers only the change to the tree and its rows. Held over the modal dialog it
        // would stop the render thread, which draws the dialog too; held over the save it would
        // make drawing wait for the disk.
        CRenderLock lock(m_pTopWnd);
        if (!UserCatalogTree::CreateCatalog(pParent, dlg.GetName().c_str(), dlg.GetCondition()))
            return false;
        RefreshTree();
    }
    g_App.WriteLog((L"Search catalogue created: " + dlg.GetName()).c_str());
    SaveCatalogs();
    return true;
}

bool CSSearchPage::OnSetFolder()
{
    auto* pNode = dynamic_cast<CSearchNode*>(m_Tree.GetCurSelNode());
    if (!pNode || !pNode->m_bUserNode || !pNode->m_bHasCondition)
        return false;
    CAddCatalogDlg dlg;
    if (!dlg.Create(CAddCatalogDlg::LAYOUT_NAME, wxRect()))
        return false;
    // The dialog must exist before it can be filled, and must be filled before it runs, so the
    // user starts from the catalogue's present name and condition.
    dlg.SetCatalog(pNode->m_strName.m_pStr ? pNode->m_strName.m_pStr : L"", pNode->m_Condition);
    if (dlg.DoModal() != CDialogSprite::ID_OK)
        return false;
    {
        CRenderLock lock(m_pTopWnd);
        UserCatalogTree::EditCatalog(pNode, dlg.GetName().c_str(), dlg.GetCondition());
        RefreshTree();
    }
    g_App.WriteLog((L"Search catalogue changed: " + dlg.GetName()).c_str());
    // The selected node is the current one (the list shows its photos): its search runs again.
    assert(m_pCurNode == pNode && "m_pCurNode == pNode");
    // UpdateList searches for m_pCurNode and not for pNode, which is why the two must be the same
    // here.
    UpdateList(false);
    SaveCatalogs();
    return true;
}

bool CSSearchPage::OnDeleteFolder()
{
    auto* pNode = dynamic_cast<CSearchNode*>(m_Tree.GetCurSelNode());
    if (!pNode || !pNode->m_bUserNode || !pNode->m_bHasCondition || !pNode->m_pParent)
        return false;
    if (ShowDialogMessage(Str("DeletecatalogWarning"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) !=
        CDialogSprite::ID_YES)
        return false;
    // The name is copied now because the node is gone by the time the log line is written.
    const std::wstring szName = pNode->m_strName.m_pStr ? pNode->m_strName.m_pStr : L"";
    {
        CRenderLock lock(m_pTopWnd);
        // The selection and the current node go now, before the subtree they may point into is freed.
        m_Tree.SelectItem(-1, /*bEnsureVisible=*/false, /*bAnimate=*/false);
        // The test walks the nodes, so it has to come before the deletion. A current node outside
        // the removed subtree is kept.
        if (m_pCurNode && UserCatalogTree::IsInSubtree(m_pCurNode, pNode))
            m_pCurNode = nullptr;
        if (!UserCatalogTree::DeleteCatalog(pNode))
            return false;
        RefreshTree();
    }
    g_App.WriteLog((L"Search catalogue removed: " + szName).c_str());
    SaveCatalogs();
    return true;
}
