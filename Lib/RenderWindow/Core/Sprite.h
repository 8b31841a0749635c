// CSprite: the node of the sprite tree. A rectangle inside its parent, an own 8-bit canvas with a map of dirty 64 x 64
// tiles, children drawn in list order, visibility and redraw flags, an opacity and a z-order. Once per frame the
// render thread calls OnRender on each top-level sprite (recursing into the children) and then composites dirty
// tiles with MergeBlock.
// Threads: sprites are created, moved, shown, re-parented and freed on the main thread; OnRender and MergeBlock run
// on the render thread. Whatever the render thread walks (child lists, rectangles, canvases) changes only under the
// window's render lock, which the calls below take themselves; the flags the render thread reads are atomic.
// Lock order, on every thread: the window's render lock first; then sprites' own locks (m_csLock), an ancestor's
// before its descendants' (the render pass holds each parent's while it renders the children); last the lock of the
// sprites' tile maps (m_chUpdate), a leaf: nothing else is taken while it is held. Marking dirty tiles
// (UpdateRectangle) walks up the ancestors under the tile-map lock only, one map at a time, so code holding a
// sprite's own lock may mark, redraw and show that sprite and its descendants. It must not take the render lock or an
// ancestor's own lock meanwhile: hiding, freeing, moving and re-parenting take the render lock, so such code takes
// the render lock before the own lock or calls them after releasing it.
// Ownership: a sprite owns its canvas, its tile map and the children flagged m_bAutoDelete.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"

class CRenderCore;
class CMessageSprite;

class CSprite
{
public:
    // Edge of a dirty tile, in canvas pixels.
    static constexpr int TILE_SIZE = 64;

    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Takes the window from pWnd, or from the parent when pWnd is null; sizes canvas and tile map to rect (none for
    // an empty rect), calls OnCreate and enters the sprite in g_MemID. False (and not entered) when neither a window
    // nor a parent is given, the rect has a negative size, the canvas cannot be had or OnCreate fails. The creator
    // appends the sprite to its parent (AppendChild) or to the window's top-level list.
    bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder);

    // Renders the sprite and its visible children for the frame at render time now (milliseconds; 0 forces a full
    // repaint). True when something changed. False (nothing drawn) when the canvas cannot be had.
    virtual bool OnRender(unsigned int now);
    // Moves or resizes the sprite; the canvas follows at the next render pass.
    virtual void MoveSprite(const wxRect& rect);
    virtual void MoveSprite(int x, int y, int w, int h);
    // Where the focus indicator should go, in canvas coordinates; the empty rect stands for the whole sprite.
    virtual wxRect GetFocusRectangle();
    // Creation hook: derived classes build their children here. False fails Create.
    virtual bool OnCreate();
    // Whether the own canvas is composited within rect (client coordinates); children are composited either way.
    virtual bool InValidRectangle(wxRect rect);
    // Paints the own canvas when needed (normally when m_bRedraw is set); true when something changed.
    virtual bool RenderBaseLayer(unsigned int now);
    // Releases canvas and tile map, frees every child and deletes those flagged m_bAutoDelete; empties the list.
    virtual void Free(bool bAll);

    // Enters (true) or leaves (false) the sprite's own lock.
    void Lock(bool bLock);
    CRenderCore* GetTopWnd() const { return m_pTopWnd; }
    CSprite* GetParent() const { return m_pParent; }
    void SetParent(CSprite* pParent) { m_pParent = pParent; }
    // The first child in list order with control id nID, or null.
    CSprite* GetChildById(unsigned int nID) const;
    // Appends a child (drawn above the earlier ones) or takes one out of the list (not freed); under the render lock.
    void AppendChild(CSprite* pChild);
    bool RemoveChild(CSprite* pChild);

