// The search page's tests share the album page on the headless window with an index of their own: rows of the
// search tree found by node, clicks on rows, expand markers and toolbar items as a user gives them, the scan
// thread's report, and message boxes answered with their texts recorded.
#pragma once

#include <string>
#include <vector>

#include "Src/Trevix/Album/Search/SearchNode.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"
#include "Tests/Trevix/Album/Search/SearchFixture.h"

class CSearchPageFixture : public CAlbumPageFixture
{
protected:
    // Starts the album on the photos and shows the search page.
    bool StartSearch(const std::vector<SearchTest::PHOTO>& rgPhotos);
    // The tree's row of the node; -1 when it is not shown.
    int Row(const CTreeNode* pNode);
    // The child of the node with that name, or null.
    static CSearchNode* Child(const CTreeNode* pParent, const std::wstring& szName);
    // A click on the node's row, on its expand marker, and on a toolbar item.
    void Choose(const CTreeNode* pNode);
    void ToggleExpand(const CTreeNode* pNode);
    void ClickTool(uint32_t nTool);
    // The scan thread's report to the album page, delivered.
    void ReportScan(uint64_t nState);
    // The next message box is answered with OK, its text appended to rgTexts.
    void AnswerNextBox(std::vector<std::wstring>& rgTexts);
    // The year's month node (its name the text of the month's key), or null.
    CSearchNode* Month(int nYear, const char* pszMonthKey);
};
