// CSToolBar: a row or column of square icon buttons cut from one icon strip picture of 28-pixel cells. The owner
// describes the items (AddItem), creates the bar, then sizes it (MoveSprite, GetTotalSize); the bar makes one
// CSButton per item, with the id icon index + 1, and passes each button click on to its own parent as message 1
// with wParam = button id + 65536 x the bar's id. The bar draws nothing itself; an owner reaches a button by its
// id (GetChildById) to enable or check it.
// Threads: main thread only; the buttons draw themselves on the render thread.
#pragma once

#include <vector>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

class CSButton;

class CSToolBar : public CMessageSprite
{
public:
    static constexpr int MAX_ITEMS = 32;
    // Width of one icon cell in the strip.
    static constexpr int CELL_WIDTH = 28;
    // Extra room before an item flagged gap-before.
    static constexpr int GAP = 10;
    // Field sizes of an item's caption and tip, terminator included.
    static constexpr int NAME_CHARS = 16;
    static constexpr int TIP_CHARS = 128;

    struct _TOOLBAR_ITEM_
    {
        int nIconIndex = 0;            // cell of the icon strip; the button's id is this + 1
        wchar_t szName[NAME_CHARS] = {}; // the button's caption; empty = none
        wchar_t szTip[TIP_CHARS] = {};   // empty = no tip
        bool bGapBefore = false;       // GAP extra pixels before this button
        bool bAutoCheck = false;       // the button toggles its checked state on each click
        CSButton* pButton = nullptr;   // made by Create; a child of the bar, deleted with it
    };

    CSToolBar();
    ~CSToolBar() override;

    // Appends an item (names and tips longer than their fields are cut and end in ".."); ignored once MAX_ITEMS
    // exist. Items are added before Create.
    void AddItem(int nIconIndex, const wchar_t* pszName, const wchar_t* pszTip, bool bAutoCheck, bool bGapBefore);
    // Creates the bar, loads the strip from the skin folder or else the basic folder and makes a button for each
    // item. An item whose icon index lies outside the strip is a caller's mistake: it is dropped, with no button.
    // False when the sprite cannot be created, the strip loads from neither folder or a button cannot be made.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                const wchar_t* pszStripFile);
    // Moves the bar and lays the buttons out as squares: a row of cy x cy squares when cy < cx, else a column of
    // cx x cx squares, with the gaps. The length used becomes the total length.
    void MoveSprite(int x, int y, int cx, int cy) override;
    void MoveSprite(const wxRect& rect) override;
    // The length a layout with squares of this side takes.
    int GetTotalSize(int nSide) const;
    int GetTotalLength() const { return m_nTotalLength; }
    const std::vector<_TOOLBAR_ITEM_>& GetItems() const { return m_rgItems; }
    const CHalvicImageList& GetIcons() const { return m_listIcons; }

    void Free(bool bAll) override;
    // Message 1 from a button goes on to the parent with the bar's id in the high half; every message then goes to
    // the base handler.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

private:
    CHalvicImageList m_listIcons;
    std::vector<_TOOLBAR_ITEM_> m_rgItems;
    int m_nTotalLength = 0;
};
