// CSMenu: the pop-up and context menu of the sprite toolkit. A list of items drawn by the menu itself: icons,
// shortcut texts, check marks, separators, cascading sub-menus, a scroll bar for menus taller than the window, an
// open and close fade, a gliding highlight bar and per-item tips. The same list can become a native menu of the
// window library for the menu bar (ConvertToWxMenu). A choice reaches the menu's owner as message 11 (wParam the
// command id, lParam the address of the chosen item, valid until the owner rebuilds the menu).
// Menu.cpp builds, lays out, draws and converts; MenuInput.cpp answers the pointer, the wheel and the keys (one
// class in two files: drawing runs on the render thread, input on the main thread, and each half reads on its own).
// Threads: building, opening, input and messages on the main thread; RenderBaseLayer, DrawAnimation and DrawItem on
// the render thread during the pass. Main-thread changes of what the pass reads (items, tops, highlight, range,
// scroll offset, animation state) are made under the window's render lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Lib/RenderWindow/Menu/MenuScrollBar.h"

class CSMenu : public CPopupSprite
{
public:
    // Animation states kept in m_tagAnimation.nState.
    static constexpr uint32_t ANIM_NONE = 0;
    static constexpr uint32_t ANIM_OPENING = 1;
    static constexpr uint32_t ANIM_CLOSING_CHOSEN = 2;
    static constexpr uint32_t ANIM_CLOSING_CANCELLED = 3;
    // Default width of the icon column, and the room beside an icon wider than that.
    static constexpr int ICON_COLUMN = 20;
    static constexpr int ICON_MARGIN = 8;
    // Row margins of the layout: before a label, after it, before an end picture and around the item.
    static constexpr int ITEM_LEFT_PAD = 5;
    static constexpr int LABEL_GAP = 8;
    static constexpr int END_GAP = 50;
    static constexpr int ITEM_RIGHT_PAD = 5;
    // The body starts one row below the range top and the laid-out height carries this border.
    static constexpr int BODY_BORDER = 2;
    // Rows kept free at the canvas top (upward) and bottom (downward).
    static constexpr int CANVAS_MARGIN = 20;
    // Highlight position meaning "off".
    static constexpr int TAG_OFF = -100;
    // Rows a wheel notch and a scroll-bar step scroll.
    static constexpr int WHEEL_STEP = 20;
    static constexpr int SCROLL_STEP = 4;
    // Rows each item moves per index away from the chosen one while the menu closes after a choice.
    static constexpr int CHOICE_SPREAD = 8;
    // Delay before a press outside the menu is handed to what lies under it (left and right button).
    static constexpr uint32_t OUTSIDE_LEFT_DELAY_MS = 500;
    static constexpr uint32_t OUTSIDE_RIGHT_DELAY_MS = 50;
    // A tip goes left of the menu when its right edge lies this close to the canvas's right edge.
    static constexpr int TIP_RIGHT_ROOM = 200;
    // Control id and z-order of the embedded scroll bar.
    static constexpr unsigned int SCROLLBAR_ID = 1;
    static constexpr int SCROLLBAR_Z_ORDER = 2;

    // Makes the scroll bar of each menu created from then on; null restores the plain CMenuScrollBar.
    using ScrollBarFactory = std::function<std::unique_ptr<CMenuScrollBar>()>;
    static void SetScrollBarFactory(ScrollBarFactory factory);

    CSMenu();
    ~CSMenu() override;

