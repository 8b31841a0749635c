// The folder node and the reading of folders into a folder tree.
#include "Src/Trevix/Album/Folder/FolderNode.h"

#include "Lib/ImageCore/ImageFileType.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderPathParts.h"
#include "Src/Trevix/Album/Folder/FolderRoots.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Only the upper bound is tested before the index becomes unsigned, so callers must pass an index
// of 0 or more. A list too short for the index gives no picture, just as a null list does.
CHalvicImage8* Icon(const CHalvicImageList* pIcons, int nIndex)
{
    return pIcons && nIndex < pIcons->Size() ? (*pIcons)[unsigned(nIndex)] : nullptr;
}

CFolderNode* AppendFolder(CFolderNode* pParent, const std::wstring& szSubPath, const std::wstring& szName,
                          const CHalvicImageList* pIcons)
{
    auto pNode = std::make_unique<CFolderNode>();
    // The sub-path goes in as given, so the caller supplies the final "/" that path building
    // relies on.
    pNode->m_strSubPath = szSubPath.c_str();
    pNode->m_strName = szName.c_str();
    pNode->m_bFolder = 1;
    pNode->m_pIcon = Icon(pIcons, CFolderNode::ICON_FOLDER);
    pNode->m_pParent = pParent;
    // The unique_ptr keeps the node until the parent's list has it: if push_back throws, the node
    // is still deleted. After the release the parent is the owner.
    pParent->m_rgChilds.push_back(pNode.get());
    return pNode.release();
}

bool EndsWithSlash(const std::wstring& sz)
{
    return !sz.empty() && sz.back() == L'/';
}
} // namespace

CFolderNode::~CFolderNode()
{
    CFolderNode::Free();
}

void CFolderNode::Free()
{
    CTreeNode::Free();
    m_bFolder = 0;
    m_strSubPath.Free();
}

// The recursion writes the topmost part first, and each level continues at the position its parent
// returned. With n = 8, a parent "/home/" returns 6, leaving room for 8 - 1 - 6 = 1 character, so
// a child "ab/" gives "/home/a" and the result is 7.
int CFolderNode::GetPath(wchar_t* pszBuffer, int n) const
{
    if (!pszBuffer || n < 1)
        return 0;
    int nPos = 0;
    if (const CFolderNode* pParent = dynamic_cast<const CFolderNode*>(m_pParent))
        nPos = pParent->GetPath(pszBuffer, n);
    // A node without a path part, such as the invisible root, must still leave a terminated text.
    pszBuffer[nPos] = 0;
    if (!m_strSubPath.m_pStr)
        return nPos;
    const size_t nRoom = size_t(n - 1 - nPos);
    const size_t nPart = std::min(nRoom, wcslen(m_strSubPath.m_pStr));
    wmemcpy(pszBuffer + nPos, m_strSubPath.m_pStr, nPart);
    nPos += int(nPart);
    pszBuffer[nPos] = 0;
    return nPos;
}

std::wstring CFolderNode::GetPathText() const
{
    std::wstring sz;
    if (const CFolderNode* pParent = dynamic_cast<const CFolderNode*>(m_pParent))
        sz = pParent->GetPathText();
    if (m_strSubPath.m_pStr)
        sz += m_strSubPath.m_pStr;
    return sz;
}

bool CFolderNode::IsChecked() const
{
    // The walk uses base pointers, so an ancestor of another node type is passed over and does not
    // end the search.
    for (const CTreeNode* p = this; p; p = p->m_pParent)
        if (const CFolderNode* pNode = dynamic_cast<const CFolderNode*>(p); pNode && pNode->m_bChecked)
            return true;
    return false;
}

// Ancestors are not touched: after Check(false), IsChecked still returns true while a node above
// carries the mark.
void CFolderNode::Check(bool bChecked)
{
    for (CTreeNode* pChild : m_rgChilds)
        if (CFolderNode* pNode = dynamic_cast<CFolderNode*>(pChild))
            pNode->Check(bChecked);
    m_bChecked = bChecked;
}

std::wstring CFolderNode::ShownName(const std::wstring& szName)
{
    // A name of 128 characters becomes 125 + 2 = 127, so the result never exceeds NAME_MAX_SHOWN.
    if (szName.size() <= NAME_MAX_SHOWN)
        return szName;
    return szName.substr(0, NAME_CUT) + L"..";
}

std::wstring CFolderNode::PhotoCountText(int nCount)
{
    if (nCount <= 0)
        return std::wstring();
    // 99 gives "99" and 100 gives "+".
    return nCount <= COUNT_SHOWN_MAX ? std::to_wstring(nCount) : std::wstring(L"+");
}

