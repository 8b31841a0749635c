// The catalogue condition dialog: the rows built from a condition, their editable rules, the date text, and the
// conversion of the rows back into a condition on OK.
#include "Src/Dialogs/Album/AddCatalogDlg.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Exif/Rational.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/RationalText.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

namespace
{
using ITEM = SEARCH_CONDITION::ITEM;
using ROW = CAddCatalogDlg::ROW;

// An integer row's value when nothing marks it missing: every row is shown with its value, zero included.
constexpr int NO_INVALID_VALUE = INT_MIN;
// The separators of a date text's numbers.
constexpr const wchar_t* DATE_SEPARATORS = L": -_/\\";
// A stored file name condition and a merged tag list hold at most these many characters.
constexpr size_t FILE_NAME_TEXT_CHARS = COMP_ITEM::TEXT_CHARS;
constexpr size_t TAG_TEXT_CHARS = SEARCH_CONDITION::TAG_CHARS;

bool HasOperator(const SEARCH_CONDITION& cond, ITEM nItem)
{
    return cond.rgItems[nItem].nOperator != COMP_ITEM::OP_NONE;
}

// A date number as the date rows show it ("" for none).
std::wstring DateText(int nDate)
{
    // An unset date is stored as 0 and must show as an empty row, not as a row of zeros.
    if (nDate <= 0)
        return std::wstring();
    wchar_t sz[32];
    // Takes the packed yyyymmdd number apart: 20240315 gives "2024-03-15". A date without a day,
    // 20240300, gives "2024-03-00", which ParseTime reads back to the same number.
    std::swprintf(sz, 32, L"%d-%02d-%02d", nDate / 10000, nDate / 100 % 100, nDate % 100);
    return sz;
}

// The row's typed whole number (decimal; 0 for none).
int IntOf(const CPropItem* pItem)
{
    // Reading stops at the first character that is no digit, so "12a" gives 12, and an empty or
    // unreadable text gives 0.
    return pItem ? static_cast<int>(std::wcstol(pItem->m_szValue, nullptr, 10)) : 0;
}

// A missing row reads as choice 0, which the code below treats as nothing chosen.
int EnumOf(const CPropItem* pItem)
{
    return pItem ? pItem->m_nEnumValue : 0;
}

// Never null, so callers can test the first character for an empty text without checking the row.
const wchar_t* TextOf(const CPropItem* pItem)
{
    return pItem ? pItem->m_szValue : L"";
}

COMP_ITEM Compare(uint32_t nOperator, int32_t nValue1, int32_t nValue2)
{
    // Starting from the empty item gives the fields that are not set here, the text among them,
    // their neutral state.
    COMP_ITEM item = EmptyCompItem();
    item.nOperator = nOperator;
    item.nValue1 = nValue1;
    item.nValue2 = nValue2;
    return item;
}

COMP_ITEM Words(const wchar_t* pszText)
{
    COMP_ITEM item = EmptyCompItem();
    item.nOperator = COMP_ITEM::OP_WORDS;
    // The copy is limited to the size of the item's text field. The make and model conditions go
    // through here as well as the file name.
    CopyToWideField(pszText, item.szText, FILE_NAME_TEXT_CHARS);
    return item;
}
} // namespace

CAddCatalogDlg::CAddCatalogDlg() : m_Condition(EmptyCondition())
{
}

CAddCatalogDlg::~CAddCatalogDlg()
{
    // The list refers to the tree under m_RootItem, so it lets go of the root before the rows are
    // freed.
    m_PropList.SetRoot(nullptr);
    m_RootItem.FreeChilds();
}

// Has to come before the dialog opens: OnInitDialog builds the rows from m_Condition once, and a
// later call would not change rows that already exist.
void CAddCatalogDlg::SetCatalog(const std::wstring& szName, const SEARCH_CONDITION& cond)
{
    m_strName = szName.c_str();
    m_Condition = cond;
}

// ==================================================================== opening

