// CSScrollBar: the 17-pixel scroll bar of the sprite toolkit, vertical when at most 20 pixels wide and horizontal
// otherwise. It scrolls nothing itself: it shows a position within a range and tells its message-sprite parent what
// the user did. While an arrow is held it posts 6 (back) or 7 (forward) at most once per 200 ms of render time, and
// the parent scrolls by its own step; a page click or a thumb drag sets the position and posts 8, and the parent
// reads GetPos. Either way the parent hands the new state back with UpdateScrollBar. It dims to alpha 100 while the
// pointer is elsewhere and brightens to 255 over it.
// Threads: input and UpdateScrollBar on the main thread (a parent that routes its own mouse events may call the
// mouse handlers directly, with points in the bar's coordinates); the auto-repeat and the drawing on the render
// thread. The values both sides read are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "Lib/RenderWindow/Controls/MoveOverSprite.h"

class CSScrollBar : public CMoveOverSprite
{
public:
    // The bar's thickness, the arrow area at each end, and the widest bar still taken as vertical.
    static constexpr int THICKNESS = 17;
    static constexpr int ARROW_LENGTH = 15;
    static constexpr int MAX_VERTICAL_WIDTH = 20;
    // Alphas of the hover fade.
    static constexpr int IDLE_ALPHA = 100;
    static constexpr int HOVER_ALPHA = 255;
    // Shortest time between two arrow messages of any bar, in render-clock milliseconds.
    static constexpr uint32_t REPEAT_MS = 200;

    // Areas under the pointer: the first (top or left) arrow, the second arrow, none (or the track).
    static constexpr int AREA_NONE = -1;
    static constexpr int AREA_FIRST_ARROW = 1;
    static constexpr int AREA_SECOND_ARROW = 2;
    // Where the last hit test on the track landed.
    static constexpr int TRACK_THUMB = 0;
    static constexpr int TRACK_BEFORE = 1;
    static constexpr int TRACK_AFTER = 2;

    CSScrollBar();
    ~CSScrollBar() override;

    // Stores the state as given (not clamped) and repaints.
    void UpdateScrollBar(int nPos, int nMin, int nMax, int nPage);
    int GetPos() const { return m_nPos; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    int GetPage() const { return m_nPage; }
    // Whether the thumb is being dragged.
    bool IsInDrag() const { return m_bDragging; }
    bool IsVertical() const { return m_rectInParent.width <= MAX_VERTICAL_WIDTH; }
    // The arrow held down and the arrow under the pointer (AREA_*).
    int GetPressedArea() const { return m_nPressedArea; }
    int GetHoveredArea() const { return m_nHoveredArea; }
    // The thumb's extent along the bar from the last drawing: [start, end).
    int GetThumbStart() const { return m_nThumbStart; }
    int GetThumbEnd() const { return m_nThumbEnd; }

    // The area under a point in the bar's coordinates (an arrow, or AREA_NONE on the track, where it also notes
    // which part of the track was hit).
    int GetAreaUnderPoint(wxPoint pt);
    // The value under a point: its offset into the track (clamped to it) scaled to the range.
    int PointtoPos(wxPoint pt) const;

    // Forgets when a bar last repeated, so the next held arrow repeats at its first frame (tests start afresh).
    static void ResetRepeatClock();

    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

private:
    int Length() const;
    int Track() const { return Length() - 2 * ARROW_LENGTH; }
    // The coordinate along the bar.
    int Along(wxPoint pt) const { return IsVertical() ? pt.y : pt.x; }
    // Ends the arrow press and the drag.
    void StopPress();
    void SetPosition(int nPos);
    // Fills the canvas from the bar picture; false when it cannot be expanded or turned.
    bool PaintBackground();
    void DrawPage();
    void DrawPressed();

    std::atomic<int> m_nPos{0};
    std::atomic<int> m_nMin{0};
    std::atomic<int> m_nMax{0};
    std::atomic<int> m_nPage{0};
    std::atomic<int> m_nHoveredArea{AREA_NONE};
    std::atomic<int> m_nPressedArea{AREA_NONE};
    std::atomic<int> m_nThumbStart{0};
    std::atomic<int> m_nThumbEnd{0};
    int m_nTrackPart = -1;
    std::atomic<bool> m_bDragging{false};
    int m_nDragAnchorValue = 0;
    int m_nDragAnchorPos = 0;
};