void SearchNode(CFolderNode* pNode, int nDepth, const CHalvicImageList* pIcons)
{
    if (!pNode || nDepth <= 0)
        return;
    pNode->FreeChilds();
    pNode->m_nPhotoCount = 0;
    // The whole path: a path cut to a fixed length would name another folder.
    const std::string szFolder = FileNameFromWide(pNode->GetPathText());
    if (szFolder.empty())
        return; // the invisible root: no folder
    FOLDER_LISTING pDir(opendir(szFolder.c_str()));
    if (!pDir)
        return;
    // The descriptor belongs to the listing and is closed with it, so it must not be closed
    // separately.
    const int fdDir = dirfd(pDir.get());
    while (const dirent* pEntry = readdir(pDir.get()))
    {
        if (pEntry->d_name[0] == '.')
            continue; // hidden entries, the folder itself and its parent
        // The entry's own kind (a link is a link, never what it points to): from the listing where the file
        // system gives it, else from the entry itself.
        unsigned char nType = pEntry->d_type;
        if (nType == DT_UNKNOWN)
        {
            struct stat st;
            // The name is resolved against the open folder, so no full path is needed. An entry
            // that cannot be examined is skipped.
            if (fstatat(fdDir, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            nType = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (nType != DT_REG && nType != DT_DIR)
            continue; // links, devices, pipes, sockets
        const std::wstring szName = WideFromFileName(pEntry->d_name);
        if (nType == DT_REG)
        {
            if (GetImageFileType(szName.c_str()) != IMAGE_TYPE_NONE)
            {
                pNode->m_nPhotoCount++;
                // Without a photo-folder picture the node keeps the icon it has.
                if (CHalvicImage8* pIcon = Icon(pIcons, CFolderNode::ICON_PHOTO_FOLDER))
                    pNode->m_pIcon = pIcon;
            }
        }
        else
        {
            // The path part keeps the full name and only the shown name is cut, so a folder with a
            // very long name can still be opened.
            CFolderNode* pChild = AppendFolder(pNode, szName + L"/", CFolderNode::ShownName(szName), pIcons);
            // Set before the child is read, because the child's own sub-folders copy the mark from
            // it.
            pChild->m_bChecked = pNode->m_bChecked;
            // At depth 1 this call returns at once: the child exists but has no children and a
            // count of 0 until it is read itself. Deeper reads keep the listing of each level open
            // meanwhile.
            SearchNode(pChild, nDepth - 1, pIcons);
        }
    }
}

bool InitRootFolder(CFolderNode* pRoot, const CHalvicImageList* pIcons, const std::vector<std::wstring>& rgRoots)
{
    if (!pRoot)
        return false;
    pRoot->ClearNode();
    for (const std::wstring& szRoot : rgRoots)
    {
        CFolderNode* pNode = AppendFolder(pRoot, szRoot, szRoot, pIcons);
        // A root hangs under the invisible root for the tree, but its path is its own: it has no folder parent.
        SearchNode(pNode, 1, pIcons);
    }
    // True means only that the root was not null; a root folder that could not be opened still has
    // its node.
    return true;
}

bool InitRootFolder(CFolderNode* pRoot, const CHalvicImageList* pIcons)
{
    return InitRootFolder(pRoot, pIcons, RootFolderPaths());
}

// Goes down one level per round, comparing whole paths. For "/home/a/b" the target is "/home/a/b/"
// (10 characters), and the matches are "/home/" (6), "/home/a/" (8) and then the full 10, which
// ends the search. The path of pNode itself is not matched, only those below it.
CFolderNode* LookIntoNode(CFolderNode* pNode, const std::wstring& szPath, const CHalvicImageList* pIcons)
{
    if (!pNode || szPath.empty())
        return nullptr;
    // Taken as a folder path: without the final "/" a shorter path would also match a sibling whose name merely
    // begins with the folder's name ("a" against "a1/").
    const std::wstring szFolder = EndsWithSlash(szPath) ? szPath : szPath + L"/";
    for (CFolderNode* pCurrent = pNode;;)
    {
        // No children means either not read yet or no sub-folders, so a folder without sub-folders
        // is read again on each visit. Folders with children are not reread, which keeps pointers
        // to those nodes valid.
        if (pCurrent->m_rgChilds.empty())
            SearchNode(pCurrent, 1, pIcons);
        CFolderNode* pMatch = nullptr;
        for (CTreeNode* pChild : pCurrent->m_rgChilds)
        {
            CFolderNode* pFolder = dynamic_cast<CFolderNode*>(pChild);
            if (!pFolder)
                continue;
            const std::wstring szChild = pFolder->GetPathText();
            if (szFolder.compare(0, szChild.size(), szChild) == 0)
            {
                pMatch = pFolder;
                break;
            }
        }
        if (!pMatch)
            return nullptr;
        // The match is already a prefix of the target, so equal lengths mean equal paths.
        if (pMatch->GetPathText().size() == szFolder.size())
        {
            if (pMatch->m_rgChilds.empty())
                SearchNode(pMatch, 1, pIcons);
            return pMatch;
        }
        pCurrent = pMatch;
    }
}
