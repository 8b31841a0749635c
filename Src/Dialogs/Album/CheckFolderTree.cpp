// The check-box folder tree: the strip of check boxes and each row's picture by its folder's check mark.
#include "Src/Dialogs/Album/CheckFolderTree.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/FolderNode.h"

// Shows each folder's check state by swapping its node's icon just before the row is drawn.
// OnCreate loads the two pictures, CheckPicture picks one and DrawItem assigns it, so a changed
// mark appears at the row's next draw.
CSCheckFolderTree::CSCheckFolderTree()
{
    SetShowSelection(false);
    m_bClickWave = false;
}

CSCheckFolderTree::~CSCheckFolderTree()
{
    m_CheckIcons.Free();
}

bool CSCheckFolderTree::OnCreate()
{
    if (!CSTree::OnCreate())
        return false;
    m_CheckIcons.Free();
    const std::wstring szPath = g_App.m_BasicRes.GetResourcePath(L"checkbox.png");
    if (!m_CheckIcons.Create(szPath.c_str(), CHECK_CELL) || m_CheckIcons.Size() <= CELL_CHECKED)
    {
        g_App.WriteLog((L"Check tree: cannot load " + szPath).c_str());
        return false;
    }
    return true;
}

CHalvicImage8* CSCheckFolderTree::CheckPicture(bool bChecked)
{
    const int nCell = bChecked ? CELL_CHECKED : CELL_UNCHECKED;
    // The strip is empty until OnCreate has loaded it, hence the bounds test.
    return nCell < m_CheckIcons.Size() ? m_CheckIcons[nCell] : nullptr;
}

bool CSCheckFolderTree::DrawItem(int nItem)
{
    // A node of another type keeps the icon it has.
    if (auto* pNode = dynamic_cast<CFolderNode*>(GetItemNode(nItem)))
        pNode->m_pIcon = CheckPicture(pNode->IsChecked());
    return CSTree::DrawItem(nItem);
}

void CSCheckFolderTree::OnShowExtraItemInfo(int /*nItem*/, int /*y*/)
{
}
