// The folder tree's photo counts and drops, and the tag strip's folder names.
#include "Src/Trevix/Album/Pages/FolderTreeCtrls.h"

#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/AlbumFileMove.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"

namespace
{
// The skin grey the counts are drawn in.
constexpr int COUNT_SKIN_GREY = 5;
} // namespace

// Marks the row under the pointer as the drop target. True is returned only when the mark has
// moved to a row; an unchanged row gives false, and so does empty space, where the index -1 clears
// the mark.
bool CSFolderTree::OnDragOver(wxPoint pt)
{
    if (OnScrollBar(pt))
        return false;
    const int nItem = GetItemUnderPoint(pt);
    if (nItem == GetDropTargetItem())
        return false;
    SetDropTargetItem(nItem);
    return nItem >= 0;
}

bool CSFolderTree::OnDropFile(wxPoint pt, const wxArrayString& files)
{
    if (OnScrollBar(pt))
        return false;
    const int nItem = GetItemUnderPoint(pt);
    const auto* pNode = static_cast<const CFolderNode*>(GetItemNode(nItem));
    // The mark is removed before the node is tested, so it also disappears after a drop on empty
    // space.
    SetDropTargetItem(-1);
    if (!pNode)
        return false;
    std::vector<std::string> rgFiles;
    for (const wxString& szFile : files)
        rgFiles.push_back(FileNameFromWide(szFile.ToStdWstring()));
    MoveFilesInto(rgFiles, FileNameFromWide(pNode->GetPathText()));
    return true;
}

void CSFolderTree::OnShowExtraItemInfo(int nItem, int y)
{
    const auto* pNode = static_cast<const CFolderNode*>(GetItemNode(nItem));
    // The null test also guards the m_rgItems access below. A row without photos shows no number
    // instead of a zero.
    if (!pNode || pNode->m_bFolder != 1 || pNode->m_nPhotoCount <= 0)
        return;
    const std::wstring szCount = CFolderNode::PhotoCountText(pNode->m_nPhotoCount);
    // The text starts to the right of the row's expander, with a different offset for a single
    // character, such as "7", than for longer texts.
    const int x = m_rgItems[nItem].nExpanderRight + (szCount.size() == 1 ? COUNT_X_NARROW : COUNT_X_WIDE);
    g_App.m_BasicRes.PutDigi(&m_bmpCavas, szCount.c_str(), x, y + COUNT_Y, g_App.m_Skin.m_rgSkinColor[COUNT_SKIN_GREY],
                             /*bLarge=*/false);
}

// Returns the member buffer, which the next call overwrites, so the caller must use or copy the
// name before asking for another. A null node or missing part gives an empty name.
const wchar_t* CSFolderTag::GetNodeName(CTreeNode* pNode)
{
    const auto* pFolder = static_cast<const CFolderNode*>(pNode);
    const wchar_t* pszPart = pFolder ? pFolder->m_strSubPath.m_pStr : nullptr;
    sscpy(m_szName, NAME_CHARS, pszPart ? pszPart : L"");
    const size_t n = wcslen(m_szName);
    // Cuts one final separator: "pics/" has 5 characters and becomes "pics". The test n > 1 keeps
    // a lone "/", which would otherwise turn into an empty name.
    if (n > 1 && (m_szName[n - 1] == L'/' || m_szName[n - 1] == L'\\'))
        m_szName[n - 1] = 0;
    return m_szName;
}
