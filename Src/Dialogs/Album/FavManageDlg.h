// CFavManageDlg: renames and deletes the album's favourite folders, laid out by "IDD_DLG_FAV": the favourites' names
// (list 1004, in stored order), rename (1006) and delete (1007), OK and Cancel. The changes are made at once in the
// favourites list (the settings store's unless the caller gives another); Cancel does not undo them. A row's
// favourite is the first one, in stored order, whose name equals the row's text without regard to letter case. The
// settings record file is written when the program ends. Main thread.
#pragma once

#include <vector>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Settings/ConfigRecord.h"

class CFlatSimpleList;

class CFavManageDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_FAV";
    static constexpr unsigned int IDC_LIST = 1004;
    static constexpr unsigned int IDC_RENAME = 1006;
    static constexpr unsigned int IDC_DELETE = 1007;
    // A new name holds at most this many characters (the name field's 32 with its terminator).
    static constexpr int NAME_CHARS = FAV_NAME_LEN - 1;

    // The favourites edited: the settings store's when null.
    explicit CFavManageDlg(std::vector<_FAV_FOLDER_>* pFavourites = nullptr);
    ~CFavManageDlg() override;

    // The base's, then the list filled; false when the base fails.
    bool OnInitDialog() override;
    // Refills the list from the favourites and selects the first row when there is one.
    void UpdateList();
    // Rename and delete act on the selected row's favourite; every click then goes to the base (OK, Cancel).
    void OnBtnClicked(unsigned int nID) override;

    CFlatSimpleList* GetFavList() const { return m_pFavList; }

private:
    // The index of the selected row's favourite; -1 when no row is selected or no name matches.
    int SelectedFavourite() const;

    std::vector<_FAV_FOLDER_>& m_rgFavourites;
    CFlatSimpleList* m_pFavList = nullptr;
};
