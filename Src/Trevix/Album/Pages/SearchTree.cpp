// The search tree's drop target and its tag drop.
#include "Src/Trevix/Album/Pages/SearchTree.h"

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"
#include "Src/Trevix/Album/Search/SearchNode.h"

namespace
{
// A tag node's condition holds at most this many tags.
constexpr int MAX_NODE_TAGS = 16;
} // namespace

CSSearchTree::CSSearchTree() : m_pIndex(&g_PhotoDB)
{
}

// A row without a node, or with a node that is not a tag node, gives null, so callers need only
// this one test.
CSearchNode* CSSearchTree::TagNodeAt(int nItem) const
{
    auto* pNode = dynamic_cast<CSearchNode*>(GetItemNode(nItem));
    return pNode && pNode->m_bTagNode ? pNode : nullptr;
}

bool CSSearchTree::OnDragOver(wxPoint pt)
{
    if (OnScrollBar(pt))
        return false;
    const int nItem = GetItemUnderPoint(pt);
    const int nTarget = TagNodeAt(nItem) ? nItem : -1;
    // The target is set only when it changes, so moving within one row does not set it again.
    if (nTarget != GetDropTargetItem())
        SetDropTargetItem(nTarget);
    // Answered for every move: the window's drop target refuses the drop when the last answer was no, so a drag
    // resting on a tag row must keep being accepted.
    return nTarget >= 0;
}

bool CSSearchTree::OnDropFile(wxPoint pt, const wxArrayString& files)
{
    if (OnScrollBar(pt))
        return true;
    const int nItem = GetItemUnderPoint(pt);
    // The mark goes whatever the drop then does. The row was found first and is passed on by
    // number.
    SetDropTargetItem(-1);
    return DropFiles(nItem, files);
}

bool CSSearchTree::DropFiles(int nItem, const wxArrayString& files)
{
    const CSearchNode* pNode = TagNodeAt(nItem);
    if (!pNode || !m_pIndex)
        return true;
    CPhotoCache::_TAG_ rgTags[MAX_NODE_TAGS];
    // Exactly one tag is accepted, as only rgTags[0] is written to the files: a condition holding
    // two tags gives 2 and is refused before any file is touched.
    if (CPhotoCache::ParseTags(pNode->m_Condition.szTags, rgTags, MAX_NODE_TAGS) != 1)
    {
        HalvicMessageBox(Str("AddTagFailed"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return true;
    }
    // From here on nothing returns early: a failed file leaves the loop with break, so the index
    // is still compacted and the wait cursor ended.
    if (m_pTopWnd)
        m_pTopWnd->BeginWaitCursor(CRectI());
    bool bSkipped = false;
    int nTagged = 0;
    for (const wxString& szFile : files)
    {
        const std::wstring szPath = szFile.ToStdWstring();
        const PhotoTagWriter::RESULT result = PhotoTagWriter::AddTag(*m_pIndex, szPath.c_str(), rgTags[0].szTag);
        if (result == PhotoTagWriter::RESULT::NOT_JPEG)
        {
            bSkipped = true;
            continue;
        }
        if (result == PhotoTagWriter::RESULT::NOT_WRITTEN)
        {
            g_App.WriteLog((L"Search tag failed: " + szPath).c_str());
            HalvicMessageBox(std::wstring(Str("AddTagFailed")) + szPath, MB_ICON_ERROR, MB_BUTTONS_OK, false);
            break;
        }
        ++nTagged;
    }
    if (bSkipped)
        HalvicMessageBox(Str("Cannotaddtag"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    m_pIndex->Maintance();
    if (m_pTopWnd)
        m_pTopWnd->EndWaitCursor();
    // Only files that took the tag are counted. For a.jpg, b.png, c.jpg and d.jpg with c.jpg
    // failing, b.png is skipped, d.jpg is not tried, and the line says 1 of 4.
    g_App.WriteLog(wxString::Format(wxS("Search tag: %s, %d of %d files"), wxString(rgTags[0].szTag), nTagged,
                                    static_cast<int>(files.size()))
                       .wc_str());
    return true;
}
