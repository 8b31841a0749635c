// CSTreeTag: the tag strip. One line showing the path of a tree node as tags, from the outermost ancestor that fits
// at the left to the node itself at the right, separated by small chevrons. Clicking an ancestor's tag asks the
// parent to go there (message 91); a pointer resting on a tag opens a menu of that node's siblings (the node last,
// after a separator), and a choice asks the parent to go to it (91). Subclasses supply the tag texts (GetNodeName).
// Ownership: the tags point at nodes the strip does not own; the owner calls SetCurNode again (or with null) before
// it frees or rebuilds them. The strip owns the tags' name pictures and its menu.
// Threads: calls and input on the main thread; the glow step and the drawing on the render thread under the strip's
// sprite lock. The tag list is emptied under the sprite lock and rebuilt under the window's render lock, so no frame
// sees it half built; the glow step posts message 92 to the strip from the render thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/DataView/TreeNode.h"
#include "Lib/RenderWindow/DataView/TreeTagMenu.h"

constexpr uint32_t MSG_TREE_TAG_GO = 91;   // strip -> parent: lParam the node to go to
constexpr uint32_t MSG_TREE_TAG_REST = 92; // strip -> strip: wParam tag index, lParam node: the pointer rested

class CSTreeTag : public CMessageSprite
{
public:
    // Room a tag adds around its text, and what a cut text leaves for its two dots.
    static constexpr int TAG_PADDING = 10;
    static constexpr int CUT_ROOM = 8;
    // A strip never shows fewer than this many tags (shrunk to fit), nor is it lower than MIN_HEIGHT.
    static constexpr int MIN_SHOWN = 3;
    static constexpr int SHRINK_STEP = 4;
    static constexpr int MIN_HEIGHT = 10;
    // The text's first line lies (height - TEXT_BAND) / 2 from the top.
    static constexpr int TEXT_BAND = 14;
    // Glow: idle 0, hovered 100 (the menu opens when it gets there), pressed 160; per-frame step.
    static constexpr int GLOW_HOVER = 100;
    static constexpr int GLOW_PRESS = 160;
    static constexpr int GLOW_STEP = 10;
    // The menu sprite's control id and z-order.
    static constexpr unsigned int MENU_ID = 100;
    static constexpr int MENU_Z_ORDER = 201;

    struct _ONE_TAG_
    {
        CTreeNode* pNode = nullptr;
        CHalvicImage8* pBmp = nullptr; // owned
        int nWidth = 0;
        int nX = 0;    // left as last drawn
        int nGlow = 0; // 0 .. GLOW_PRESS
    };

    CSTreeTag();
    ~CSTreeTag() override;

    // Shows the path of the node (null: nothing).
    void SetCurNode(CTreeNode* pNode);
    CTreeNode* GetCurNode() const { return m_pCurNode; }
    // Rebuilds the tags and lays them out for the strip's width.
    void UpdateTagShow();
    // The shown tag under a client point (nX < x < nX + nWidth), or -1.
    int GetTagUnderPoint(wxPoint pt);
    int GetTagCount() const { return static_cast<int>(m_rgTags.size()); }
    int GetShowCount() const { return m_nShowCount; }
    // A copy of the tag (index 0 is the current node); an empty tag outside the list.
    _ONE_TAG_ GetTag(int nIndex) const;
    int GetHoverTag() const { return m_nHoverTag; }
    int GetPressTag() const { return m_nPressTag; }
    CTreeTagMenu& GetMenu() { return m_Menu; }
    CTreeNode* GetMenuParent() const { return m_pMenuParent; }

    // The text of a node's tag: its name, or one blank for an empty name.
    virtual const wchar_t* GetNodeName(CTreeNode* pNode);

    void MoveSprite(int x, int y, int cx, int cy) override;
    using CSprite::MoveSprite;
    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    // Frees every tag's picture and empties the list; with true also the menu. The strip's canvas stays.
    void Free(bool bAll) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

private:
    // The glow step of every tag (render thread).
    void UpdateAlphaOfTag();
    void FreeTags();
    void OpenSiblingMenu(int nTag, CTreeNode* pNode);

    CTreeNode* m_pCurNode = nullptr;
    CTreeNode* m_pMenuParent = nullptr;
    CTreeTagMenu m_Menu;
    std::vector<_ONE_TAG_> m_rgTags;
    std::atomic<int> m_nShowCount{0};
    std::atomic<int> m_nHoverTag{-1};
    std::atomic<int> m_nPressTag{-1};
};
