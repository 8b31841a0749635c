// The search scope dialog: the check-box folder tree, the stored paths checked on opening, the marks toggled by
// clicks, and the chosen folders stored on OK.
#include "Src/Dialogs/Album/SearchScopeDlg.h"

#include <algorithm>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteBusy.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Trevix/Album/Folder/FolderRoots.h"

namespace
{
// Lets the user mark folders in a tree that is read from disk step by step, and stores the topmost
// marked ones as the search paths. OnInitDialog builds the nodes under m_RootNode and marks the
// stored paths through SetCheck before the tree control receives them. Later, tree messages lead
// to OnFolderClick and OnFolderExpand, and OnOK gathers the marks with GetCheckedPath. The nodes
// hold the marks and expanded flags, while m_CheckTree only points at them, so it must let go of
// the root before the nodes are freed.
const wxRect CREATE_RECT(0, 0, 100, 100);
// Paths read from nodes hold at most this many characters.
constexpr int PATH_CHARS = CONFIG_PATH_LEN - 1;

// Whether the two paths agree over the shorter one's length (letter case counts).
bool SamePrefix(const std::wstring& szA, const std::wstring& szB)
{
    // This is only a first filter: "/ab" and "/abc" agree over 3 characters although neither holds
    // the other. An empty path agrees with everything, which is why SetCheck tests for it
    // separately.
    const size_t n = std::min(szA.size(), szB.size());
    return szA.compare(0, n, szB, 0, n) == 0;
}
} // namespace

CSearchScopeDlg::CSearchScopeDlg() = default;

CSearchScopeDlg::~CSearchScopeDlg()
{
    m_CheckTree.SetRoot(nullptr);
    m_RootNode.Free();
    m_ImageList.Free();
}

bool CSearchScopeDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    m_ImageList.Free();
    const std::wstring szIcons = g_App.m_BasicRes.GetSkinPath(L"foldertree.png");
    // Loading the strip is not enough: it must also have a cell at index ICON_EXPANDED, which is
    // read below.
    if (!m_ImageList.Create(szIcons.c_str(), FOLDER_ICON_CELL) || m_ImageList.Size() <= CFolderNode::ICON_EXPANDED)
    {
        g_App.WriteLog((L"Search scope: cannot load " + szIcons).c_str());
        return false;
    }
    const _CTRL_INFO_* pAbove = GetCtrlInfo(IDC_ABOVE_TREE);
    if (!pAbove)
        return false;
    wxRect rcTree = pAbove->rect;
    // With the control above at y 40 and 20 high, the tree starts at 70; in a dialog 400 high it
    // gets 400 - 35 - 70 = 295.
    rcTree.y = pAbove->rect.y + pAbove->rect.height + TREE_GAP;
    rcTree.height = m_rectInParent.height - TREE_BOTTOM_ROOM - rcTree.y;
    if (!m_CheckTree.Create(this, nullptr, IDC_TREE, CREATE_RECT, TREE_Z_ORDER))
        return false;
    m_CheckTree.SetExpanIcon(m_ImageList[CFolderNode::ICON_EXPANDED], m_ImageList[CFolderNode::ICON_COLLAPSED]);
    if (m_rgRootPaths.empty())
        InitRootFolder(&m_RootNode, &m_ImageList);
    else
        InitRootFolder(&m_RootNode, &m_ImageList, m_rgRootPaths);
    // SetCheck marks and expands nodes without rebuilding the tree's rows, so it runs before
    // SetRoot.
    for (const _SEARCH_PATH_& path : CopySearchPaths())
        SetCheck(path.szPath);
    m_CheckTree.SetRoot(&m_RootNode);
    AppendChild(&m_CheckTree);
    m_CheckTree.MoveSprite(rcTree);
    ArrangeOKCancel();
    return true;
}

CFolderNode* CSearchScopeDlg::LookIntoNode(CFolderNode* pNode, const std::wstring& szPath)
{
    // The leading :: is needed because this member hides the free function of the same name.
    return ::LookIntoNode(pNode, szPath, &m_ImageList);
}

