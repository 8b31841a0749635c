// CPropItem: one row of the property list: a tree node with an owner's id, a value kept as text (or, for an
// enumeration, as the value of one of its choices), the value's kind and limits, the editable, enabled and has-value
// flags, and the rendered value text that the list draws. The owner builds the items with the list's add operations
// and frees them.
// Threads: built and changed on the main thread; the list renders and reads the value picture under its own sprite
// lock, which the list also takes when it releases the picture.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/RenderWindow/DataView/TreeNode.h"

// Kinds of value.
constexpr uint8_t PROP_KIND_UINT = 1;     // shown "%u"; limits 0 and 16777214
constexpr uint8_t PROP_KIND_INT = 3;      // shown "%d"; limits -2147483647 and 2147483647
constexpr uint8_t PROP_KIND_RATIONAL = 4; // "0", "n/d" up to 1, "%.1f" above
constexpr uint8_t PROP_KIND_TEXT = 6;     // m_nMin the maximum length, m_nMax the edit box's filter mode
constexpr uint8_t PROP_KIND_ENUM = 7;     // one of m_rgEnum, by m_nEnumValue

class CPropItem : public CTreeNode
{
public:
    // Characters of the value text and of a choice's name (terminator included).
    static constexpr int VALUE_CHARS = 256;
    static constexpr int ENUM_NAME_CHARS = 64;

    // One choice of an enumeration.
    struct _ENUM_ITEM_
    {
        int32_t nValue = 0;
        wchar_t szName[ENUM_NAME_CHARS] = {};
    };

    CPropItem();
    ~CPropItem() override;

    // Empties the choices, then frees the node (children, name).
    void Free() override;

    uint32_t m_nID = 0;                    // the owner's id of the property
    wchar_t m_szValue[VALUE_CHARS] = {};   // the value text
    uint8_t m_nType = 0;                   // PROP_KIND_*
    int32_t m_nMin = 0;                    // limits, by kind
    int32_t m_nMax = 0;
    int32_t m_nUser1 = 0;                  // the owner's own data
    int32_t m_nUser2 = 0;
    int32_t m_nEnumValue = 0;              // the value of an enumeration
    std::vector<_ENUM_ITEM_> m_rgEnum;     // the choices, in menu order
    bool m_bEditable = false;              // edited in place
    bool m_bEnable = true;                 // active; an inactive row is dimmed, starts no edit and shows no tip
    bool m_bHasValue = true;               // without a value the row shows "Unknown"
    CHalvicImage8 m_bmpValue;              // the rendered value text; empty until drawn, released when it changes
    bool m_bValueCut = false;              // the value text was cut to the column when rendered
    wxPoint m_ptValue;                     // where the value text was drawn, client coordinates
};
