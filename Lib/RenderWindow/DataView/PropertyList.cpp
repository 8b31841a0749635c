// The property list: building items, reading choice texts and fractions, editing in place with the edit box or the
// choice menu, committing checked values, and drawing the two columns.
#include "Lib/RenderWindow/DataView/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Resource/SafeFormat.h"

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// The edit mark drawn near the right end of each editable property row; OnCreate fails when it
// cannot be loaded.
const wchar_t* const EDIT_PICTURE = L"propedit.png";
// Characters the edit box lets into whole numbers and into fractions.
const wchar_t* const WHOLE_CHARS = L"0123456789-+";
// Lets a fraction such as 1/250 or a decimal such as 0.5 be typed. A list of characters cannot
// judge their order, so CommitText still checks the whole text.
const wchar_t* const RATIONAL_CHARS = L"0123456789-+./";
// A choice text is read within this many characters.
constexpr int ENUM_TEXT_CHARS = 1024;
// "Unknown" of a time without a date is kept within this many characters.
constexpr int UNKNOWN_TIME_CHARS = 32;
// Layout: the value text's room is the list's width less the name column and this; the edit box ends at the scroll
// bar; the value text starts this far into its column; the edit mark ends this far before the column's end.
constexpr int VALUE_TEXT_MARGIN = 40;
constexpr int VALUE_TEXT_INSET = 5;
constexpr int EDIT_MARK_FROM_RIGHT = 32;
// WidestNameEnd and DrawItem both add this after an icon; they must agree, or the fitted name
// column would not match what is drawn.
constexpr int ICON_GAP = 4;
// Band strengths of group rows and of the selected row.
constexpr int GROUP_BAND = 45;
constexpr int SELECTED_BAND = 20;
// The edit box reaches this far above and below its row.
constexpr int EDIT_OVERHANG = 2;
// Skin greys: names and values of editable rows, of other rows, and of inactive rows.
constexpr int SKIN_TEXT = 0;
// The three SKIN_TEXT values are indexes into the skin's m_rgSkinColor, chosen per row in
// DrawItem.
constexpr int SKIN_TEXT_FIXED = 1;
constexpr int SKIN_TEXT_INACTIVE = 2;
const CPixel8 DIVIDER_MIDDLE(32, 32, 32, 255);
const CPixel8 DIVIDER_ENDS(24, 24, 24, 255);
constexpr double DIVIDER_EXPONENT = 2.0;
const CPixel8 ROW_SEPARATOR(32, 32, 32, 255);

// Holds two %d for the two integers CommitText passes, minimum first and maximum second; keep that
// order and count.
const wchar_t* const RANGE_FALLBACK = L"Please enter a number from %d to %d.";

// A string-table text, empty when the table lacks it.
std::wstring OrEmpty(const wchar_t* psz)
{
    // Building a std::wstring from a null pointer is undefined, so a null text becomes "" here,
    // before any caller can use it.
    return psz ? psz : L"";
}

std::wstring Printf(const wchar_t* pszFormat, ...)
{
    // Sized as an item's value field, where most of these texts are stored next.
    wchar_t sz[CPropItem::VALUE_CHARS];
    va_list args;
    va_start(args, pszFormat);
    std::vswprintf(sz, CPropItem::VALUE_CHARS, pszFormat, args);
    va_end(args);
    return sz;
}

// Writes only the text. Whoever changes the value of a listed item must also drop its picture with
// ReleaseValueBmp and set m_bHasValue, as UpdateItemData does after CommitText.
void StoreValue(CPropItem* pItem, const std::wstring& szValue)
{
    sscpy(pItem->m_szValue, CPropItem::VALUE_CHARS, szValue.c_str());
}
} // namespace

// ==================================================================== building

CSPropertyList::CSPropertyList()
{
    // DrawItem paints its own band behind the selected row.
    SetShowSelection(false);
    m_bClickWave = false;
}

CSPropertyList::~CSPropertyList()
{
    // m_Edit is a member, not a heap child, and members are destroyed before the base destructor
    // runs. Taking it off the child list first keeps the base from meeting a pointer to a
    // destroyed sprite.
    RemoveChild(&m_Edit);
}

// Appends a bare item to the parent's children and returns it for the Add...Node methods to fill.
// It gives null for a null parent or a failed allocation, and it does not rebuild the row table.
CPropItem* CSPropertyList::AddItem(unsigned int nID, const wchar_t* pszName, CPropItem* pParent, uint8_t nType)
{
    if (!pParent)
        return nullptr;
    auto* pItem = new (std::nothrow) CPropItem();
    if (!pItem)
        return nullptr;
    pItem->m_strName = pszName ? pszName : L"";
    pItem->m_nID = nID;
    pItem->m_nType = nType;
    pItem->m_pParent = pParent;
    pParent->m_rgChilds.push_back(pItem);
    return pItem;
}

