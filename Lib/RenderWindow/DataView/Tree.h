// CSTree: the tree view. It lists the nodes of a CTreeNode hierarchy whose ancestors below the root are all expanded,
// one row each (depth-first, indented 12 pixels a level) with an expand marker, an optional icon and the name; draws
// a sliding selection band, a drop-target row, the underline of the row under the pointer and a tip for a cut name;
// scrolls by its scroll bar, the wheel, the keys and by dragging the content; and tells its parent about expansion,
// selection, double clicks and Backspace by posted messages, and about a press by a direct callback first.
// Ownership: the tree owns neither the root nor any node. The owner builds the nodes, hands the root over with
// SetRoot, calls UpdateTable after every change of the hierarchy or of an expanded flag, and frees the nodes.
// Threads: every call on the main thread; RenderBaseLayer and DrawItem on the render thread under the tree's sprite
// lock, which the main thread also takes while it changes the rows or the selection. Values both sides read alone
// are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Lib/RenderWindow/Controls/MoveOverSprite.h"
#include "Lib/RenderWindow/Controls/ScrollBar.h"
#include "Lib/RenderWindow/DataView/TreeNode.h"

// Messages the tree posts to a message-sprite parent.
constexpr uint32_t MSG_TREE_EXPAND = 2;        // wParam row, lParam node: ExpandItem toggled the row's node
constexpr uint32_t MSG_TREE_SELECT = 3;        // wParam row or -1, lParam node or null: the selection changed
constexpr uint32_t MSG_TREE_BACKSPACE = 4;     // no sender: the Backspace key
constexpr uint32_t MSG_TREE_DOUBLE_CLICK = 99; // wParam row, lParam node
// The direct callback asked of the parent before a press on a row: (row, x + y-in-row * 65536); true takes it over.
constexpr unsigned int TREE_CALLBACK_PRESS = 881;

// One row of the table. UpdateTable sets the node and its level; the drawing writes the geometry that the hit
// tests read.
struct TREE_ITEM_FLAT
{
    CTreeNode* pNode = nullptr;
    int nLevel = 0;
    bool bHasIcon = false;
    bool bHasExpander = false;
    int nExpanderRight = 0; // x where the marker area ends
    int nLeft = 0;          // x of the row's left edge for hit tests
    bool bNameFits = true;  // the hovered row's name ended inside the control when last drawn
    int nTextX = 0;         // where the name was drawn, client coordinates
    int nTextY = 0;
};

class CSTree : public CMoveOverSprite
{
public:
    static constexpr int DEFAULT_ITEM_HEIGHT = 20;
    // Indent of one level, and the marker space of a tree without markers.
    static constexpr int LEVEL_INDENT = 12;
    static constexpr int NO_MARKER_WIDTH = 16;
    // Gap between icon and name, and between the marker area and the icon.
    static constexpr int TEXT_GAP = 4;
    // Names are drawn at the default font size plus this.
    static constexpr int NAME_SIZE_EXTRA = 3;
    // The scroll bar's control id and z-order; a view lower than this never shows the bar.
    static constexpr unsigned int SCROLLBAR_ID = 9;
    static constexpr int SCROLLBAR_Z_ORDER = 2;
    static constexpr int MIN_SCROLLABLE_HEIGHT = 33;
    // A press released within this distance on both axes is a click; farther it was a drag of the content.
    static constexpr int CLICK_SLOP = 5;
    // Band position meaning "no selection".
    static constexpr int BAND_OFF = -100;
    // Alpha of the drop-target row's fill; its frame is opaque.
    static constexpr int DROP_FILL_ALPHA = 96;

    CSTree();
    ~CSTree() override;

    // ---------------------------------------------------------------- content
    // Sets the root, rebuilds the rows and clears the selection.
    void SetRoot(CTreeNode* pRoot);
    CTreeNode* GetRoot() const { return m_pRoot; }
    // Rebuilds the rows from the root (depth-first over expanded nodes; a node whose name cannot be rendered is left
    // out with its subtree; the hidden subtrees of collapsed nodes give up their name pictures), repaints and
    // updates the scroll bar. The selection index is kept: owners re-select by node.
    void UpdateTable();
    int GetItemCount() const { return static_cast<int>(m_rgItems.size()); }
    // The row's node, or null for an index outside the table.
    CTreeNode* GetItemNode(int nItem) const;
    // A copy of the row (geometry of the last drawing); an empty row for an index outside the table.
    TREE_ITEM_FLAT GetItem(int nItem) const;
    // Toggles the row's expanded flag and posts message 2; the owner rebuilds the rows. Indices outside the table
    // are a programmer error (ignored).
    void ExpandItem(int nItem);

