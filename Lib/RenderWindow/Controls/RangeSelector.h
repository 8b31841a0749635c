// CRangeSelector: the hue-range control of the sprite toolkit. A horizontal band painted with the whole hue circle,
// four ordered marks below it bounding a hue range (the outer marks 0 and 3 where the range fades out, the inner
// marks 1 and 2 where it is at full strength) and an offset marker above it that turns the hue circle along the band.
// The user drags a mark, the offset marker, or the whole range between the outer marks (a press on the band between
// them). Positions run from 0 to 65535. The owner reads the marks and the offset after message 102, which the control
// posts to its message-sprite parent once at the end of every drag (never while dragging, nor for SetLocate).
// Created with CSprite::Create; the marks start at 35000, 39000, 43000, 46000 and the offset at 0.
// Threads: input and setters on the main thread; the drawing on the render thread. Marks, offset and hit rectangles
// change under the sprite's own lock, under which the drawing also runs.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

// Posted to the parent when a drag ends: wParam the control's id, lParam 0.
constexpr uint32_t MSG_RANGE_CHANGED = 102;

class CRangeSelector : public CMessageSprite
{
public:
    static constexpr int MIN_POS = 0;
    static constexpr int MAX_POS = 65535;
    static constexpr int MARKS = 4;
    // Parts the pointer can take: a mark 0..3, the offset marker, the range between marks 0 and 3.
    static constexpr int PART_NONE = -1;
    static constexpr int PART_OFFSET = 4;
    static constexpr int PART_RANGE = 5;
    // The outline stands this far inside the control; the band one pixel further in.
    static constexpr int OUTLINE_INSET = 7;
    static constexpr int BAND_INSET = 8;
    // Mark pictures and hit rectangles: this size, their centre this far from their left and top.
    static constexpr int HANDLE_SIZE = 12;
    static constexpr int HANDLE_HALF = 7;
    static constexpr uint8_t OUTLINE_GREY = 230;
    // Hue pixels of a disabled control are this opaque (of 65535).
    static constexpr uint16_t DISABLED_ALPHA = 20000;

    CRangeSelector();
    ~CRangeSelector() override;

    // Marks back at 35000, 39000, 43000, 46000; the offset stays.
    virtual void DefaultPosition();
    // The display colour of a scale position: hue (position - offset) wrapped, full saturation, middle lightness,
    // see-through when disabled.
    virtual CPixel8 GetPixelColorByPos(int nPos) const;

    // Sets the marks (ascending, within 0..65535) and the offset; no message, no redraw.
    void SetLocate(int nMark0, int nMark1, int nMark2, int nMark3, int nOffset);
    // The four marks, in order.
    const int32_t* GetLocate() const { return m_rgLocate; }
    int GetOffset() const { return m_nOffset; }

    // The hue band for the control's current size, in its client coordinates.
    wxRect GetBandRect() const;
    // The hit rectangle of a part 0..4 (marks, offset marker).
    wxRect GetHitRect(int nPart) const;
    int GetHoveredPart() const { return m_nHovered; }
    int GetDraggedPart() const { return m_nDragged; }

    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

private:
    // Band x to scale position, truncating.
    int ScreenToPos(int x) const;
    // The smallest position drawn at band x, so a mark moved by whole pixels keeps its distance to the others.
    int PixelToPos(int x) const;
    int MarkToX(int nMark) const;
    int OffsetToX(int nOffset) const;
    // The band for the current size, and the hit rectangles where the marks and the offset marker are drawn now.
    // Under the lock.
    void UpdateHitRects();
    // The part under a point: marks 2, 1, 0, 3, the offset marker, then the range.
    int HitTest(wxPoint pt);
    // Applies the pointer's x to the dragged part.
    void AdjustDrag(int x);

    int32_t m_rgLocate[MARKS] = {};
    int32_t m_nOffset = 0;
    wxRect m_rcBand;
    wxRect m_rgHit[MARKS + 1];
    int m_nDragged = PART_NONE;
    int m_nHovered = PART_NONE;
    wxPoint m_ptAnchor;
    int m_nAnchorLeft = 0;
};