bool CAddCatalogDlg::OnInitDialog()
{
    // The base class goes first, as the dialog's size and controls are used below. The tree is
    // finished before the list is created and given its root, so the list never has a half-built
    // tree to show.
    if (!CDialogSprite::OnInitDialog() || !PrepareTree())
        return false;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;
    if (!m_PropList.Create(this, nullptr, IDC_PROPERTY_LIST,
                           wxRect(LIST_LEFT, LIST_TOP, w - 2 * LIST_LEFT, h - LIST_BOTTOM_ROOM - LIST_TOP),
                           LIST_Z_ORDER))
        return false;
    AppendChild(&m_PropList);
    m_PropList.SetRoot(&m_RootItem);
    // The name column grows past its usual width to show the longest caption of the language whole, as long as
    // the values keep their room.
    const int nWidest = std::max(NAME_COLUMN, w - 2 * LIST_LEFT - MIN_VALUE_ROOM);
    // nWidest is at least NAME_COLUMN, which keeps the bounds of the clamp in order even when the
    // dialog is too narrow for MIN_VALUE_ROOM.
    m_PropList.SetLeftLen(std::clamp(m_PropList.NameColumnToFit(), NAME_COLUMN, nWidest));
    if (auto* pEdit = dynamic_cast<CEditSprite*>(GetDlgItem(IDC_NAME)))
    {
        // Ties the edit control to m_strName: UpdateData(false) below fills the control from it,
        // and UpdateData(true) on OK reads the control back.
        AddUpdateDataPair(IDC_NAME, &m_strName, DATA_TYPE_TEXT, 0, 0);
        pEdit->SetCharLimit(EDIT_LIMIT_FILE_NAME, nullptr);
        pEdit->SetMaxLen(NAME_CHARS);
        UpdateData(false);
    }
    ArrangeOKCancel();
    return true;
}

