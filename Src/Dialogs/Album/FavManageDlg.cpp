// The favourites dialog: the list of names, and the rename and delete of the selected favourite.
#include "Src/Dialogs/Album/FavManageDlg.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Framework/SStringDialog.h"
#include "Src/Settings/GlobalData.h"

namespace
{
// Walks both strings in step and gives up at the first pair that differs after towlower.
bool SameNameIgnoringCase(const wchar_t* pszA, const wchar_t* pszB)
{
    for (; *pszA && *pszB; ++pszA, ++pszB)
        if (std::towlower(*pszA) != std::towlower(*pszB))
            return false;
    // At least one pointer is on its terminator here, so only strings of equal length match:
    // "Rome" against "Romeo" compares the terminator with "o" and gives false. Two empty strings
    // match.
    return *pszA == *pszB;
}
} // namespace

// The member is a reference, so a vector passed in must outlive the dialog.
CFavManageDlg::CFavManageDlg(std::vector<_FAV_FOLDER_>* pFavourites)
    : m_rgFavourites(pFavourites ? *pFavourites : g_Data.m_rgFavFolders)
{
}

CFavManageDlg::~CFavManageDlg() = default;

bool CFavManageDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    // The cast gives null when the control is absent or of another type. The dialog still opens
    // then, but SelectedFavourite returns -1 and rename and delete do nothing.
    m_pFavList = dynamic_cast<CFlatSimpleList*>(GetDlgItem(IDC_LIST));
    if (m_pFavList)
        UpdateList();
    return true;
}

void CFavManageDlg::UpdateList()
{
    if (!m_pFavList)
        return;
    m_pFavList->ResetContents();
    for (const _FAV_FOLDER_& fav : m_rgFavourites)
        m_pFavList->AddItem(fav.szName, nullptr);
    m_pFavList->UpdateTable();
    if (!m_rgFavourites.empty())
        m_pFavList->SelectItem(0, /*bEnsureVisible=*/true, /*bAnimate=*/true);
}

// Goes from the row to the favourite through the row's text; the row's index is never used as an
// index into the vector.
int CFavManageDlg::SelectedFavourite() const
{
    if (!m_pFavList)
        return -1;
    const CTreeNode* pRow = m_pFavList->GetItemNode(m_pFavList->GetCurSelIndex());
    if (!pRow || !pRow->m_strName.m_pStr)
        return -1;
    for (size_t i = 0; i < m_rgFavourites.size(); ++i)
        if (SameNameIgnoringCase(m_rgFavourites[i].szName, pRow->m_strName.m_pStr))
            return static_cast<int>(i);
    return -1;
}

void CFavManageDlg::OnBtnClicked(unsigned int nID)
{
    const int nFav = SelectedFavourite();
    if (nFav >= 0 && nID == IDC_DELETE)
    {
        // Logged before the erase, because the name is read from the element that goes away.
        if (g_App.m_bLog)
            g_App.WriteLog((std::wstring(L"Favourite deleted: ") + m_rgFavourites[nFav].szName).c_str());
        // The later favourites move down by one, so nFav must not be used after this.
        m_rgFavourites.erase(m_rgFavourites.begin() + nFav);
        UpdateList();
    }
    else if (nFav >= 0 && nID == IDC_RENAME)
    {
        // The new name is typed freely: only its length is limited, to the stored field's (the box takes no more).
        CSStringDialog dlg;
        if (dlg.Create(Str("AddFav2"), Str("AddFavTip"), m_rgFavourites[nFav].szName, NAME_CHARS) &&
            dlg.DoModal() == ID_OK)
        {
            const std::wstring szName = dlg.GetAnswer().substr(0, NAME_CHARS);
            _FAV_FOLDER_& fav = m_rgFavourites[nFav];
            if (g_App.m_bLog)
                g_App.WriteLog((L"Favourite renamed: " + std::wstring(fav.szName) + L" to " + szName).c_str());
            // Clearing the whole field supplies the terminator and removes the old tail: "Holiday"
            // renamed to "Sea" would otherwise read "Seaiday".
            std::fill(std::begin(fav.szName), std::end(fav.szName), L'\0');
            std::copy(szName.begin(), szName.end(), fav.szName);
            UpdateList();
        }
    }
    CDialogSprite::OnBtnClicked(nID);
}
