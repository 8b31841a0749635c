// The favourites dialog on the headless window: the list in stored order with the first row selected, rename and
// delete acting on the first favourite whose name matches the row without regard to case, the 31-character limit of
// a new name, and changes that Cancel keeps.
#include "Src/Dialogs/Album/FavManageDlg.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Tests/RenderWindow/Dialog/DialogTestEnv.h"

namespace
{
_FAV_FOLDER_ Fav(const wchar_t* pszName, const wchar_t* pszPath)
{
    _FAV_FOLDER_ fav;
    wcsncpy(fav.szName, pszName, FAV_NAME_LEN - 1);
    wcsncpy(fav.szPath, pszPath, CONFIG_PATH_LEN - 1);
    return fav;
}

std::vector<std::wstring> Rows(const CFlatSimpleList& list)
{
    std::vector<std::wstring> rg;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rg.emplace_back(list.GetItemNode(i)->m_strName.m_pStr);
    return rg;
}

class FavManageDlgTest : public ::testing::Test
{
protected:
    // Runs the dialog on m_rgFavs with the script; the end code.
    int Run(CModalScript script)
    {
        CFavManageDlg dlg(&m_rgFavs);
        EXPECT_TRUE(dlg.Create(CFavManageDlg::LAYOUT_NAME, wxRect()));
        return m_env.m_h.RunModal(dlg, std::move(script));
    }
    // The row selected in the running dialog.
    static void SelectRow(CPopupSprite& popup, int nRow)
    {
        auto& dlg = dynamic_cast<CFavManageDlg&>(popup);
        dlg.GetFavList()->SelectItem(nRow, /*bEnsureVisible=*/true, /*bAnimate=*/false);
    }

    CDialogTestEnv m_env;
    std::vector<_FAV_FOLDER_> m_rgFavs;
};

TEST_F(FavManageDlgTest, ListShowsTheNamesInStoredOrderWithTheFirstSelected)
{
    m_rgFavs = {Fav(L"Holidays", L"/h/"), Fav(L"Work", L"/w/"), Fav(L"Cats", L"/c/")};
    Run(CModalScript()
            .Do("look",
                [](CSpriteHarness&, CPopupSprite& popup) {
                    CFlatSimpleList* pList = dynamic_cast<CFavManageDlg&>(popup).GetFavList();
                    ASSERT_TRUE(pList);
                    EXPECT_EQ((std::vector<std::wstring>{L"Holidays", L"Work", L"Cats"}), Rows(*pList));
                    EXPECT_EQ(0, pList->GetCurSelIndex());
                })
            .Click(5101));
}

TEST_F(FavManageDlgTest, DeletingTheOnlyFavouriteLeavesAnEmptyListWithoutSelectionAndCancelKeepsIt)
{
    m_rgFavs = {Fav(L"Only", L"/o/")};
    const int nEnd = Run(CModalScript()
                             .Click(CFavManageDlg::IDC_DELETE)
                             .Do("look",
                                 [](CSpriteHarness&, CPopupSprite& popup) {
                                     CFlatSimpleList* pList = dynamic_cast<CFavManageDlg&>(popup).GetFavList();
                                     EXPECT_EQ(0, pList->GetItemCount());
                                     EXPECT_EQ(-1, pList->GetCurSelIndex());
                                 })
                             // With nothing selected the buttons do nothing.
                             .Click(CFavManageDlg::IDC_RENAME)
                             .Click(CFavManageDlg::IDC_DELETE)
                             .Click(5101));
    EXPECT_EQ(CDialogSprite::ID_CANCEL, nEnd);
    EXPECT_TRUE(m_rgFavs.empty()) << "Cancel does not bring a deleted favourite back";
}

TEST_F(FavManageDlgTest, NamesDifferingInCaseActOnTheFirstOfThem)
{
    // Deleting the second row removes the first favourite of that name, whatever its letter case.
    m_rgFavs = {Fav(L"Trips", L"/first/"), Fav(L"TRIPS", L"/second/")};
    Run(CModalScript()
            .Do("second row", [](CSpriteHarness&, CPopupSprite& popup) { SelectRow(popup, 1); })
            .Click(CFavManageDlg::IDC_DELETE)
            .Click(5100));
    ASSERT_EQ(1u, m_rgFavs.size());
    EXPECT_STREQ(L"/second/", m_rgFavs[0].szPath);

    // Renaming the second row renames the first.
    m_rgFavs = {Fav(L"Trips", L"/first/"), Fav(L"TRIPS", L"/second/")};
    Run(CModalScript()
            .Do("second row", [](CSpriteHarness&, CPopupSprite& popup) { SelectRow(popup, 1); })
            .NextModal(CModalScript().Key(WXK_END).Type(L"2").Click(5100))
            .Click(CFavManageDlg::IDC_RENAME)
            .Click(5100));
    EXPECT_STREQ(L"Trips2", m_rgFavs[0].szName);
    EXPECT_STREQ(L"TRIPS", m_rgFavs[1].szName);
}

TEST_F(FavManageDlgTest, ANewNameTakesThirtyOneCharactersAndNoThirtySecond)
{
    m_rgFavs = {Fav(L"n", L"/a/"), Fav(L"Other", L"/b/")};
    const std::wstring sz31(31, L'n');
    Run(CModalScript()
            .NextModal(CModalScript().Key(WXK_END).Type(std::wstring(30, L'n') + L"xyz").Click(5100))
            .Click(CFavManageDlg::IDC_RENAME)
            .Do("the list shows the new name",
                [&sz31](CSpriteHarness&, CPopupSprite& popup) {
                    EXPECT_EQ(sz31, Rows(*dynamic_cast<CFavManageDlg&>(popup).GetFavList())[0]);
                })
            .Click(5100));
    EXPECT_EQ(sz31, m_rgFavs[0].szName);
    EXPECT_STREQ(L"/a/", m_rgFavs[0].szPath);
}

TEST_F(FavManageDlgTest, CancelInTheNameDialogKeepsTheName)
{
    m_rgFavs = {Fav(L"Keep", L"/k/")};
    Run(CModalScript()
            .NextModal(CModalScript().Type(L"zzz").Click(5101))
            .Click(CFavManageDlg::IDC_RENAME)
            .Click(5100));
    EXPECT_STREQ(L"Keep", m_rgFavs[0].szName);
}
} // namespace
