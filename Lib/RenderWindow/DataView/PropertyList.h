// CSPropertyList: a two-column table of named values on the tree view. Group rows (nodes with children) expand and
// collapse like tree rows; property rows show a name and a value, which is edited in place when the item is
// editable: numbers and texts in an edit box laid over the value, enumerations through a popup menu of their
// choices. A typed text is checked by the value's kind and stored back into the item; each commit is told to a
// message-sprite parent with message 5; numbers are read with CheckRational (RationalText.h).
// Ownership: as the tree's: the owner builds the items with the add operations (which attach them to the parent
// given), hands the root over with SetRoot, calls UpdateTable when it has added everything, calls UpdateItemData
// before it reads the values back, and frees the items.
// Threads: every call on the main thread; DrawItem on the render thread under the list's sprite lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "Lib/ImageCore/Exif/Rational.h"
#include "Lib/ImageCore/Exif/SystemTime.h"
#include "Lib/RenderWindow/Controls/Text/EditSprite.h"
#include "Lib/RenderWindow/DataView/PropertyListItem.h"
#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Lib/RenderWindow/Resource/RationalText.h"

// Posted to a message-sprite parent at each commit: wParam 0, lParam the item in edit (CPropItem*, or null).
constexpr uint32_t MSG_PROPERTY_COMMIT = 5;

class CSPropertyList : public CSTree
{
public:
    // Limits of the whole-number kinds.
    static constexpr int32_t UINT_MIN_VALUE = 0;
    static constexpr int32_t UINT_MAX_VALUE = 16777214;
    static constexpr int32_t INT_MIN_VALUE = -2147483647;
    static constexpr int32_t INT_MAX_VALUE = 2147483647;
    // A text's maximum length and the edit box filter it gets.
    static constexpr int32_t TEXT_MAX_LENGTH = 255;
    static constexpr int32_t TEXT_FILTER = EDIT_LIMIT_ASCII;
    // Editing states.
    static constexpr int EDIT_NONE = 0;       // no editor
    static constexpr int EDIT_BOX = 1;        // the edit box lies over the value
    static constexpr int EDIT_MENU = 2;       // the choice menu
    static constexpr int EDIT_NO_EDITOR = 3;  // a number with limits the edit box cannot keep
    // Choices come back from the menu as their value plus this.
    static constexpr uint32_t ENUM_COMMAND_BASE = 1000;
    // The name column ends here at first.
    static constexpr int DEFAULT_LEFT_LEN = 100;
    // A row's name starts this far right of its level's indent; a fitted name column leaves this gap after it.
    static constexpr int NAME_INSET = 16;
    static constexpr int NAME_END_GAP = 6;
    // Ids of the edit box and of the menu.
    static constexpr unsigned int EDIT_ID = 1;
    static constexpr unsigned int MENU_ID = 2;

    CSPropertyList();
    ~CSPropertyList() override;

    // ---------------------------------------------------------------- building
    // Each makes an item with the name, id and kind, attached to pParent (which must be given). False, and nothing
    // added, when the value is missing and bForce is false, or the item cannot be had.
    // Missing when nValue == nInvalid; shown "%u".
    bool AddShortNode(unsigned int nID, int nValue, const wchar_t* pszName, CPropItem* pParent, int nInvalid,
                      bool bForce);
    // Missing when nValue == nInvalid; shown "%d".
    bool AddIntNode(unsigned int nID, int nValue, const wchar_t* pszName, CPropItem* pParent, int nInvalid,
                    bool bForce);
    // Missing when null or empty.
    bool AddStringNode(unsigned int nID, const wchar_t* pszValue, const wchar_t* pszName, CPropItem* pParent,
                       bool bForce);
    // Missing when the year is 0; never editable. The date alone when the time is 00:00:00, else date and time.
    bool AddTimeNode(unsigned int nID, const _SYSTEMTIME& st, const wchar_t* pszName, CPropItem* pParent, bool bForce);
    // Missing when nValue is -1. The choices are read from pszEnum ("Auto^0|Manual^1").
    bool AddEnumNode(unsigned int nID, const wchar_t* pszName, const wchar_t* pszEnum, int nValue, CPropItem* pParent,
                     bool bForce);
    // Missing when the denominator is 0.
    bool AddRationalNode(unsigned int nID, RATIONAL r, const wchar_t* pszName, CPropItem* pParent, bool bForce);
    // Replaces the item's choices by those of the text: name^value entries separated by '|'; reading stops at the
    // first name not ended by '^'. The number of choices.
    static int ParseEnumString(CPropItem* pItem, const wchar_t* pszEnum);
    // The text an AddTimeNode row shows for a time that is set.
    static std::wstring FormatTime(const _SYSTEMTIME& st);
    // The text an AddRationalNode row shows for a rational that is set.
    static std::wstring FormatRational(RATIONAL r);

