// CPanelSprite: the toolkit's button panel. One sprite holds a list of rectangular items (push buttons, toggle
// buttons, plain labels), each with an optional icon, text and tip, hit-tests and draws them itself (no child
// sprites) with a hover glow, a checked and a pressed look, and reports to its message-sprite parent:
//   97  (item id, the item record's address)  the left button went down on an item: a press begins;
//   96  (item id, x + y x 65536 in the item)  the button came up on the item it went down on, enabled and shown;
//   97  (item id, 0)                          the press ends: after every click, and whenever a press is given up
//                                             (released elsewhere, the pointer leaving the items, capture lost);
//   103 (item id, 0)                          a double click, for the item of the latest press.
// Every press is closed by exactly one 97 with lParam 0 carrying the pressed item's id, so an owner that acts while
// an item is held (showing the original picture, say) always learns that it was let go.
// Threads: mouse handlers and item operations on the main thread; the glow and the drawing on the render thread
// under the sprite's own lock, which also guards changes of the item list and of icons. Flags the render thread
// reads are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

// Messages to the panel's parent.
constexpr uint32_t MSG_PANEL_CLICKED = 96;
constexpr uint32_t MSG_PANEL_PRESSED = 97;
constexpr uint32_t MSG_PANEL_DOUBLE_CLICKED = 103;

// One item of a panel.
struct _PANEL_ITEM_
{
    // Field sizes, terminator included.
    static constexpr int TEXT_CHARS = 32;
    static constexpr int TIP_CHARS = 256;
    // The kind of a plain label: no plate, no hand cursor. Every other kind is a button.
    static constexpr uint8_t KIND_LABEL = 3;

    wxRect rect;                    // the item's area in panel coordinates
    uint8_t nKind = 0;              // KIND_LABEL or a button (callers use 1 and 2)
    wchar_t szText[TEXT_CHARS] = {}; // the text, cut with ".." when longer
    CHalvicImage8 imgIcon;          // empty when the item has none
    CHalvicImage8 imgText;          // the full text rendered once (a coverage mask); empty without a text
    wchar_t szTip[TIP_CHARS] = {};  // empty when there is none
    uint32_t nID = 0;               // the caller's id; need not be unique
    int nLight = 0;                 // hover glow 0..128 (render thread)
    std::atomic<bool> bEnabled{true};
    std::atomic<bool> bChecked{false};
    std::atomic<bool> bShown{true};
};

class CPanelSprite : public CMessageSprite
{
public:
    // Hovered index while the pointer is over the panel but over no shown item; a panel holds fewer items.
    static constexpr int OVER_NO_ITEM = 1000;
    static constexpr int NONE = -1;
    // How an item lays out an icon together with a text.
    static constexpr int ALIGN_AUTO = 0;
    static constexpr int ALIGN_SIDE_BY_SIDE = 1;
    static constexpr int ALIGN_ICON_ABOVE = 2;
    // Hover glow: its top, the step a frame, and the looks of a checked and a pressed item.
    static constexpr int MAX_LIGHT = 128;
    static constexpr int LIGHT_STEP = 32;
    static constexpr int CHECKED_WEIGHT = 192;
    static constexpr int PRESSED_WEIGHT = 256;
    // Space between icon and text, and left free beside a text.
    static constexpr int GAP = 10;
    // A text too wide for one line is wrapped at this size.
    static constexpr int WRAPPED_TEXT_SIZE = 11;
    // Icon strength (of 256): base and glow share of an enabled item, and a disabled one.
    static constexpr int ICON_BASE_OPACITY = 220;
    static constexpr int DISABLED_ICON_OPACITY = 64;

    CPanelSprite();
    ~CPanelSprite() override;

    // Appends an item (text and tip null or wide strings, icon null or copied). The text is rendered once, bold, at
    // most the width - 10 wide, or wrapped at size 11 when it does not fit one line. False, nothing added, when the
    // text cannot be rendered or the icon cannot be copied.
    bool AddItem(uint32_t nID, wxRect rect, uint8_t nKind, const wchar_t* pszText, const wchar_t* pszTip,
                 const CHalvicImage8* pIcon);
    // The first item with the id, or an empty pointer.
    std::shared_ptr<_PANEL_ITEM_> GetItem(uint32_t nID) const;
    // The item at an index, or an empty pointer.
    std::shared_ptr<_PANEL_ITEM_> GetItemAt(int nIndex) const;
    int GetItemCount() const { return static_cast<int>(m_rgItems.size()); }
    // Operations on the first item with the id; an id no item has does nothing.
    void CheckItem(uint32_t nID, bool bCheck);
    void EnableItem(uint32_t nID, bool bEnable);
    void ShowItem(uint32_t nID, bool bShow);
    // Replaces the text of the first item with the id, rendered as AddItem renders it (null: no text); the item's
    // rectangle stays. False when no item has the id or the text cannot be rendered (the item is then unchanged).
    bool SetItemText(uint32_t nID, const wchar_t* pszText);
    // Moves the first item with the id to a new rectangle; false when no item has the id. A text keeps the picture
    // rendered for the old width.
    bool MoveItem(uint32_t nID, wxRect rect);
    // Replaces the icon by a copy (null: no icon); the text picture stays.
    void SetItemIcon(uint32_t nID, const CHalvicImage8* pImage);
    // Unchecks every item.
    void ResetCheck();
    void SetAlign(int nAlign) { m_nAlign = nAlign; }
    void SetBackground(bool bBackground) { m_bBackground = bBackground; }
    // The grey level (0..255) every item plate starts from.
    void SetMinBackgroundLight(int nLight) { m_nMinBackgroundLight = nLight; }

    int GetHovered() const { return m_nHovered; }
    int GetPressed() const { return m_nPressed; }

    // Draws one item (nothing for an index outside the list or a hidden item). Render thread, under the lock.
    virtual void DrawItem(int nIndex);

    bool RenderBaseLayer(unsigned int now) override;
    // Drops every item, then frees the sprite.
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

private:
    // Renders an item's text for an item nItemWidth wide: one bold line, or wrapped at WRAPPED_TEXT_SIZE when it
    // does not fit; an empty or null text empties the picture.
    static bool RenderItemText(const wchar_t* pszText, int nItemWidth, CHalvicImage8* pImage);
    // The index of the first item with the id, or NONE.
    int FindItem(uint32_t nID) const;
    bool IsItemIndex(int nIndex) const { return nIndex >= 0 && nIndex < GetItemCount(); }
    // Ends a press in progress: 97 with the pressed item's id and lParam 0.
    void EndPress();
    // One frame of hover glow; shows the tip when an item's glow tops out.
    void StepGlow();
    CPixel8 PlateColour(int nWeight) const;

    std::vector<std::shared_ptr<_PANEL_ITEM_>> m_rgItems;
    std::atomic<int> m_nHovered{NONE};
    std::atomic<int> m_nPressed{NONE};
    int m_nLastPressed = NONE;
    std::atomic<bool> m_bBackground{true};
    std::atomic<int> m_nAlign{ALIGN_AUTO};
    std::atomic<int> m_nMinBackgroundLight{0};
};