bool CAddCatalogDlg::PrepareTree()
{
    // Rows of an earlier build are dropped first, with the list detached, so that preparing twice
    // does not double the groups.
    m_PropList.SetRoot(nullptr);
    m_RootItem.FreeChilds();
    const SEARCH_CONDITION& c = m_Condition;
    const COMP_ITEM* r = c.rgItems;
    CSPropertyList& l = m_PropList;
    // A new group belongs to nobody until it is hung under m_RootItem further down, so there must
    // be no return between the two.
    const auto group = [this](unsigned int nID, const char* pszKey, bool bExpanded) -> CPropItem* {
        auto* pGroup = new CPropItem();
        pGroup->m_nID = nID;
        pGroup->m_strName = Str(pszKey);
        pGroup->m_bExpanded = bExpanded;
        return pGroup;
    };
    const auto text = [&l](unsigned int nID, const char* pszKey, const wchar_t* pszValue, CPropItem* pGroup,
                           int nChars, int nFilter) {
        if (!l.AddStringNode(nID, pszValue, Str(pszKey), pGroup, /*bForce=*/true))
            return false;
        // AddStringNode reports only success, so the new row is looked up again by its ID. A text
        // row has no number range of its own; its m_nMin and m_nMax carry the character limit and
        // the input filter instead.
        CPropItem* pItem = GetPropItem(pGroup, nID);
        pItem->m_nMin = nChars;
        pItem->m_nMax = nFilter;
        return true;
    };
    const auto number = [&l](unsigned int nID, const char* pszKey, int nValue, CPropItem* pGroup) {
        return l.AddIntNode(nID, nValue, Str(pszKey), pGroup, NO_INVALID_VALUE, /*bForce=*/true);
    };
    const auto choice = [&l](unsigned int nID, const char* pszKey, const char* pszChoices, int nValue,
                             CPropItem* pGroup) {
        return l.AddEnumNode(nID, Str(pszKey), Str(pszChoices), nValue, pGroup, /*bForce=*/true);
    };
    // Shows a stored whole number as value over scale, the reverse of fractionRange in
    // CheckAndSetCondition: with a scale of 10, a stored 28 would become the fraction 28/10.
    const auto fraction = [&l](unsigned int nID, const char* pszKey, int nValue, int nScale, CPropItem* pGroup) {
        RATIONAL q;
        q.nNumerator = nValue;
        q.nDenominator = nScale;
        return l.AddRationalNode(nID, q, Str(pszKey), pGroup, /*bForce=*/true);
    };

    m_pBasic = group(GROUP_BASIC, "Basic Information", true);
    m_pTime = group(GROUP_TIME, "TagTime", true);
    m_pExif = group(GROUP_EXIF, "Exif", false);

    // The file.
    int nFileType = 0;
    // An equality shows its stored type directly as the choice, so the numbers of the choices and
    // of the types have to agree. A range of types shows as TYPE_OTHER whatever its bounds, and OK
    // then stores the fixed range of that choice.
    if (r[ITEM::FILE_TYPE].nOperator == COMP_ITEM::OP_EQUAL)
        nFileType = r[ITEM::FILE_TYPE].nValue1;
    else if (r[ITEM::FILE_TYPE].nOperator == COMP_ITEM::OP_RANGE)
        nFileType = TYPE_OTHER;
    // Four stored items share one choice row. The tests run in rising priority, so if a condition
    // holds several of them the last match wins, and the others are gone after OK because a single
    // shape item is written back.
    int nShape = 0;
    const COMP_ITEM* pShapeRange = nullptr;
    if (HasOperator(c, ITEM::WIDTH))
        nShape = SHAPE_WIDTH, pShapeRange = &r[ITEM::WIDTH];
    if (HasOperator(c, ITEM::HEIGHT))
        nShape = SHAPE_HEIGHT, pShapeRange = &r[ITEM::HEIGHT];
    if (HasOperator(c, ITEM::LONG_SIDE))
        nShape = SHAPE_LONG_SIDE, pShapeRange = &r[ITEM::LONG_SIDE];
    // The orientation is a plain value without bounds, so the range pointer is cleared and the
    // From and To rows show 0.
    if (HasOperator(c, ITEM::LANDSCAPE))
        nShape = r[ITEM::LANDSCAPE].nValue1 + SHAPE_LANDSCAPE_0, pShapeRange = nullptr;
    // A stored file-size range shows as the range choice; it is stored back as a range.
    bool bOK = text(ROW_FILE_NAME, "SubStringFileName", r[ITEM::FILE_NAME].szText, m_pBasic, FILE_NAME_CHARS,
                    EDIT_LIMIT_ASCII) &&
               choice(ROW_FILE_TYPE, "FileType", "FileTypeEnum", nFileType, m_pBasic) &&
               choice(ROW_LENGTH_RANGE, "Filelength", "SetRange", HasOperator(c, ITEM::FILE_LENGTH) ? 1 : 0,
                      m_pBasic) &&
               number(ROW_LENGTH_FROM, "From", r[ITEM::FILE_LENGTH].nValue1, m_pBasic) &&
               number(ROW_LENGTH_TO, "To", r[ITEM::FILE_LENGTH].nValue2, m_pBasic) &&
               choice(ROW_SHAPE, "FileShape", "FileShapeEnum", nShape, m_pBasic) &&
               number(ROW_SHAPE_FROM, "From", pShapeRange ? pShapeRange->nValue1 : 0, m_pBasic) &&
               number(ROW_SHAPE_TO, "To", pShapeRange ? pShapeRange->nValue2 : 0, m_pBasic);
    // The shooting time and the tags.
    bOK = bOK && choice(ROW_DATE_RANGE, "TimeRange", "SetRange", HasOperator(c, ITEM::SHOT_DATE) ? 1 : 0, m_pTime) &&
          text(ROW_DATE_FROM, "FromTime", DateText(r[ITEM::SHOT_DATE].nValue1).c_str(), m_pTime, DATE_CHARS,
               EDIT_LIMIT_ASCII) &&
          text(ROW_DATE_TO, "ToTime", DateText(r[ITEM::SHOT_DATE].nValue2).c_str(), m_pTime, DATE_CHARS,
               EDIT_LIMIT_ASCII) &&
          text(ROW_TAGS, "TagKeyword", c.szTags, m_pTime, KEYWORD_CHARS, EDIT_LIMIT_NONE) &&
          choice(ROW_TAG_AND, "TagANDOR", "ORAND", c.bTagAnd ? 1 : 0, m_pTime);
    // The EXIF values.
    const auto yesNo = [&c, r](ITEM nItem) { return HasOperator(c, nItem) ? r[nItem].nValue1 + 1 : 0; };
    // yesNo shifts the stored value up by one to make room for choice 0, no condition: a stored 0
    // shows as choice 1 and a stored 1 as choice 2. CheckAndSetCondition takes the one off again.
    bOK = bOK && choice(ROW_HAVE_EXIF, "HaveExif", "AllYesNo", yesNo(ITEM::HAVE_EXIF), m_pExif) &&
          text(ROW_MAKE, "MakerKeyword", r[ITEM::MAKE].szText, m_pExif, KEYWORD_CHARS, EDIT_LIMIT_ASCII) &&
          text(ROW_MODEL, "ModelKeyword", r[ITEM::MODEL].szText, m_pExif, KEYWORD_CHARS, EDIT_LIMIT_ASCII) &&
          choice(ROW_FLASH, "exifFlash", "AllYesNo", yesNo(ITEM::FLASH), m_pExif) &&
          choice(ROW_ISO_RANGE, "exifISO", "SetRange", HasOperator(c, ITEM::ISO) ? 1 : 0, m_pExif) &&
          number(ROW_ISO_FROM, "From", r[ITEM::ISO].nValue1, m_pExif) &&
          number(ROW_ISO_TO, "To", r[ITEM::ISO].nValue2, m_pExif) &&
          choice(ROW_FNUMBER_RANGE, "exifFnumber", "SetRange", HasOperator(c, ITEM::F_NUMBER) ? 1 : 0, m_pExif) &&
          fraction(ROW_FNUMBER_FROM, "From", r[ITEM::F_NUMBER].nValue1, FNUMBER_SCALE, m_pExif) &&
          fraction(ROW_FNUMBER_TO, "To", r[ITEM::F_NUMBER].nValue2, FNUMBER_SCALE, m_pExif) &&
          choice(ROW_EXPOSURE_RANGE, "exifShutter", "SetRange", HasOperator(c, ITEM::EXPOSURE) ? 1 : 0, m_pExif) &&
          fraction(ROW_EXPOSURE_FROM, "From", r[ITEM::EXPOSURE].nValue1, EXPOSURE_SCALE, m_pExif) &&
          fraction(ROW_EXPOSURE_TO, "To", r[ITEM::EXPOSURE].nValue2, EXPOSURE_SCALE, m_pExif);
    // The groups are attached even when a row could not be made, because only then does
    // m_RootItem.FreeChilds release them. Testing bOK before this loop would leak all three.
    for (CPropItem* pGroup : {m_pBasic, m_pTime, m_pExif})
    {
        pGroup->m_pParent = &m_RootItem;
        m_RootItem.m_rgChilds.push_back(pGroup);
    }
    if (!bOK)
        return false;
    // Every row shows its value, an empty or zero one too.
    for (CPropItem* pGroup : {m_pBasic, m_pTime, m_pExif})
        for (CTreeNode* pNode : pGroup->m_rgChilds)
            static_cast<CPropItem*>(pNode)->m_bHasValue = true;
    // Runs last because it finds the rows through GetRow and reads their choices, so the groups
    // must be filled.
    UpdateEditable();
    return true;
}

