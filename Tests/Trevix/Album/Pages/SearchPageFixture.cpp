// The search page tests' fixture.
#include "Tests/Trevix/Album/Pages/SearchPageFixture.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Trevix/Album/Index/PhotoScanThread.h"

// Turns nodes and tool numbers into actions on the running page, so that tests need no
// coordinates. Nodes are looked up by pointer or name, and Choose and ToggleExpand fail the test
// when a node has no row, so its parents must be expanded first. Each action ends in Settle, which
// lets posted messages take effect before the caller checks anything. AnswerNextBox only queues an
// answer and has to be called before the action that raises the box.
bool CSearchPageFixture::StartSearch(const std::vector<SearchTest::PHOTO>& rgPhotos)
{
    SearchTest::Fill(m_index, rgPhotos);
    if (!StartPage())
        return false;
    EnterSearchMode();
    return !::testing::Test::HasFatalFailure();
}

int CSearchPageFixture::Row(const CTreeNode* pNode)
{
    CSSearchTree& tree = Search().GetTree();
    for (int i = 0; i < tree.GetItemCount(); ++i)
        if (tree.GetItemNode(i) == pNode)
            return i;
    return -1;
}

CSearchNode* CSearchPageFixture::Child(const CTreeNode* pParent, const std::wstring& szName)
{
    if (!pParent)
        return nullptr;
    for (CTreeNode* p : pParent->m_rgChilds)
        if (SearchTest::Name(p) == szName)
            return dynamic_cast<CSearchNode*>(p);
    return nullptr;
}

void CSearchPageFixture::Choose(const CTreeNode* pNode)
{
    const int nRow = Row(pNode);
    ASSERT_GE(nRow, 0) << "row of " << SearchTest::Narrow(SearchTest::Name(pNode));
    CSSearchTree& tree = Search().GetTree();
    // In a tree 300 wide the click is at x = 270, halfway down the row.
    m_h.Click(tree, wxPoint(tree.m_rectInParent.width - 30, tree.GetItemYPos(nRow) + tree.GetItemHeight() / 2));
    Settle();
}

void CSearchPageFixture::ToggleExpand(const CTreeNode* pNode)
{
    const int nRow = Row(pNode);
    ASSERT_GE(nRow, 0) << "row of " << SearchTest::Narrow(SearchTest::Name(pNode));
    // Asks the tree directly instead of clicking; the same call opens and closes a node.
    Search().GetTree().ExpandItem(nRow);
    Settle();
}

void CSearchPageFixture::ClickTool(uint32_t nTool)
{
    CPanelSprite& panel = Search().GetToolPanel();
    auto pItem = panel.GetItem(nTool);
    ASSERT_TRUE(pItem) << nTool;
    const wxRect rc = pItem->rect;
    m_h.Click(panel, wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
    Settle();
}

void CSearchPageFixture::ReportScan(uint64_t nState)
{
    Page().PostMessage(MSG_PHOTO_SCAN, nState, 0, nullptr);
    Settle();
}

void CSearchPageFixture::AnswerNextBox(std::vector<std::wstring>& rgTexts)
{
    m_h.ExpectModal(CModalScript()
                        .Do("read the text",
                            [&rgTexts](CSpriteHarness&, CPopupSprite& popup) {
                                // A pointer cast, so a different popup is recorded as a readable
                                // mismatch instead of throwing.
                                auto* pBox = dynamic_cast<CSMessageDlg*>(&popup);
                                rgTexts.push_back(pBox ? pBox->GetText() : L"(no message box)");
                            })
                        .Click(5100));
}

CSearchNode* CSearchPageFixture::Month(int nYear, const char* pszMonthKey)
{
    // Child accepts a null parent, so a missing year gives null here too.
    return Child(Child(Search().GetTimeNode(), std::to_wstring(nYear)), Str(pszMonthKey));
}