    // ---------------------------------------------------------------- building (main thread, before opening)
    // Loads the icon from the skin folder, else the basic folder, and adds the item; nothing is added (false) when a
    // named icon loads from neither. An empty or null icon name adds the item without an icon.
    bool AddMenuItem(const wchar_t* pszKey, uint32_t nCommandID, const wchar_t* pszLabel, const wchar_t* pszIconFile,
                     const wchar_t* pszEndText, CSMenu* pSubMenu, int nKind);
    // Adds an item with a ready icon (null or empty: none). A null key with command id 0, or kind -1, makes a
    // separator (appended without the duplicate test). Otherwise an item whose key or non-zero command id is
    // already there is not added (false); nor is an item without a label.
    bool AddMenuItemI(const wchar_t* pszKey, uint32_t nCommandID, const wchar_t* pszLabel, const CHalvicImage8* pIcon,
                      const wchar_t* pszEndText, CSMenu* pSubMenu, int nKind);
    // Index of the first item whose key equals pszKey (when given) or whose non-zero command id equals nCommandID
    // (when not 0); -1 when none.
    int FindItem(const wchar_t* pszKey, uint32_t nCommandID) const;
    // Set a flag or tip of the first item with the command id (none: nothing). No redraw is requested.
    void EnableItem(uint32_t nCommandID, bool bEnable);
    void CheckItem(uint32_t nCommandID, bool bCheck);
    void ClearCheck();
    void SetItemTip(uint32_t nCommandID, const wchar_t* pszTip);
    // The shortcut text for an end text: the string-table text of the key alone for the letter ' ', else that text,
    // a plus sign and the letter ("Ctrl+C").
    static std::wstring GetTempEndString(const char* pszKey, wchar_t chLetter);
    // Frees every sub-menu the same way, deletes the items, resets the animation and the prepared flag; with true
    // the sprite itself is freed too. An owner rebuilding a menu calls Free(false) and adds the items again.
    void Free(bool bAll) override;
    bool IsPrepared() const { return m_bPrepared; }

    size_t GetItemCount() const { return m_rgItems.size(); }
    const SPRITE_MENU_ITEM& GetItem(size_t nIndex) const { return *m_rgItems[nIndex]; }

    // ---------------------------------------------------------------- opening (the popup service calls these)
    void SetOwner(CMessageSprite* pOwner);
    CMessageSprite* GetOwner() const { return m_pOwner; }
    // Lays the items out (once until Free); false when a label or end text cannot be rendered.
    bool PrepareItems();
    int GetMenuWidth() const { return m_nMenuWidth; }
    int GetMenuHeight() const { return m_nMenuHeight; }
    int GetIconColumnWidth() const { return m_nIconWidth; }
    // Where the menu was opened: the anchor row and the directions the popup service chose.
    void SetPlacement(int nAnchorY, bool bUp, bool bLeft);
    bool IsOpenUpward() const { return m_bUp; }
    bool IsOpenLeftward() const { return m_bLeft; }
    void ShowMe() override;
    bool OnCreate() override;

    // ---------------------------------------------------------------- choice delivery and native conversion
    // Posts message 11 (command id, item address) to the owner, when it still lives.
    virtual void OnClick(int nIndex);
    // Records which native item ids belong to which sprite menu: the menu-bar handler finds the sprite menu of a
    // native command through these and confirms it still lives by its registry id.
    struct NATIVE_LINK
    {
        int nNativeID = 0;
        CSMenu* pMenu = nullptr;
        uint32_t nMenuMemID = 0;
    };
    // A new native menu (owned by the caller) of the items: separators, items with their command ids (a fresh id of
    // the window library for command id 0, which matches no item), labels, kinds, check and enable states, and the
    // sub-menus converted the same way; icons, end texts and tips stay behind. An owner given becomes the owner of
    // this menu and of its sub-menus. Every item with a command id is added to pLinks when given.
    wxMenu* ConvertToWxMenu(CMessageSprite* pOwner, std::vector<NATIVE_LINK>* pLinks = nullptr);

    // ---------------------------------------------------------------- layout and drawing
    // Row of item i in the canvas: 1 + the heights before it + range top - scroll offset; TAG_OFF past the end.
    int GetItemPos(int nIndex) const;
    // Shows the scroll bar exactly when the range is shorter than the menu, hands it the offset, and lays the items
    // out again at the offset.
    void UpdateScrollBar();
    bool RenderBaseLayer(unsigned int now) override;
    // The open and close fade; see Menu.cpp.
    void DrawAnimation();
    // One item at row nTop: with its own background (the fade draws so) at an opacity, clipped to the show range
    // shrunk by 1 or to the canvas.
    void DrawItem(const SPRITE_MENU_ITEM& item, int nTop, bool bBackground, int nAlpha, bool bClipToRange);

    const wxRect& GetShowRange() const { return m_rectShow; }
    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetHoverIndex() const { return m_nHoverIndex; }
    int GetTagTop() const { return m_nTagTop; }
    int GetTagHeight() const { return m_nTagHeight; }
    int GetTagDrawTop() const { return m_nTagDrawTop; }
    int GetTagDrawHeight() const { return m_nTagDrawHeight; }
    // Under the render lock: the render thread moves the fades on under it while others read the state.
    uint32_t GetAnimationState() const;
    CSMenu* GetOpenSubMenu() const { return m_pOpenSubMenu; }
    int GetOpenIndex() const { return m_nOpenIndex; }
    CSMenu* GetParentMenu() const { return m_pParentMenu; }
    CMenuScrollBar* GetScrollBar() const { return m_pScrollBar.get(); }