// Looks at the direct children only and returns the first with the ID. The cast is unchecked, so
// nothing but CPropItem nodes may be put under a group.
CPropItem* CAddCatalogDlg::GetPropItem(const CPropItem* pGroup, unsigned int nID)
{
    if (!pGroup)
        return nullptr;
    for (CTreeNode* pNode : pGroup->m_rgChilds)
        if (auto* pItem = static_cast<CPropItem*>(pNode); pItem->m_nID == nID)
            return pItem;
    return nullptr;
}

// The search runs across the three groups, so a row ID has to be unique in the whole dialog;
// captions such as "From" repeat and cannot identify a row. Before PrepareTree and after Free
// there are no rows to find, and callers must be ready for null.
CPropItem* CAddCatalogDlg::GetRow(unsigned int nID) const
{
    for (const CPropItem* pGroup : {m_pBasic, m_pTime, m_pExif})
        if (CPropItem* pItem = GetPropItem(pGroup, nID))
            return pItem;
    return nullptr;
}

CPropItem* CAddCatalogDlg::GetGroup(unsigned int nGroup) const
{
    switch (nGroup)
    {
    case GROUP_BASIC:
        return m_pBasic;
    case GROUP_TIME:
        return m_pTime;
    case GROUP_EXIF:
        return m_pExif;
    default:
        return nullptr;
    }
}