bool CSearchScopeDlg::SetCheck(const std::wstring& szPath)
{
    bool bFound = false;
    for (CTreeNode* pChild : m_RootNode.m_rgChilds)
    {
        auto* pRoot = static_cast<CFolderNode*>(pChild);
        const std::wstring szRoot = pRoot->GetPathText();
        if (szPath.empty() || !SamePrefix(szRoot, szPath))
            continue;
        // A root at least as long as the path is itself the match; only a longer path needs a
        // search below the root. The loop does not stop at the first hit, so the folder is checked
        // under each root that leads to it.
        CFolderNode* pNode = szRoot.size() < szPath.size() ? LookIntoNode(pRoot, szPath) : pRoot;
        if (!pNode)
            continue;
        // The way down to the folder is shown open, each folder on it with its sub-folders' own sub-folders read, so
        // the tree can tell which of them can be opened.
        for (CTreeNode* pUp = pNode->m_pParent; pUp; pUp = pUp->m_pParent)
        {
            pUp->m_bExpanded = true;
            for (CTreeNode* pSibling : pUp->m_rgChilds)
                if (pSibling->m_rgChilds.empty())
                    SearchNode(static_cast<CFolderNode*>(pSibling), 1, &m_ImageList);
        }
        pNode->Check(true);
        bFound = true;
    }
    if (bFound)
        return true;
    // Only the text for the message is cut and given forward slashes; the stored path is not
    // changed.
    std::wstring szShown = szPath.substr(0, SHOWN_PATH_CHARS);
    std::replace(szShown.begin(), szShown.end(), L'\\', L'/');
    ShowDialogMessage(FormatWithText(Str("pathnotfind"), szShown), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return false;
}

void CSearchScopeDlg::OnFolderClick(CFolderNode* pNode)
{
    if (!pNode)
        return;
    if (pNode->m_bChecked)
    {
        // The own mark is cleared first so that IsChecked answers for the ancestors alone. With
        // "/a" chosen and "/a/b" marked too, a click on "/a/b" finds it still covered and sets the
        // mark again.
        pNode->m_bChecked = false;
        // A folder inside a chosen folder stays covered by it.
        if (pNode->IsChecked())
            pNode->m_bChecked = true;
        else
            pNode->Check(false);
    }
    else
    {
        pNode->Check(true);
    }
    m_CheckTree.SetRedrawFlag();
}

void CSearchScopeDlg::OnFolderExpand(CFolderNode* pNode)
{
    if (!pNode)
        return;
    SpriteBusy::Begin(*this);
    {
        // Only children without children of their own are read: no node a row shows is deleted.
        CRenderLock lock(m_pTopWnd);
        // The tree has already toggled the flag, so true means the folder was just opened.
        if (pNode->m_bExpanded)
        {
            for (CTreeNode* pChild : pNode->m_rgChilds)
                if (pChild->m_rgChilds.empty())
                    SearchNode(static_cast<CFolderNode*>(pChild), 1, &m_ImageList);
        }
        else
        {
            // Closing a folder takes rows away, so a row index kept from before could point at
            // another row.
            m_CheckTree.SelectItem(-1, /*bEnsureVisible=*/false, /*bAnimate=*/false);
        }
        // Rows are rebuilt while the lock is still held, together with the change to the nodes
        // they show.
        m_CheckTree.UpdateTable();
    }
    SpriteBusy::End(*this);
}

void CSearchScopeDlg::GetCheckedPath(const CFolderNode* pNode, std::vector<_SEARCH_PATH_>& rgPaths)
{
    if (!pNode)
        return;
    // The walk stops at a marked folder, so marks below it add nothing: "/a", "/a/b" and "/c"
    // marked give "/a" and "/c".
    if (pNode->m_bChecked)
    {
        // The record is zero after the path's terminator.
        _SEARCH_PATH_ path;
        // The size passed includes the terminator, so it equals CONFIG_PATH_LEN.
        pNode->GetPath(path.szPath, PATH_CHARS + 1);
        rgPaths.push_back(path);
        return;
    }
    for (const CTreeNode* pChild : pNode->m_rgChilds)
        GetCheckedPath(static_cast<const CFolderNode*>(pChild), rgPaths);
}

void CSearchScopeDlg::OnOK()
{
    std::vector<_SEARCH_PATH_> rgPaths;
    GetCheckedPath(&m_RootNode, rgPaths);
    // Returning here leaves the stored paths as they were, so an empty choice never clears them.
    if (rgPaths.empty())
    {
        ShowDialogMessage(Str("nopathset"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    ReplaceSearchPaths(std::move(rgPaths));
    ShowDialogMessage(Str("restartneed"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    CDialogSprite::OnOK();
}

bool CSearchScopeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->pFrom == &m_CheckTree)
    {
        // The select and expand messages carry the row's node as a CTreeNode pointer, so lParam is
        // turned back into that type before the checked cast down. A node of another class becomes
        // null, which both handlers ignore.
        auto* pNode = dynamic_cast<CFolderNode*>(reinterpret_cast<CTreeNode*>(pMes->lParam));
        if (pMes->nMessage == MSG_TREE_SELECT)
            OnFolderClick(pNode);
        else if (pMes->nMessage == MSG_TREE_EXPAND)
            OnFolderExpand(pNode);
    }
    return CDialogSprite::ProcessMessage(pMes);
}

void CSearchScopeDlg::Free(bool bAll)
{
    CDialogSprite::Free(bAll);
    // The tree is a member and outlives the base class's Free, so it can still be detached here,
    // before its nodes go. m_rgRootPaths is kept, so a later OnInitDialog shows the same roots.
    m_CheckTree.SetRoot(nullptr);
    m_RootNode.Free();
    m_ImageList.Free();
}