// nInvalid is the caller's mark for "no value". Such a value adds no row and gives false, unless
// bForce is set: then the row is added with m_bHasValue false and ShownValue writes "Unknown" for
// it.
bool CSPropertyList::AddShortNode(unsigned int nID, int nValue, const wchar_t* pszName, CPropItem* pParent,
                                  int nInvalid, bool bForce)
{
    const bool bHasValue = nValue != nInvalid;
    if (!bHasValue && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_UINT);
    if (!pItem)
        return false;
    pItem->m_bHasValue = bHasValue;
    StoreValue(pItem, Printf(L"%u", static_cast<unsigned int>(nValue)));
    // The range does two jobs: CommitText refuses numbers outside it, and OnEditItem opens the
    // edit box for a row of this kind only when it finds exactly this pair.
    pItem->m_nMin = UINT_MIN_VALUE;
    pItem->m_nMax = UINT_MAX_VALUE;
    return true;
}

bool CSPropertyList::AddIntNode(unsigned int nID, int nValue, const wchar_t* pszName, CPropItem* pParent, int nInvalid,
                                bool bForce)
{
    const bool bHasValue = nValue != nInvalid;
    if (!bHasValue && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_INT);
    if (!pItem)
        return false;
    pItem->m_bHasValue = bHasValue;
    StoreValue(pItem, Printf(L"%d", nValue));
    // OnEditItem also accepts a minimum of 0 for this kind, so a caller may narrow the row to
    // non-negative numbers and keep it editable; another maximum leaves it without an editor.
    pItem->m_nMin = INT_MIN_VALUE;
    pItem->m_nMax = INT_MAX_VALUE;
    return true;
}

bool CSPropertyList::AddStringNode(unsigned int nID, const wchar_t* pszValue, const wchar_t* pszName,
                                   CPropItem* pParent, bool bForce)
{
    // Null and empty both count as no value.
    const bool bHasValue = pszValue && pszValue[0];
    if (!bHasValue && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_TEXT);
    if (!pItem)
        return false;
    pItem->m_bHasValue = bHasValue;
    sscpy(pItem->m_szValue, CPropItem::VALUE_CHARS, pszValue);
    // Text rows have no numeric range, so the two fields are reused: m_nMin holds the longest text
    // allowed and m_nMax the character filter. OnEditItem reads them that way.
    pItem->m_nMin = TEXT_MAX_LENGTH;
    pItem->m_nMax = TEXT_FILTER;
    return true;
}