// Works out every row's lock afresh from the current choices, so it can be called at any time and
// in any order of edits. It changes only the lock: a row that becomes locked keeps its value and
// shows it again when the choice is switched back.
void CAddCatalogDlg::UpdateEditable()
{
    const int nLength = EnumOf(GetRow(ROW_LENGTH_RANGE));
    const int nShape = EnumOf(GetRow(ROW_SHAPE));
    const int nDate = EnumOf(GetRow(ROW_DATE_RANGE));
    const bool bExif = EnumOf(GetRow(ROW_HAVE_EXIF)) == EXIF_YES;
    // Only width, height and long side have bounds. This relies on the three choices being
    // numbered in a row, as does the lookup table in CheckAndSetCondition.
    const bool bShapeRange = nShape >= SHAPE_WIDTH && nShape <= SHAPE_LONG_SIDE;
    const struct
    {
        unsigned int nID;
        bool bEditable;
    } rgRules[] = {
        {ROW_FILE_NAME, true},
        {ROW_FILE_TYPE, true},
        {ROW_LENGTH_RANGE, true},
        {ROW_LENGTH_FROM, nLength > 0},
        {ROW_LENGTH_TO, nLength > 0},
        {ROW_SHAPE, true},
        {ROW_SHAPE_FROM, bShapeRange},
        {ROW_SHAPE_TO, bShapeRange},
        {ROW_DATE_RANGE, true},
        {ROW_DATE_FROM, nDate > 0},
        {ROW_DATE_TO, nDate > 0},
        {ROW_TAGS, true},
        {ROW_TAG_AND, true},
        {ROW_HAVE_EXIF, true},
        {ROW_MAKE, bExif},
        {ROW_MODEL, bExif},
        {ROW_FLASH, bExif},
        {ROW_ISO_RANGE, bExif},
        {ROW_ISO_FROM, bExif && EnumOf(GetRow(ROW_ISO_RANGE)) > 0},
        {ROW_ISO_TO, bExif && EnumOf(GetRow(ROW_ISO_RANGE)) > 0},
        {ROW_FNUMBER_RANGE, bExif},
        {ROW_FNUMBER_FROM, bExif && EnumOf(GetRow(ROW_FNUMBER_RANGE)) > 0},
        {ROW_FNUMBER_TO, bExif && EnumOf(GetRow(ROW_FNUMBER_RANGE)) > 0},
        {ROW_EXPOSURE_RANGE, bExif},
        {ROW_EXPOSURE_FROM, bExif && EnumOf(GetRow(ROW_EXPOSURE_RANGE)) > 0},
        {ROW_EXPOSURE_TO, bExif && EnumOf(GetRow(ROW_EXPOSURE_RANGE)) > 0},
    };
    // The EXIF range bounds depend on two choices, so switching EXIF away from yes locks them even
    // while their own range choice stays on.
    for (const auto& rule : rgRules)
        if (CPropItem* pItem = GetRow(rule.nID))
            pItem->m_bEditable = rule.bEditable;
    m_PropList.SetRedrawFlag();
}

// ==================================================================== messages and OK