    // ---------------------------------------------------------------- editing
    void SetLeftLen(int n) { m_nLeftLen = n; }
    int GetLeftLen() const { return m_nLeftLen; }
    // The name column that shows every name of the tree whole, the rows of collapsed groups included: the end of
    // the widest name (its level's indent, the row's inset and an icon counted) and a gap before the divider.
    int NameColumnToFit() const;
    // Renders the value text into the item's picture within the value column; false when it cannot be rendered.
    bool CreateItemValueBmp(CPropItem* pItem);
    // The text a row shows for its value: the value text, the chosen choice's name, or "Unknown".
    static std::wstring ShownValue(const CPropItem* pItem);
    // Ends the edit in progress (committing it) and starts the edit of row nItem; -1 only ends it.
    void OnEditItem(int nItem);
    // Commits the edit box's text into the item in edit, checked by its kind (posts message 5 first, always). False
    // when nothing was stored: the text was refused (the user is told) or there is no edit box edit.
    bool UpdateItemData();
    CPropItem* GetEditItem() const { return m_pEditItem; }
    int GetEditMode() const { return m_nEditMode; }
    bool IsEditorShown() const { return m_pEditor != nullptr; }
    CEditSprite& GetEditBox() { return m_Edit; }
    CSMenu& GetChoiceMenu() { return m_Menu; }
    // The item of a row; null outside the rows.
    CPropItem* GetPropItem(int nItem) const;
    // The owner's share of the list's own messages: a group row chosen (message 3 with a node that has children)
    // opens or closes, and a row expanded or collapsed (message 2) rebuilds the rows. True when the message was one
    // of these.
    bool OnGroupMessage(uint32_t nMessage, CTreeNode* pNode);

    // ---------------------------------------------------------------- sprite
    bool OnCreate() override;
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    bool DrawItem(int nItem) override;

private:
    // A new item attached to pParent; null without a parent or memory.
    static CPropItem* AddItem(unsigned int nID, const wchar_t* pszName, CPropItem* pParent, uint8_t nType);
    // The end of the widest name among the node's descendants, as NameColumnToFit counts it; 0 for none.
    static int WidestNameEnd(const CTreeNode& node);
    // Releases the item's value picture (it is rendered again at the next drawing).
    void ReleaseValueBmp(CPropItem* pItem);
    // Stores a value text in the item in edit; whole numbers and fractions are checked first.
    bool CommitText(CPropItem* pItem, const wchar_t* pszText);
    // Whether the point lies on the edit box while it is shown.
    bool OnEditor(wxPoint pt) const;

    std::atomic<int> m_nLeftLen{DEFAULT_LEFT_LEN};
    CHalvicImage8 m_bmpEdit;               // "propedit.png"
    std::atomic<CPropItem*> m_pEditItem{nullptr};
    CMessageSprite* m_pEditor = nullptr;
    int m_nEditMode = EDIT_NONE;
    CEditSprite m_Edit;
    CSMenu m_Menu;
};