    // ---------------------------------------------------------------- interaction (MenuInput.cpp)
    // The show range holds the point (client coordinates). Hides CSprite::PointIn, which asks the whole rectangle.
    bool PointIn(wxPoint pt) const;
    bool PtOnShowRange(wxPoint pt) const;
    // The item whose rows hold the point (its first row belongs to no item); -1 when none.
    int GetItemUnderPoint(wxPoint pt) const;
    // Moves the hover (and the highlight) to an item, opening its sub-menu; -1 takes it away.
    void SetTagPos(int nIndex);
    // Chooses an item: an item with a sub-menu opens it, any other usable item closes the menu with the choice.
    void ClickMenuItem(int nIndex);
    void EndMenuOnClick(int nIndex, bool bAnimate);
    void CancelMenu(bool bAnimate);
    // Closes a sub-menu whose parent item lost the hover: no animation, no message, the parent stays open.
    void HideMenu();
    // Chooses the first usable item whose key starts with the letter; a sub-menu asks its parent when none does.
    void CheckHotkeys(int nKeyCode);

    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnMenuBarPopup(wxMenuEvent& evt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

private:
    // ---- Menu.cpp
    bool RenderTexts(SPRITE_MENU_ITEM& item);
    // The steady look: background, items, highlight (redraw flag set).
    void PaintBody();
    // One step of the highlight glide; true when it moved.
    bool GlideHighlight();
    void ShowItemTip();
    // Clears the whole canvas to transparent.
    void ClearCanvas();
    // Scroll offset kept within 0 .. menu height - range height.
    void ClampScrollOffset();

    // ---- MenuInput.cpp
    // Hover move without opening a sub-menu (the keys move so; Right and Return open it).
    void MoveHover(int nIndex, bool bOpenSubMenu);
    // Opens the sub-menu of item i next to it; bSelectFirst hovers its first usable item (opened by a key).
    void OpenSubMenu(int nIndex, bool bSelectFirst);
    void CloseOpenSubMenu();
    // The highlight's target for the hovered item.
    void TargetHighlight(int nIndex);
    // Scrolls so the item's rows lie inside the range (the keys may move onto an item scrolled out).
    void ScrollIntoView(int nIndex);
    // The first usable item from nStart stepping by nStep (+1 or -1); -1 past the end.
    int SearchUsable(int nStart, int nStep) const;
    // Hands a press that closed the menu to what lies under it, after a delay on the render clock.
    void RedeliverPress(wxPoint pt, bool bRight, uint32_t nDelayMs);
    // The menu's point in its parent menu's (or a sub-menu's) client coordinates.
    wxPoint ToMenu(const CSMenu* pOther, wxPoint pt) const;
    // Takes the menu off the screen and the popup stack, with the rest of the state it had while open.
    void CloseNow();

    std::vector<std::unique_ptr<SPRITE_MENU_ITEM>> m_rgItems;
    CSMenu* m_pOpenSubMenu = nullptr;
    int m_nOpenIndex = -1;
    int m_nIconWidth = ICON_COLUMN;
    int m_nTagTop = TAG_OFF;
    int m_nTagDrawTop = TAG_OFF;
    int m_nTagHeight = 0;
    int m_nTagDrawHeight = 0;
    int m_nHoverIndex = -1;
    int m_nScrollOffset = 0;
    wxRect m_rectShow;
    std::unique_ptr<CMenuScrollBar> m_pScrollBar;
    int m_nClickedIndex = -1;
    bool m_bPrepared = false;
    int m_nMenuWidth = 0;
    int m_nMenuHeight = 0;
    bool m_bUp = false;
    bool m_bLeft = false;
    int m_nAnchorY = 0;
    CSMenu* m_pParentMenu = nullptr;
    CMessageSprite* m_pOwner = nullptr;
    uint32_t m_nOwnerID = 0; // the owner's registry id: a choice is posted only while it lives
    bool m_bTipShown = false; // the hovered item's tip is up (shown once the highlight arrives)
};

// Upper case of the letters a to z; every other code unchanged.
int CharUp(int nCode);
