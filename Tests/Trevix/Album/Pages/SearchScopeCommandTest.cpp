// The album page's ways into the search scope dialog on the headless window: the first visit to the search tab with
// no search path (the "Firsttimesearching" notice, then the dialog; OK stores the chosen folders, says
// "restartneed" and writes the record file) and the album menu's command 1201, whose Cancel changes nothing.
#include <cstdio>
#include <filesystem>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Album/SearchScopeDlg.h"
#include "Src/Dialogs/Framework/SMessageDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Trevix/Album/Pages/AlbumCommandRules.h"
#include "Tests/Trevix/Album/Pages/AlbumPageFixture.h"

namespace fs = std::filesystem;

namespace
{
class SearchScopeCommandTest : public CAlbumPageFixture
{
protected:
    // A message box's text is recorded and it is answered with OK.
    static CModalScript ReadBox(std::vector<std::wstring>& rgTexts)
    {
        return std::move(CModalScript()
                             .Do("read",
                                 [&rgTexts](CSpriteHarness&, CPopupSprite& popup) {
                                     auto* pBox = dynamic_cast<CSMessageDlg*>(&popup);
                                     rgTexts.push_back(pBox ? pBox->GetText() : L"(no message box)");
                                 })
                             .Click(CDialogSprite::ID_OK));
    }
    // In the scope dialog: the folders chosen with a click on each (their ways opened first).
    static void ChooseFolders(CPopupSprite& popup, const std::vector<std::wstring>& rgPaths, CSpriteHarness& h)
    {
        auto& dlg = dynamic_cast<CSearchScopeDlg&>(popup);
        for (const std::wstring& szPath : rgPaths)
        {
            CFolderNode* pNode = dlg.LookIntoNode(&dlg.GetRootNode(), szPath);
            ASSERT_TRUE(pNode);
            for (CTreeNode* p = pNode->m_pParent; p; p = p->m_pParent)
                p->m_bExpanded = true;
            dlg.GetTree().UpdateTable();
            dlg.OnFolderClick(pNode);
        }
        h.Pump();
    }
    static std::vector<std::wstring> RecordFilePaths()
    {
        CONFIG_RECORD rec;
        FILE* pFile = std::fopen(wxString(g_Data.m_szConfigPath).fn_str(), "rb");
        if (!pFile)
            return {};
        ReadConfigRecord(pFile, rec);
        std::fclose(pFile);
        std::vector<std::wstring> rg;
        for (const _SEARCH_PATH_& path : rec.rgSearchPaths)
            rg.emplace_back(path.szPath);
        return rg;
    }
};

TEST_F(SearchScopeCommandTest, FirstVisitToTheSearchTabAsksForFoldersAndOKStoresThemInTreeOrder)
{
    MakeFolder("home/Trips");
    MakeFolder("volumes/Card/DCIM");
    ReplaceSearchPaths({});
    ASSERT_TRUE(StartPage());
    std::vector<std::wstring> rgTexts;
    m_h.ExpectModal(ReadBox(rgTexts));
    m_h.ExpectModal(CModalScript()
                        .Do("choose",
                            [this](CSpriteHarness& h, CPopupSprite& popup) {
                                // The volume's folder first: the stored order is the tree's all the same.
                                ChooseFolders(popup, {FolderPath("volumes/Card"), FolderPath("home/Trips")}, h);
                            })
                        .NextModal(ReadBox(rgTexts))
                        .Click(CDialogSprite::ID_OK));
    EnterSearchMode();
    EXPECT_EQ((std::vector<std::wstring>{Str("Firsttimesearching"), Str("restartneed")}), rgTexts);
    const std::vector<std::wstring> rgExpected = {FolderPath("home/Trips"), FolderPath("volumes/Card")};
    std::vector<std::wstring> rgStored;
    for (const _SEARCH_PATH_& path : CopySearchPaths())
        rgStored.emplace_back(path.szPath);
    EXPECT_EQ(rgExpected, rgStored);
    EXPECT_EQ(rgExpected, RecordFilePaths()) << "the record file is written at once";

    // With paths set, a later visit asks nothing.
    Page().PostMessage(11, AlbumCmd::FOLDER_MODE, 0, nullptr);
    Settle();
    Page().PostMessage(11, AlbumCmd::SEARCH_MODE, 0, nullptr);
    Settle();
    EXPECT_EQ(2u, rgTexts.size());
}

TEST_F(SearchScopeCommandTest, AlbumMenuCommandOpensTheDialogAndCancelKeepsThePaths)
{
    ASSERT_TRUE(StartPage());
    const std::vector<_SEARCH_PATH_> rgBefore = CopySearchPaths();
    ASSERT_EQ(1u, rgBefore.size());
    bool bChecked = false;
    m_h.ExpectModal(CModalScript()
                        .Do("the stored path is checked",
                            [&](CSpriteHarness&, CPopupSprite& popup) {
                                auto& dlg = dynamic_cast<CSearchScopeDlg&>(popup);
                                CFolderNode* pHome = dlg.LookIntoNode(&dlg.GetRootNode(), FolderPath("home"));
                                bChecked = pHome && pHome->m_bChecked;
                            })
                        .Click(CDialogSprite::ID_CANCEL));
    Page().PostMessage(11, AlbumCmd::SEARCH_SCOPE, 0, nullptr);
    Settle();
    EXPECT_TRUE(bChecked);
    ASSERT_EQ(1u, CopySearchPaths().size());
    EXPECT_STREQ(rgBefore[0].szPath, CopySearchPaths()[0].szPath);
}
} // namespace