    // Showing sets the redraw flag; hiding marks the area for composition and frees the canvases below.
    void ShowSprite(bool bShow);
    // The own flag; with bWithAncestors also every registered ancestor's (a parent no longer registered ends the walk).
    bool IsVisible(bool bWithAncestors) const;
    void SetRedrawFlag() { m_bRedraw = true; }
    // Whether a client point lies in (0, 0, width, height).
    bool PointIn(wxPoint pt) const;

    // Coordinate conversions by the rectangle origins: client <-> parent, client <-> window canvas.
    wxRect ClientToParent(const wxRect& rect) const;
    wxPoint ClientToParent(const wxPoint& pt) const;
    wxRect ParentToClient(const wxRect& rect) const;
    wxPoint ParentToClient(const wxPoint& pt) const;
    wxRect ClientToTop(const wxRect& rect) const;
    wxPoint ClientToTop(const wxPoint& pt) const;
    wxRect TopToClient(const wxRect& rect) const;
    wxPoint TopToClient(const wxPoint& pt) const;

    // m_nAlpha for a top-level sprite, else m_nAlpha * parent's blend alpha / 255.
    uint8_t GetBlendAlpha() const;
    // Frees the canvas of this sprite and of every registered descendant; it comes back at the next pass.
    void FreeBaseCache();
    // Frees the canvases of this sprite and its descendants when it is not visible with its ancestors.
    void FreeBmpIfInvisible();

    // Writes bDirty into the own tiles that cover rect (client coordinates; width 0 = the whole sprite) and marks
    // the rect dirty in every ancestor and in the window. Clearing (false) clears only the own map.
    void UpdateRectangle(wxRect rect, bool bDirty);
    // Sizes canvas and tile map to the rect; a new canvas is cleared and marked dirty. False when memory runs out.
    bool RecreateCavas();
    // Composites this sprite and its subtree into pCavas. Top mode (bTop): (x1, y1)-(x2, y2) is a block of the
    // window canvas, ends exclusive. Parent mode: rectParent is the region to draw, in the parent's client
    // coordinates, landing at (x1, y1) of pCavas. Does nothing without blend tables or canvases. The caller holds
    // this sprite's lock for a top-level call.
    void MergeBlock(CHalvicImage8* pCavas, int x1, int y1, int x2, int y2, bool bTop, const wxRect& rectParent);

    // Appends the focusable message sprites below this one: depth first, parents before children, in child order;
    // hidden subtrees add nothing.
    void BuildFocusTable(std::vector<CMessageSprite*>& table) const;

    std::recursive_mutex m_csLock;              // the sprite's own lock
    CRenderCore* m_pTopWnd = nullptr;           // the window the sprite belongs to
    CSprite* m_pParent = nullptr;               // null for a top-level sprite
    std::vector<CSprite*> m_rgpChilds;          // drawing order: later entries above earlier ones
    std::atomic<bool> m_bVisible{true};
    std::atomic<bool> m_bRedraw{true};          // repaint the canvas in the next pass
    CChannel8 m_chUpdate;                       // one byte per 64 x 64 tile of the canvas, 1 = dirty (tile-map lock)
    CHalvicImage8 m_bmpCavas;                   // exactly the size of m_rectInParent; straight alpha
    uint32_t m_nMemID = 0;                      // id in g_MemID; 0 until Create succeeds
    uint32_t m_nClassID = 0;                    // kind bits (SpriteKind.h)
    uint32_t m_nID = 0;                         // control id
    wxRect m_rectInParent;                      // in the parent's client coordinates (canvas for a top-level one)
    uint32_t m_nZOrder = 0;                     // orders the top-level sprites; higher is drawn above
    std::atomic<int> m_nAlpha{255};             // opacity 0..255 of the whole sprite
    std::atomic<bool> m_bDeleteMe{false};       // the render pass drops (and maybe deletes) the top-level sprite
    bool m_bAutoDelete = false;                 // heap sprite deleted by its owner
    std::atomic<bool> m_bRemoved{false};        // skipped by drawing and hit tests, dropped from the top-level list

private:
    // Free without the render lock (the caller holds it).
    void FreeLocked(bool bAll);
};