// Milliseconds play no part: 2021-07-04 00:00:00.500 gives "2021-07-04", while 00:45:10 on that
// day gives "2021-07-04 00:45:10".
std::wstring CSPropertyList::FormatTime(const _SYSTEMTIME& st)
{
    // A time of day of 00:00:00 is a date without a time; any other (00:45:10 too) is shown.
    if (st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0)
        return Printf(L"%d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return Printf(L"%d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

bool CSPropertyList::AddTimeNode(unsigned int nID, const _SYSTEMTIME& st, const wchar_t* pszName, CPropItem* pParent,
                                 bool bForce)
{
    // A year of 0 marks a time that was never set.
    const bool bHasValue = st.wYear != 0;
    if (!bHasValue && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_TEXT);
    if (!pItem)
        return false;
    if (bHasValue)
    {
        StoreValue(pItem, FormatTime(st));
    }
    else
    {
        // A forced row without a date stores the word itself as its value text, unlike the number
        // rows, which leave the word to ShownValue.
        wchar_t szUnknown[UNKNOWN_TIME_CHARS];
        sscpy(szUnknown, UNKNOWN_TIME_CHARS, OrEmpty(Str("Unknown")).c_str());
        StoreValue(pItem, szUnknown);
    }
    pItem->m_nMin = TEXT_MAX_LENGTH;
    pItem->m_nMax = TEXT_FILTER;
    // Keeps OnLButtonDown from starting an edit, and makes DrawItem use the fixed-row grey and
    // leave out the edit mark.
    pItem->m_bEditable = false;
    return true;
}

bool CSPropertyList::AddEnumNode(unsigned int nID, const wchar_t* pszName, const wchar_t* pszEnum, int nValue,
                                 CPropItem* pParent, bool bForce)
{
    // Here -1 is the mark for no value, so a choice numbered -1 is listed only with bForce.
    if (nValue == -1 && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_ENUM);
    if (!pItem)
        return false;
    // The number of choices read is not checked: with none, or with none equal to nValue, the row
    // still exists and ShownValue gives "Unknown".
    ParseEnumString(pItem, pszEnum);
    pItem->m_nEnumValue = nValue;
    return true;
}

// Values above 1 are written with one decimal, so 28/10 gives "2.8" and 1.04 gives "1.0"; values
// up to and including 1 stay a fraction, as exposure times are usually written. The parameter is a
// copy, so Optimize leaves the caller's fraction alone.
std::wstring CSPropertyList::FormatRational(RATIONAL r)
{
    const double d = r.GetDouble();
    if (d > 1)
        return Printf(L"%.1f", d);
    r.Optimize();
    // A zero is written without its denominator.
    if (r.nNumerator == 0)
        return L"0";
    return Printf(L"%d/%d", r.nNumerator, r.nDenominator);
}

bool CSPropertyList::AddRationalNode(unsigned int nID, RATIONAL r, const wchar_t* pszName, CPropItem* pParent,
                                     bool bForce)
{
    // A zero denominator marks a missing fraction. No range is set for this kind, and CommitText
    // checks none.
    const bool bHasValue = r.nDenominator != 0;
    if (!bHasValue && !bForce)
        return false;
    CPropItem* pItem = AddItem(nID, pszName, pParent, PROP_KIND_RATIONAL);
    if (!pItem)
        return false;
    pItem->m_bHasValue = bHasValue;
    StoreValue(pItem, FormatRational(r));
    return true;
}

// Reads "name^number|name^number" into the item's choices, replacing earlier ones, and returns
// their count. With "Auto^0|Manual^1" the first '^' is at 4 and the '|' at 6, giving Auto = 0;
// reading goes on at 7, finds '^' at 13 and no further '|', so the number runs to the end at 15,
// giving Manual = 1. The result is 2.
int CSPropertyList::ParseEnumString(CPropItem* pItem, const wchar_t* pszEnum)
{
    if (!pItem)
        return 0;
    pItem->m_rgEnum.clear();
    // The bounded copy cuts a longer list, so its last choices can be lost or shortened.
    wchar_t szText[ENUM_TEXT_CHARS];
    sscpy(szText, ENUM_TEXT_CHARS, pszEnum);
    const std::wstring sz(szText);
    size_t i = 0;
    while (i < sz.size())
    {
        const size_t nNameEnd = sz.find_first_of(L"^|", i);
        if (nNameEnd == std::wstring::npos || sz[nNameEnd] != L'^')
            break; // a name not ended by '^': the rest is ignored
        CPropItem::_ENUM_ITEM_ choice;
        sscpy(choice.szName, CPropItem::ENUM_NAME_CHARS, sz.substr(i, nNameEnd - i).c_str());
        size_t nValueEnd = sz.find(L'|', nNameEnd + 1);
        // The last choice needs no closing '|'.
        if (nValueEnd == std::wstring::npos)
            nValueEnd = sz.size();
        const std::wstring szValue = sz.substr(nNameEnd + 1, nValueEnd - nNameEnd - 1);
        // A number without digits reads as 0, so "Auto^" means the same as "Auto^0".
        choice.nValue = static_cast<int32_t>(std::wcstol(szValue.c_str(), nullptr, 10));
        pItem->m_rgEnum.push_back(choice);
        i = nValueEnd + 1;
    }
    return static_cast<int>(pItem->m_rgEnum.size());
}

// ==================================================================== values shown

CPropItem* CSPropertyList::GetPropItem(int nItem) const
{
    // The cast gives null for a row that is a plain tree node, such as a group, so callers must
    // test the result.
    return dynamic_cast<CPropItem*>(GetItemNode(nItem));
}

// A choice row is looked up by number on each call and ignores m_bHasValue; if two choices share a
// number, the first one wins. The other kinds show their stored text only while m_bHasValue is
// set.
std::wstring CSPropertyList::ShownValue(const CPropItem* pItem)
{
    switch (pItem->m_nType)
    {
    case PROP_KIND_UINT:
    case PROP_KIND_INT:
    case PROP_KIND_RATIONAL:
    case PROP_KIND_TEXT:
        if (pItem->m_bHasValue)
            return pItem->m_szValue;
        break;
    case PROP_KIND_ENUM:
        for (const CPropItem::_ENUM_ITEM_& choice : pItem->m_rgEnum)
            if (choice.nValue == pItem->m_nEnumValue)
                return choice.szName;
        break;
    default:
        break;
    }
    return OrEmpty(Str("Unknown"));
}

// Renders the shown value into the picture DrawItem reuses until ReleaseValueBmp drops it. The
// text is drawn into a local image first, so m_csLock is held only for the copy.
bool CSPropertyList::CreateItemValueBmp(CPropItem* pItem)
{
    if (!pItem)
        return false;
    const std::wstring szText = ShownValue(pItem);
    // With a list 400 wide and a name column of 150 this leaves 400 - 150 - 40 = 210 pixels. A
    // narrow list could make it zero or negative, hence the floor of 1.
    const int nMaxWidth = std::max(1, m_rectInParent.width - m_nLeftLen - VALUE_TEXT_MARGIN);
    CHalvicImage8 img;
    bool bCut = false;
    if (!g_App.m_BasicRes.StringToBitmap(szText.c_str(), &img, nullptr, 0, nMaxWidth, &bCut, /*bBold=*/true))
        return false;
    Guard lock(m_csLock);
    if (!pItem->m_bmpValue.DuplicateFrom(&img))
        return false;
    // OnMouseMove shows the full value in a tip only for items marked as cut here.
    pItem->m_bValueCut = bCut;
    return true;
}

// The next DrawItem of the row finds no picture and renders one from the current value, so call
// this after every change of a shown value.
void CSPropertyList::ReleaseValueBmp(CPropItem* pItem)
{
    Guard lock(m_csLock);
    pItem->m_bmpValue.Free();
}

// ==================================================================== editing

void CSPropertyList::OnEditItem(int nItem)
{
    // Ends the edit in progress, if there is one, then starts one on row nItem; -1 only ends.
    // Asking for the item whose edit box is already open changes nothing, so the typed text is not
    // reset.
    CPropItem* pItem = nItem >= 0 ? GetPropItem(nItem) : nullptr;
    if (pItem && pItem == m_pEditItem && m_pEditor)
        return;
    if (m_pEditItem)
    {
        if (m_pEditor)
            m_pEditor->ShowSprite(false);
        // Must run before the three fields below are cleared, since it reads the item, the editor
        // and the mode from them. Its result is not used: a refused text is dropped and the item
        // keeps its old value.
        UpdateItemData();
        m_pEditItem = nullptr;
        m_pEditor = nullptr;
        m_nEditMode = EDIT_NONE;
        SetRedrawFlag();
    }
    if (pItem)
    {
        const int h = GetItemHeight();
        const int nTop = GetItemYPos(nItem);
        const int nLeft = m_nLeftLen + GetItem(nItem).nLevel * LEVEL_INDENT + 1;
        const int nRight = m_rectInParent.width - CSScrollBar::THICKNESS;
        int nMode = EDIT_NONE;
        switch (pItem->m_nType)
        {
        case PROP_KIND_UINT:
            // A row with any other range gets no editor, though it still becomes m_pEditItem
            // below.
            nMode = pItem->m_nMin == UINT_MIN_VALUE && pItem->m_nMax == UINT_MAX_VALUE ? EDIT_BOX : EDIT_NO_EDITOR;
            if (nMode == EDIT_BOX)
                m_Edit.SetCharLimit(EDIT_LIMIT_LISTED, WHOLE_CHARS);
            break;
        case PROP_KIND_INT:
            nMode = (pItem->m_nMin == INT_MIN_VALUE || pItem->m_nMin == 0) && pItem->m_nMax == INT_MAX_VALUE
                        ? EDIT_BOX
                        : EDIT_NO_EDITOR;
            if (nMode == EDIT_BOX)
                m_Edit.SetCharLimit(EDIT_LIMIT_LISTED, WHOLE_CHARS);
            break;
        case PROP_KIND_RATIONAL:
            m_Edit.SetCharLimit(EDIT_LIMIT_LISTED, RATIONAL_CHARS);
            nMode = EDIT_BOX;
            break;
        case PROP_KIND_TEXT:
            // For text rows m_nMax is the character filter, not a number limit.
            m_Edit.SetCharLimit(pItem->m_nMax, nullptr);
            nMode = EDIT_BOX;
            break;
        case PROP_KIND_ENUM:
            nMode = EDIT_MENU;
            break;
        default:
            break;
        }
        m_nEditMode = nMode;
        m_pEditor = nullptr;
        if (nMode == EDIT_MENU)
        {
            // The one menu serves all choice rows, so the choices of the row edited before are
            // cleared first.
            m_Menu.Free(false);
            // The command number carries the choice: its value plus ENUM_COMMAND_BASE, which
            // ProcessMessage subtracts again.
            for (const CPropItem::_ENUM_ITEM_& choice : pItem->m_rgEnum)
                m_Menu.AddMenuItemI(nullptr, static_cast<uint32_t>(choice.nValue + ENUM_COMMAND_BASE), choice.szName,
                                    nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
            if (m_pTopWnd)
                PopupMenu(m_pTopWnd, &m_Menu, ClientToTop(wxPoint(nLeft, nTop)), /*bDown=*/true, /*bRight=*/true, this);
        }
        else if (nMode == EDIT_BOX)
        {
            // Whole numbers and fractions are read within the value field; a text takes the item's own maximum.
            const int nMaxLen = pItem->m_nType == PROP_KIND_TEXT ? pItem->m_nMin : CPropItem::VALUE_CHARS - 1;
            // A row 24 high at 48 gets a box from 46 with a height of 28.
            m_Edit.MoveSprite(nLeft, nTop - EDIT_OVERHANG, nRight - nLeft, h + 2 * EDIT_OVERHANG);
            m_Edit.SetText(pItem->m_szValue, /*bSelectAll=*/false);
            // The floor of 0 matters because the length is passed unsigned: -1 would turn into
            // 4294967295.
            m_Edit.SetMaxLen(static_cast<uint32_t>(std::max(nMaxLen, 0)));
            m_Edit.ShowSprite(true);
            m_pEditor = &m_Edit;
            if (m_pTopWnd)
                m_pTopWnd->Focus(&m_Edit, false);
            else
                m_Edit.Focus(true);
        }
    }
    // Set last, because ending the former edit above needs the old pointer. It is null when nItem
    // names no property row, and ProcessMessage applies a menu choice to this item.
    m_pEditItem = pItem;
}

// A select message on a node without children is reported as handled but changes nothing. Opening
// or closing changes which rows exist, so the table is rebuilt at once.
bool CSPropertyList::OnGroupMessage(uint32_t nMessage, CTreeNode* pNode)
{
    if (nMessage == MSG_TREE_SELECT)
    {
        // A group row opens or closes at a click anywhere on it.
        if (pNode && !pNode->m_rgChilds.empty())
        {
            pNode->m_bExpanded = !pNode->m_bExpanded;
            UpdateTable();
        }
        return true;
    }
    if (nMessage == MSG_TREE_EXPAND)
    {
        // The expanded flag is not touched here, unlike in the select case; only the rows are
        // rebuilt.
        UpdateTable();
        return true;
    }
    return false;
}

// Tells the parent about the edit, then takes the text of the edit box into the item. False means
// only that CommitText refused the text; with no item or no open box there is nothing to read and
// the result is true.
bool CSPropertyList::UpdateItemData()
{
    CPropItem* pItem = m_pEditItem;
    // Posted before the text is checked, so receivers also get it for a refused text, and with a
    // null pointer when no item is edited. A menu choice posts once from ProcessMessage and again
    // when OnEditItem ends that edit.
    if (auto* pParent = dynamic_cast<CMessageSprite*>(m_pParent))
        pParent->PostMessage(MSG_PROPERTY_COMMIT, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(pItem)), nullptr);
    if (!pItem || !m_pEditor || m_nEditMode != EDIT_BOX)
        return true;
    wchar_t szText[CPropItem::VALUE_CHARS] = {};
    m_Edit.GetValueString(szText, CPropItem::VALUE_CHARS, 0);
    if (!CommitText(pItem, szText))
        return false;
    // Reached only with an accepted text: the old picture goes, so that the next drawing shows the
    // new value.
    ReleaseValueBmp(pItem);
    pItem->m_bHasValue = true;
    SetRedrawFlag();
    return true;
}

// Checks the text by the item's kind and stores it in normal form; on false the item is unchanged.
// Number and fraction errors are shown to the user here, so callers need no message of their own.
bool CSPropertyList::CommitText(CPropItem* pItem, const wchar_t* pszText)
{
    switch (pItem->m_nType)
    {
    case PROP_KIND_UINT:
    case PROP_KIND_INT:
    {
        // Reading stops at the first character that does not belong to the number, so "12-3" gives
        // 12.
        const long v = std::wcstol(pszText, nullptr, 10);
        const wchar_t ch = pszText[0];
        // A text that reads as 0 must be a 0 (or empty, or a lone sign); anything else is no number.
        if (ch != 0 && ch != L'-' && ch != L'+' && ch != L'0' && v == 0)
        {
            ShowDialogMessage(OrEmpty(Str("propUpdateErr")), MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
        if (v < pItem->m_nMin || v > pItem->m_nMax)
        {
            ShowDialogMessage(SafeFormat(OrEmpty(Str("dlgUpdateRange")), {pItem->m_nMin, pItem->m_nMax}, RANGE_FALLBACK),
                              MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
        // Written back from the number, not from the typed text: "+007" is stored as "7".
        StoreValue(pItem, Printf(L"%d", static_cast<int>(v)));
        return true;
    }
    case PROP_KIND_RATIONAL:
    {
        double d = 0;
        if (!CheckRational(pszText, &d))
        {
            ShowDialogMessage(OrEmpty(Str("propUpdateErr")), MB_ICON_ERROR, MB_BUTTONS_OK, false);
            return false;
        }
        // The same split as in FormatRational, so an edited value looks like a freshly added one:
        // 5.67 becomes "5.7". Smaller values go through a double and back to a fraction, so the
        // typed spelling is not kept.
        if (d > 1)
        {
            StoreValue(pItem, Printf(L"%.1f", d));
            return true;
        }
        RATIONAL r;
        r.SetDouble(d);
        r.Optimize();
        StoreValue(pItem, r.nNumerator == 0 ? std::wstring(L"0") : Printf(L"%d/%d", r.nNumerator, r.nDenominator));
        return true;
    }
    case PROP_KIND_TEXT:
        StoreValue(pItem, pszText);
        return true;
    default:
        return false;
    }
}

bool CSPropertyList::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Only a command from this list's own menu, while a choice row is being edited, is taken here.
    // Every message, that one included, still goes on to the tree.
    CPropItem* pItem = m_pEditItem;
    if (pMes && pMes->nMessage == MSG_MENU_COMMAND && pMes->pFrom == &m_Menu && pItem &&
        pItem->m_nType == PROP_KIND_ENUM)
    {
        // Undoes the offset added in OnEditItem. The signed 64-bit step lets a choice with a
        // negative number come back negative.
        pItem->m_nEnumValue = static_cast<int32_t>(static_cast<int64_t>(pMes->wParam) - ENUM_COMMAND_BASE);
        ReleaseValueBmp(pItem);
        pItem->m_bHasValue = true;
        // Keeps m_szValue in step with the number, since the tip in OnMouseMove shows m_szValue.
        for (const CPropItem::_ENUM_ITEM_& choice : pItem->m_rgEnum)
            if (choice.nValue == pItem->m_nEnumValue)
            {
                StoreValue(pItem, choice.szName);
                break;
            }
        SetRedrawFlag();
        // In menu mode m_pEditor is null, so this only posts the commit message; no text is read.
        UpdateItemData();
    }
    return CSTree::ProcessMessage(pMes);
}

// ==================================================================== sprite

bool CSPropertyList::OnCreate()
{
    if (!CSTree::OnCreate())
        return false;
    {
        Guard lock(m_csLock);
        if (!m_bmpEdit.LoadFile(g_App.m_BasicRes.GetResourcePath(EDIT_PICTURE).c_str()))
            return false;
    }
    // The rectangle is a placeholder: OnEditItem moves the box over a row before showing it.
    if (!m_Edit.Create(this, nullptr, EDIT_ID, wxRect(0, 0, 100, 20), 1, L""))
        return false;
    m_Edit.ShowSprite(false);
    AppendChild(&m_Edit);
    // The qualified name calls the CSprite version of Create directly, bypassing any override in
    // the menu's class.
    return m_Menu.CSprite::Create(nullptr, GetTopWnd(), MENU_ID, wxRect(0, 0, 100, 100), CEditSprite::MENU_Z_ORDER);
}

void CSPropertyList::Free(bool bAll)
{
    // The edit state is dropped without a commit, before the tree is freed, because m_pEditItem
    // points at one of its nodes.
    m_pEditItem = nullptr;
    m_pEditor = nullptr;
    m_nEditMode = EDIT_NONE;
    if (bAll)
        m_Menu.Free(true);
    {
        Guard lock(m_csLock);
        m_bmpEdit.Free();
    }
    CSTree::Free(bAll);
}

bool CSPropertyList::OnEditor(wxPoint pt) const
{
    // Always false while a choice menu is in use, since m_pEditor is set only for the edit box.
    return m_pEditor && m_pEditor->IsVisible(false) && m_pEditor->m_rectInParent.Contains(pt);
}

void CSPropertyList::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    // A press in the shown edit box places its caret; the edit goes on.
    if (OnEditor(pt))
    {
        CMessageSprite::OnLButtonDown(pt, evt);
        return;
    }
    // A press on the scroll bar counts as no row, so it ends the edit in progress and then goes to
    // the tree.
    const int nRow = OnScrollBar(pt) ? -1 : GetItemUnderPoint(pt);
    CPropItem* pItem = nRow >= 0 ? GetPropItem(nRow) : nullptr;
    if (pItem && pItem->m_bEnable && pItem->m_bEditable && pt.x > m_nLeftLen)
    {
        SelectItem(nRow, true, true);
        // The first press only ends the edit in progress; the next one starts the new edit.
        OnEditItem(m_pEditItem ? -1 : nRow);
        // Calls the CMessageSprite handler and skips the tree's own, as the row has already been
        // selected above.
        CMessageSprite::OnLButtonDown(pt, evt);
        return;
    }
    // Any other press, such as one on a name, a group or a fixed row, commits the open edit before
    // the tree acts on it.
    OnEditItem(-1);
    CSTree::OnLButtonDown(pt, evt);
}

void CSPropertyList::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    CSTree::OnMouseMove(pt, evt);
    if (!m_pTopWnd)
        return;
    const int nRow = OnScrollBar(pt) || !PointIn(pt) ? -1 : GetItemUnderPoint(pt);
    CPropItem* pItem = nRow >= 0 ? GetPropItem(nRow) : nullptr;
    // A tip is needed only for a value whose picture was cut, and not over the row being edited,
    // whose value text is not drawn.
    if (pItem && pItem->m_bEnable && pt.x > m_nLeftLen && pItem->m_bValueCut && pItem != m_pEditItem)
    {
        // m_ptValue is where DrawItem last put the text; the tip starts 4 pixels above and to the
        // left of it.
        const wxPoint ptTip = ClientToTop(pItem->m_ptValue - wxPoint(4, 4));
        m_pTopWnd->ShowTipAt(ptTip.x, ptTip.y, pItem->m_szValue, false, true, false);
    }
    else
    {
        m_pTopWnd->HideTip();
    }
}

bool CSPropertyList::OnSetCursor(wxPoint pt)
{
    // A child under the pointer, such as the open edit box, is left to the base handling.
    if (GetSpriteUnderCursor(pt))
        return CMessageSprite::OnSetCursor(pt);
    const int nRow = GetItemUnderPoint(pt);
    CTreeNode* pNode = nRow >= 0 ? GetItemNode(nRow) : nullptr;
    auto* pItem = dynamic_cast<CPropItem*>(pNode);
    const bool bHand =
        pNode && (!pNode->m_rgChilds.empty() || (pItem && pItem->m_bEditable && pItem->m_bEnable));
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(bHand ? wxCURSOR_HAND : wxCURSOR_ARROW);
    return bHand;
}

// ==================================================================== drawing

int CSPropertyList::NameColumnToFit() const
{
    // The result is 0, meaning nothing to fit, when there is no root or no name could be rendered.
    const CTreeNode* pRoot = GetRoot();
    if (!pRoot)
        return 0;
    const int nEnd = WidestNameEnd(*pRoot);
    return nEnd > 0 ? nEnd + NAME_END_GAP : 0;
}

// Walks the whole subtree, collapsed groups included, so opening a group later does not need a
// wider column. The start of a name must be computed as in DrawItem: a 16 pixel icon and a 90
// pixel name add 16 + 4 + 90 = 110 to indent and inset.
int CSPropertyList::WidestNameEnd(const CTreeNode& node)
{
    int nWidest = 0;
    for (const CTreeNode* pChild : node.m_rgChilds)
    {
        // Measured apart from the row's cached picture, which a collapsed group's rows do not keep.
        CHalvicImage8 name;
        if (RenderName(pChild->m_strName.m_pStr, &name))
        {
            int x = pChild->GetLevel() * LEVEL_INDENT + NAME_INSET;
            if (pChild->m_pIcon && pChild->m_pIcon->m_pBits)
                x += static_cast<int>(pChild->m_pIcon->m_nWidth) + ICON_GAP;
            nWidest = std::max(nWidest, x + static_cast<int>(name.m_nWidth));
        }
        nWidest = std::max(nWidest, WidestNameEnd(*pChild));
    }
    return nWidest;
}

// Draws one row. Groups get a band and the tree's own drawing; property rows are drawn here in two
// columns. For those the result is true only when the row starts below the canvas; a picture that
// cannot be made gives false.
bool CSPropertyList::DrawItem(int nItem)
{
    const int h = GetItemHeight();
    const int nTop = GetItemYPos(nItem);
    const int nBottom = nTop + h;
    CTreeNode* pNode = GetItemNode(nItem);
    if (!pNode)
        return false;
    if (!pNode->m_rgChilds.empty())
    {
        // Painted first, so that the tree's drawing lands on top of the band.
        DrawHighlightTag(nItem * h, GROUP_BAND, h);
        return CSTree::DrawItem(nItem);
    }
    auto* pItem = dynamic_cast<CPropItem*>(pNode);
    if (!pItem)
        return CSTree::DrawItem(nItem);
    // Value pictures are made on first drawing and after each ReleaseValueBmp.
    if (!pItem->m_bmpValue.m_pBits && !CreateItemValueBmp(pItem))
        return false;
    if (GetCurSelIndex() == nItem)
        DrawHighlightTag(nItem * h, SELECTED_BAND, h);
    if (!pNode->m_bmpName.m_pBits && !RenderNodeName(pNode))
        return false;

    const int nCanvasW = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nCanvasH = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nLevel = m_rgItems[nItem].nLevel;
    m_rgItems[nItem].nLeft = nLevel * LEVEL_INDENT;
    // Rows wholly above or below the canvas are not painted.
    if (nBottom > 0 && nTop < nCanvasH)
    {
        int x = nLevel * LEVEL_INDENT + NAME_INSET;
        const CPixel8* rgGrey = g_App.m_Skin.m_rgSkinColor;
        const CPixel8 clrA = rgGrey[pItem->m_bEditable ? SKIN_TEXT : SKIN_TEXT_FIXED];
        const CPixel8 clrB = rgGrey[SKIN_TEXT_INACTIVE];
        const CPixel8 clrText = pItem->m_bEnable ? clrA : clrB;
        const int nLeftLen = m_nLeftLen;
        // Clips the name to its column. With m_nLeftLen 150 and x 24 it is 127 wide and covers 24
        // to 150, just short of the divider at 151.
        const wxRect rcName(x, nTop, std::max(nLeftLen - x + 1, 0), h);
        // Taken before an icon moves x, so values of one level line up with or without icons. With
        // the numbers above it is 175, and a canvas 400 wide leaves 225 for the value.
        const int nValueLeft = x + nLeftLen + 1;
        const wxRect rcValue(nValueLeft, nTop, std::max(nCanvasW - nValueLeft, 0), h);

        if (const CHalvicImage8* pIcon = pNode->m_pIcon)
            if (pIcon->m_pBits)
            {
                CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, x, nTop + (h - static_cast<int>(pIcon->m_nHeight)) / 2,
                                                /*bBlendAlpha=*/true, rcName, 256);
                x += static_cast<int>(pIcon->m_nWidth) + ICON_GAP;
            }
        const int nNameH = static_cast<int>(pNode->m_bmpName.m_nHeight);
        // The value is drawn at this height too, which keeps both texts of a row level.
        const int nTextY = nTop + (h - nNameH) / 2;
        if (!rcName.IsEmpty())
            CBasicImageResource::BlendText(&m_bmpCavas, &pNode->m_bmpName, x, nTextY, clrText, rcName);

        const int nDividerX = nLeftLen + 1;
        // The ends are clamped to the canvas, since a row scrolled partly out of view reaches past
        // it.
        if (nDividerX >= 0 && nDividerX < nCanvasW)
            CBasicImageResource::GradientLine(&m_bmpCavas, wxPoint(nDividerX, std::max(nTop, 0)),
                                              wxPoint(nDividerX, std::min(nBottom, nCanvasH - 1)), DIVIDER_MIDDLE,
                                              DIVIDER_ENDS, DIVIDER_EXPONENT, GradientMode::Symmetric);

        // The value of the row being edited is left out, so that it does not show around the edit
        // box.
        if (pItem != m_pEditItem && !rcValue.IsEmpty())
        {
            pItem->m_ptValue = wxPoint(nValueLeft + VALUE_TEXT_INSET, nTextY);
            CBasicImageResource::BlendText(&m_bmpCavas, &pItem->m_bmpValue, pItem->m_ptValue.x, pItem->m_ptValue.y,
                                           clrText, rcValue);
        }
        // rcValue ends at the canvas edge, so on a canvas 400 wide the mark starts at 368.
        if (pItem->m_bEditable && m_bmpEdit.m_pBits && !rcValue.IsEmpty())
            CBasicImageResource::BlendImage(&m_bmpCavas, &m_bmpEdit, rcValue.x + rcValue.width - EDIT_MARK_FROM_RIGHT,
                                            nTop + (h - static_cast<int>(m_bmpEdit.m_nHeight)) / 2,
                                            /*bBlendAlpha=*/true, rcValue, 256);
        // The row's last line (bottom is exclusive) separates it from the next.
        if (nBottom > 0 && nBottom < nCanvasH)
            std::fill_n(m_bmpCavas.GetBuffer(0, nBottom - 1), nCanvasW, ROW_SEPARATOR);
    }
    return nCanvasH < nTop;
}