bool CAddCatalogDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The list tells of a stored value without naming itself as the sender.
    if (pMes && pMes->nMessage == MSG_PROPERTY_COMMIT && (!pMes->pFrom || pMes->pFrom == &m_PropList))
    {
        // The stored value may be one of the choices that lock other rows. The message still goes
        // on to the base class afterwards.
        UpdateEditable();
    }
    else if (pMes && pMes->pFrom == &m_PropList)
    {
        // For messages from the list, lParam carries the tree node concerned.
        m_PropList.OnGroupMessage(pMes->nMessage, reinterpret_cast<CTreeNode*>(pMes->lParam));
    }
    return CDialogSprite::ProcessMessage(pMes);
}

void CAddCatalogDlg::OnOK()
{
    // Each step can refuse and leave the dialog open. The base OnOK, which ends the dialog, is
    // reached only after the name, the pending edit and the condition have all been accepted.
    if (!UpdateData(true))
        return;
    // A refused text keeps the dialog open; the list told the user why.
    if (!m_PropList.UpdateItemData())
        return;
    // The edit just stored may have changed a choice, so the locks are brought up to date before
    // the check, which may keep the dialog open with these rows.
    UpdateEditable();
    if (!CheckAndSetCondition())
        return;
    CDialogSprite::OnOK();
}

// Returns false so that a failed check can report and leave in one statement. The caption key
// names the setting in the message.
bool CAddCatalogDlg::RefuseRow(const char* pszCaptionKey)
{
    ShowDialogMessage(FormatWithText(Str("ErrorPropSet"), Str(pszCaptionKey)), MB_ICON_ERROR, MB_BUTTONS_OK, false);
    return false;
}

