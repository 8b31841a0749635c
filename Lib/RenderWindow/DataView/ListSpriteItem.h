// CListItem: one cell of the list sprite: its name, the source picture of its thumbnail (or a fallback picture
// owned elsewhere), the thumbnail scaled to the size last drawn, the rendered name, the selection and hover state and
// where the cell stands now and where it slides to.
// Threads: the list's render pass reads and draws the cell under the list's sprite lock; the main thread changes
// a cell under the same lock. The thumbnail may be written by a loader thread, so it is read, copied or freed only
// while CHelpLoaderLock is held.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"

class CListItem
{
public:
    // Capacity of the name in characters, terminator included.
    static constexpr int NAME_CHARS = 64;
    // The position of a cell that was never laid out; such a cell is not drawn.
    static constexpr int UNPLACED = -100;
    // Size of a cell before the first layout.
    static constexpr int DEFAULT_SIZE = 100;
    // Opacity of a selected cell and of any other.
    static constexpr int SELECTED_ALPHA = 255;
    static constexpr int NORMAL_ALPHA = 200;

    CListItem();
    virtual ~CListItem();
    CListItem(const CListItem&) = delete;
    CListItem& operator=(const CListItem&) = delete;

    // Frees and deletes the extra pictures.
    virtual void Free();
    // The thumbnail scaled so that its long side is nSize (cropped to the centred square when bCrop and the picture
    // is larger than nSize both ways), from the own thumbnail or, while that is empty, the fallback picture. A
    // picture already small enough is taken unchanged. The result is kept and returned again while its long side
    // still equals nSize. Null for a size of 0, nothing to show or a failed copy or scaling. Takes CHelpLoaderLock.
    virtual CHalvicImage8* GetThumbnail(int nSize, bool bCrop);

    // (current position, size).
    wxRect GetItemRect() const;
    // Frees the name picture and the scaled thumbnail; both are rebuilt when the cell is drawn again.
    void SaveMemory();
    // Sets the selected flag and marks the cell for drawing.
    void Select(bool bSelect);
    int GetItemAlpha() const { return m_bSelected ? SELECTED_ALPHA : NORMAL_ALPHA; }
    bool IsPlaced() const { return m_ptCurrent.x != UNPLACED; }

    wchar_t m_szName[NAME_CHARS] = {};
    CHalvicImage8 m_bmpThumbnail;              // the source picture; written by AddItem or a loader thread
    const CHalvicImage8* m_pFallback = nullptr; // shown while the thumbnail is empty; owned by someone else
    CHalvicImage8 m_bmpCache;                   // the thumbnail at the size last drawn
    bool m_bCacheOwn = false; // m_bmpCache was made from the item's own thumbnail, not from the fallback
    CHalvicImage8 m_bmpName;                    // the rendered name, built at the first drawing
    std::vector<CHalvicImage8*> m_rgpExtra;     // owned pictures a subclass adds; freed by Free
    bool m_bSelected = false;
    bool m_bNameCut = false;  // the rendering cut the name to fit
    bool m_bDirty = true;     // draw the cell in the next frame
    bool m_bDrawn = false;    // the last drawing found the cell on the canvas
    wxPoint m_ptTarget{UNPLACED, UNPLACED};
    wxPoint m_ptCurrent{UNPLACED, UNPLACED};
    wxSize m_size{DEFAULT_SIZE, DEFAULT_SIZE};
    uint8_t m_nHoverAlpha = 0; // hover highlight 0..220
    uint32_t m_uData = 0;      // the caller's value given to AddItem
};
