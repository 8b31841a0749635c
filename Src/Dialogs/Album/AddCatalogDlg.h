// CAddCatalogDlg: names a user catalogue of the album's search page and sets its condition, laid out by
// "IDD_DLG_SEARCH": the name (edit box 1003, file-name characters, at most 30) and a property list (100) of
// conditions in three groups: the file (name, type, size, shape), the shooting time and tags, and the EXIF values.
// A row is editable only while the rows it depends on ask for it (a range's From and To while the range is chosen,
// the EXIF rows while "has EXIF" is yes). OK turns the rows into a SEARCH_CONDITION: a range whose From is not below
// its To, or a date that does not read, is refused with "ErrorPropSet" and the row's caption; no condition at all
// with "NoCondition"; an empty name with "NameNotSet"; the dialog then stays open. The caller reads GetCondition and
// GetName after DoModal returned ID_OK. Main thread.
#pragma once

#include <string>

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/RenderWindow/DataView/PropertyList.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Trevix/Album/Search/SearchCondition.h"

class CAddCatalogDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_SEARCH";
    static constexpr unsigned int IDC_PROPERTY_LIST = 100;
    static constexpr unsigned int IDC_NAME = 1003;
    static constexpr int LIST_Z_ORDER = 2;
    // The property list lies from (10, 70) to (width - 10, height - 40); its name column is this wide, or wider
    // to show every caption whole while the value column keeps MIN_VALUE_ROOM.
    static constexpr int LIST_LEFT = 10;
    static constexpr int LIST_TOP = 70;
    static constexpr int LIST_BOTTOM_ROOM = 40;
    static constexpr int NAME_COLUMN = 165;
    static constexpr int MIN_VALUE_ROOM = 180;
    // The name holds at most this many characters.
    static constexpr uint32_t NAME_CHARS = 30;
    // The group rows.
    static constexpr unsigned int GROUP_BASIC = 1001;
    static constexpr unsigned int GROUP_EXIF = 1002;
    static constexpr unsigned int GROUP_TIME = 1003;
    // The property rows.
    enum ROW : unsigned int
    {
        ROW_FILE_NAME = 1,
        ROW_FILE_TYPE = 2,
        ROW_LENGTH_RANGE = 3,
        ROW_LENGTH_FROM = 4,
        ROW_LENGTH_TO = 5,
        ROW_SHAPE = 6,
        ROW_SHAPE_FROM = 71,
        ROW_SHAPE_TO = 72,
        ROW_HAVE_EXIF = 9,
        ROW_DATE_RANGE = 10,
        ROW_DATE_FROM = 11,
        ROW_DATE_TO = 12,
        ROW_MAKE = 13,
        ROW_MODEL = 14,
        ROW_FLASH = 15,
        ROW_ISO_RANGE = 16,
        ROW_ISO_FROM = 17,
        ROW_ISO_TO = 18,
        ROW_FNUMBER_RANGE = 19,
        ROW_FNUMBER_FROM = 20,
        ROW_FNUMBER_TO = 21,
        ROW_EXPOSURE_RANGE = 22,
        ROW_EXPOSURE_FROM = 23,
        ROW_EXPOSURE_TO = 24,
        ROW_TAGS = 25,
        ROW_TAG_AND = 26,
    };
    // Choice values the conversion relies on.
    static constexpr int TYPE_ANY = 0;
    static constexpr int TYPE_JPEG = 1;
    static constexpr int TYPE_RAW = 8;
    static constexpr int TYPE_OTHER = 100;
    static constexpr int SHAPE_WIDTH = 1;
    static constexpr int SHAPE_HEIGHT = 2;
    static constexpr int SHAPE_LONG_SIDE = 3;
    static constexpr int SHAPE_LANDSCAPE_0 = 4;
    static constexpr int SHAPE_LANDSCAPE_1 = 5;
    static constexpr int EXIF_YES = 2;
    // Text rows: most characters.
    static constexpr int FILE_NAME_CHARS = 62;
    static constexpr int KEYWORD_CHARS = 31;
    static constexpr int DATE_CHARS = 31;
    // Stored F-numbers are tenths, exposure times ten-thousandths of a second.
    static constexpr int FNUMBER_SCALE = 10;
    static constexpr int EXPOSURE_SCALE = 10000;
    // A date number's parts: year x 10000 + month x 100 + day; years outside this span do not read.
    static constexpr int FIRST_YEAR = 1980;
    static constexpr int LAST_YEAR = 2100;
    // A number of a date text holds at most this many digits; a longer one makes the date unreadable.
    static constexpr size_t DATE_NUMBER_DIGITS = 9;

    CAddCatalogDlg();
    ~CAddCatalogDlg() override;

    // The catalogue edited: its name and condition. Before DoModal; a new catalogue keeps the empty name and the
    // all-zero condition.
    void SetCatalog(const std::wstring& szName, const SEARCH_CONDITION& cond);
    const SEARCH_CONDITION& GetCondition() const { return m_Condition; }
    std::wstring GetName() const { return m_strName.m_pStr ? m_strName.m_pStr : L""; }

    // The rows from the condition, the property list and the name's edit box; false when the base or the list
    // fails.
    bool OnInitDialog() override;
    // Builds the three groups and their rows from the condition, then the editable flags.
    bool PrepareTree();
    // The row of a group with that id, or null.
    static CPropItem* GetPropItem(const CPropItem* pGroup, unsigned int nID);
    // The row of any group with that id, or null.
    CPropItem* GetRow(unsigned int nID) const;
    // Sets each row's editable flag by the rows it depends on and redraws the list.
    void UpdateEditable();
    // The edited texts stored back into their rows, then CheckAndSetCondition; the dialog ends only when both pass.
    void OnOK() override;
    // Rebuilds the condition from the rows; false, after the message that says why, when it cannot.
    bool CheckAndSetCondition();
    // A date text (year, month and day, separated by any of ": -_/\") as year x 10000 + month x 100 + day; 0 when it
    // does not read (a year outside 1980..2100, a month of 0 or above 12, a day above 31, a number of over 9 digits).
    static int ParseTime(const wchar_t* pszText);
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    CSPropertyList& GetPropertyList() { return m_PropList; }
    CPropItem* GetGroup(unsigned int nGroup) const;

private:
    // Refuses OK with "ErrorPropSet" and the caption of the row's key.
    static bool RefuseRow(const char* pszCaptionKey);

    CSPropertyList m_PropList;
    CPropItem m_RootItem;
    CPropItem* m_pBasic = nullptr;
    CPropItem* m_pExif = nullptr;
    CPropItem* m_pTime = nullptr;
    SEARCH_CONDITION m_Condition;
    VAR_STR m_strName;
};