    // ---------------------------------------------------------------- selection
    // Selects a row (-1: none), posting message 3; re-selecting the selected row does nothing while the band is
    // shown. bAnimate lets the band slide from the old row.
    void SelectItem(int nItem, bool bEnsureVisible, bool bAnimate);
    // Selects the first row showing the node; none such clears the selection.
    void SelectItem(CTreeNode* pNode, bool bEnsureVisible);
    int GetCurSelIndex() const { return m_nCurSel; }
    // The selected node; null when none, or (clearing the selection) when the index lies past the rows.
    CTreeNode* GetCurSelNode();
    // Whether the band is drawn; with it off, re-selecting the selected row posts message 3 again.
    void SetShowSelection(bool bShow);
    bool IsShowSelection() const { return m_bShowSelection; }

    // ---------------------------------------------------------------- drop target
    // The row highlighted while something is dragged over it (-1: none). True when it changed (the tree repaints).
    bool SetDropTargetItem(int nItem);
    int GetDropTargetItem() const { return m_nDropTarget; }

    // ---------------------------------------------------------------- geometry and look
    // Client y of the row's top.
    int GetItemYPos(int nItem) const { return nItem * m_nItemHeight - m_nScrollPos; }
    // The row under a client point, or -1 (outside the rows, or left of the row's left edge).
    int GetItemUnderPoint(wxPoint pt);
    // The row height in pixels; nothing is redrawn or rebuilt by it.
    void SetItemHeight(int nHeight) { m_nItemHeight = nHeight; }
    int GetItemHeight() const { return m_nItemHeight; }
    void SetExpanIcon(CHalvicImage8* pExpanded, CHalvicImage8* pCollapsed);
    // The row's node gets the icon (not owned) and the tree repaints; other indices are ignored.
    void SetItemIcon(int nItem, CHalvicImage8* pIcon);
    int GetScrollPos() const { return m_nScrollPos; }
    int GetHoverItem() const { return m_nHoverItem; }
    int GetHoverExpander() const { return m_nHoverExpander; }
    int GetHighlightPos() const { return m_nHighlightPos; }
    bool IsPressed() const { return m_bPressed; }
    CSScrollBar& GetScrollBar() { return m_ScrollBar; }
    // Scrolls so the row's top comes to the middle when it is not in view.
    void EnsureItemVisible(int nItem);
    // Hides the bar below MIN_SCROLLABLE_HEIGHT; otherwise shows it when the content is taller than the view, keeps
    // the scroll position within the content and hands the bar its state.
    void UpdateScrollBar();
    // Fills canvas lines of a band (y in content coordinates) with the highlight colour; see Tree.cpp.
    void DrawHighlightTag(int y, int nStrength, int nHeight);

    // Clicks on rows show the window's click ripple (on by default); a click on no row clears the selection (off).
    bool m_bClickWave = true;
    bool m_bEmptyClickClears = false;

    // ---------------------------------------------------------------- sprite
    void MoveSprite(int x, int y, int cx, int cy) override;
    using CSprite::MoveSprite;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    void OnMouseWheel(wxPoint pt, short delta) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Called after a row was drawn, with the row's top in client coordinates; the base does nothing.
    virtual void OnShowExtraItemInfo(int nItem, int y);
    // Draws one row; true when the row lies below the view and drawing stops.
    virtual bool DrawItem(int nItem);

protected:
    // Renders the node's name into its cached picture when it has none; false when it cannot be rendered.
    static bool RenderNodeName(CTreeNode* pNode);
    // Renders a name as the rows show it into *pImage; false when it cannot be rendered.
    static bool RenderName(const wchar_t* pszName, CHalvicImage8* pImage);
    // Whether the point lies on the visible scroll bar.
    bool OnScrollBar(wxPoint pt) const;
    // Whether the window's capture list holds the scroll bar: it then hears the pointer itself.
    bool ScrollBarHasCapture() const;
    // Sets the selection index to -1 without message 3 (a list emptied by its owner).
    void ClearSelectionSilently();

    std::vector<TREE_ITEM_FLAT> m_rgItems; // the rows in display order; changed under the sprite lock

private:
    void AddChildToTable(CTreeNode* pNode);
    // The content's height and the view's.
    int ContentHeight() const { return GetItemCount() * m_nItemHeight; }
    int ViewHeight() const { return m_rectInParent.height; }
    void DrawDropTarget();
    void PostSelection(int nItem);

    CTreeNode* m_pRoot = nullptr;
    CHalvicImage8* m_pExpandIcon = nullptr;
    CHalvicImage8* m_pCollapseIcon = nullptr;
    std::atomic<int> m_nScrollPos{0};
    std::atomic<int> m_nItemHeight{DEFAULT_ITEM_HEIGHT};
    std::atomic<int> m_nCurSel{-1};
    std::atomic<int> m_nHighlightPos{0};
    std::atomic<int> m_nHighlightStart{0};
    std::atomic<int> m_nHoverItem{-1};
    std::atomic<int> m_nHoverExpander{-1};
    std::atomic<int> m_nDropTarget{-1};
    std::atomic<bool> m_bShowSelection{true};
    CSScrollBar m_ScrollBar;
    int m_nPressScrollPos = 0;
    wxPoint m_ptPress;
    bool m_bPressed = false;
    // Set while the hover tracking runs: a capture it gives up (the pointer left) does not end a press.
    bool m_bInHoverMove = false;
};