bool CAddCatalogDlg::CheckAndSetCondition()
{
    // Built apart from m_Condition, so a refused row leaves the earlier condition untouched.
    // Starting empty also means that settings switched off in the rows disappear from the result.
    SEARCH_CONDITION c = EmptyCondition();
    COMP_ITEM* r = c.rgItems;
    int nSet = 0;
    // A range of two whole-number rows; false when From is not below To.
    const auto intRange = [this](ITEM nItem, COMP_ITEM* pItems, unsigned int nFrom, unsigned int nTo) {
        const int nLow = IntOf(GetRow(nFrom));
        const int nHigh = IntOf(GetRow(nTo));
        // Equal bounds are refused too, so a range that is switched on and left at 0 and 0 does
        // not pass. An empty From counts as 0: nothing to 500 is stored as 0 to 500.
        if (nLow >= nHigh)
            return false;
        pItems[nItem] = Compare(COMP_ITEM::OP_RANGE, nLow, nHigh);
        return true;
    };
    // A range of two fraction rows stored scaled and truncated; false when either does not read or From is not
    // below To.
    const auto fractionRange = [this](ITEM nItem, COMP_ITEM* pItems, unsigned int nFrom, unsigned int nTo,
                                      int nScale) {
        double dLow = 0;
        double dHigh = 0;
        // The bounds are compared as typed, before scaling, and CheckRational must accept both
        // texts first.
        if (!CheckRational(TextOf(GetRow(nFrom)), &dLow) || !CheckRational(TextOf(GetRow(nTo)), &dHigh) ||
            dLow >= dHigh)
            return false;
        pItems[nItem] = Compare(COMP_ITEM::OP_RANGE, static_cast<int32_t>(dLow * nScale),
                                static_cast<int32_t>(dHigh * nScale));
        return true;
    };

    if (TextOf(GetRow(ROW_FILE_NAME))[0])
    {
        r[ITEM::FILE_NAME] = Words(TextOf(GetRow(ROW_FILE_NAME)));
        ++nSet;
    }
    switch (EnumOf(GetRow(ROW_FILE_TYPE)))
    {
    case TYPE_JPEG:
    case TYPE_RAW:
        // The number of the choice is itself the stored type, which is what lets PrepareTree show
        // it again without a table.
        r[ITEM::FILE_TYPE] = Compare(COMP_ITEM::OP_EQUAL, EnumOf(GetRow(ROW_FILE_TYPE)), 0);
        ++nSet;
        break;
    case TYPE_OTHER:
        // The image types between JPEG and camera raw.
        r[ITEM::FILE_TYPE] = Compare(COMP_ITEM::OP_RANGE, TYPE_JPEG + 1, TYPE_RAW);
        ++nSet;
        break;
    default:
        break;
    }
    // The bounds are read only when the choice asks for a range, so values left in locked rows
    // have no effect.
    if (EnumOf(GetRow(ROW_LENGTH_RANGE)) != 0)
    {
        // The first refusal ends the check, so one press of OK brings up one message.
        if (!intRange(ITEM::FILE_LENGTH, r, ROW_LENGTH_FROM, ROW_LENGTH_TO))
            return RefuseRow("Filelength");
        ++nSet;
    }
    const int nShape = EnumOf(GetRow(ROW_SHAPE));
    if (nShape >= SHAPE_WIDTH && nShape <= SHAPE_LONG_SIDE)
    {
        // The order here must follow the choices from SHAPE_WIDTH to SHAPE_LONG_SIDE, since the
        // choice minus SHAPE_WIDTH is the index.
        const ITEM rgShapeItems[] = {ITEM::WIDTH, ITEM::HEIGHT, ITEM::LONG_SIDE};
        if (!intRange(rgShapeItems[nShape - SHAPE_WIDTH], r, ROW_SHAPE_FROM, ROW_SHAPE_TO))
            return RefuseRow("FileShape");
        ++nSet;
    }
    else if (nShape == SHAPE_LANDSCAPE_0 || nShape == SHAPE_LANDSCAPE_1)
    {
        // Takes off the offset that PrepareTree adds, so the stored value survives opening the
        // dialog and pressing OK.
        r[ITEM::LANDSCAPE] = Compare(COMP_ITEM::OP_EQUAL, nShape - SHAPE_LANDSCAPE_0, 0);
        ++nSet;
    }
    if (EnumOf(GetRow(ROW_DATE_RANGE)) != 0)
    {
        const int nFrom = ParseTime(TextOf(GetRow(ROW_DATE_FROM)));
        const int nTo = ParseTime(TextOf(GetRow(ROW_DATE_TO)));
        // ParseTime gives 0 for a text that is no date. The packed numbers sort like the calendar,
        // 20240229 before 20240301, so a plain comparison orders them; two equal dates are
        // refused.
        if (nFrom == 0 || nTo == 0 || nFrom >= nTo)
            return RefuseRow("TimeRange");
        r[ITEM::SHOT_DATE] = Compare(COMP_ITEM::OP_DATE_RANGE, nFrom, nTo);
        ++nSet;
    }
    if (TextOf(GetRow(ROW_TAGS))[0])
    {
        CopyToWideField(TextOf(GetRow(ROW_TAGS)), c.szTags, TAG_TEXT_CHARS);
        // Stored only along with tags: how the tags are joined is no condition by itself and does
        // not count in nSet.
        c.bTagAnd = EnumOf(GetRow(ROW_TAG_AND)) != 0 ? 1 : 0;
        ++nSet;
    }
    const int nExif = EnumOf(GetRow(ROW_HAVE_EXIF));
    if (nExif != 0)
    {
        // Choice 1 is stored as 0 and choice 2 as 1, the reverse of yesNo in PrepareTree.
        r[ITEM::HAVE_EXIF] = Compare(COMP_ITEM::OP_EQUAL, nExif - 1, 0);
        ++nSet;
    }
    // The camera's values count only for photos that have EXIF.
    if (nExif == EXIF_YES)
    {
        for (const auto& [nRow, nItem] : {std::pair{ROW_MAKE, ITEM::MAKE}, std::pair{ROW_MODEL, ITEM::MODEL}})
            if (TextOf(GetRow(nRow))[0])
            {
                r[nItem] = Words(TextOf(GetRow(nRow)));
                ++nSet;
            }
        // Choice 0 adds no item, so photos are not filtered by flash at all.
        if (const int nFlash = EnumOf(GetRow(ROW_FLASH)); nFlash != 0)
        {
            r[ITEM::FLASH] = Compare(COMP_ITEM::OP_EQUAL, nFlash - 1, 0);
            ++nSet;
        }
        if (EnumOf(GetRow(ROW_ISO_RANGE)) != 0)
        {
            if (!intRange(ITEM::ISO, r, ROW_ISO_FROM, ROW_ISO_TO))
                return RefuseRow("exifISO");
            ++nSet;
        }
        if (EnumOf(GetRow(ROW_FNUMBER_RANGE)) != 0)
        {
            if (!fractionRange(ITEM::F_NUMBER, r, ROW_FNUMBER_FROM, ROW_FNUMBER_TO, FNUMBER_SCALE))
                return RefuseRow("exifFnumber");
            ++nSet;
        }
        if (EnumOf(GetRow(ROW_EXPOSURE_RANGE)) != 0)
        {
            if (!fractionRange(ITEM::EXPOSURE, r, ROW_EXPOSURE_FROM, ROW_EXPOSURE_TO, EXPOSURE_SCALE))
                return RefuseRow("exifShutter");
            ++nSet;
        }
    }
    // Rows left at their defaults set no item, and such an empty condition is refused instead of
    // being stored.
    if (nSet == 0)
    {
        ShowDialogMessage(Str("NoCondition"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return false;
    }
    // The condition is taken before the name is checked. If the name is missing the dialog stays
    // open, and the next OK builds the condition again from the rows.
    m_Condition = c;
    // Reads the name field once more, so the test below does not depend on the earlier read in
    // OnOK.
    UpdateData(true);
    if (GetName().empty())
    {
        ShowDialogMessage(Str("NameNotSet"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return false;
    }
    return true;
}

// ==================================================================== date text

int CAddCatalogDlg::ParseTime(const wchar_t* pszText)
{
    if (!pszText)
        return 0;
    // Parts that are not typed stay 0: "2024-3" gives month 3 and day 0, while "2024" alone has
    // month 0 and is refused below.
    int rgParts[3] = {0, 0, 0};
    int nParts = 0;
    const wchar_t* p = pszText;
    // Stops after three numbers and ignores the rest, so "2024:03:15 10:20" still gives 20240315.
    while (*p && nParts < 3)
    {
        const size_t nLength = std::wcscspn(p, DATE_SEPARATORS);
        // An empty run comes from a leading or doubled separator and fills no part, so "2024--3"
        // reads like "2024-3".
        if (nLength > 0)
        {
            // Longer numbers are no date: they would not fit the result, and reading them is not bounded.
            if (nLength > DATE_NUMBER_DIGITS)
                return 0;
            // Letters read as 0, so "2024-xx" fails on its month.
            const std::wstring szNumber(p, nLength);
            rgParts[nParts++] = static_cast<int>(std::wcstol(szNumber.c_str(), nullptr, 10));
        }
        p += nLength;
        // Steps over the one separator that ended the number, but never past the terminator.
        if (*p)
            ++p;
    }
    const int nYear = rgParts[0];
    const int nMonth = rgParts[1];
    const int nDay = rgParts[2];
    // Day 0 is allowed and stands for a month without a day. As a bound it sorts before the first
    // of that month: 20240300 is below 20240301.
    if (nYear < FIRST_YEAR || nYear > LAST_YEAR || nMonth <= 0 || nMonth > 12 || nDay < 0 || nDay > 31)
        return 0;
    return nYear * 10000 + nMonth * 100 + nDay;
}

void CAddCatalogDlg::Free(bool bAll)
{
    // The list lets go of the tree before the rows are deleted, and the group pointers are cleared
    // last, so that GetRow afterwards finds nothing instead of reading freed rows.
    CDialogSprite::Free(bAll);
    m_PropList.SetRoot(nullptr);
    m_RootItem.FreeChilds();
    m_pBasic = m_pTime = m_pExif = nullptr;
}
