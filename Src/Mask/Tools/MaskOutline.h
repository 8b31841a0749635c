// CMaskOutline: the state of an outline being drawn on a photo, shared by the outline tools of the mask workspace:
// the vertices in image coordinates (added by clicks, or sampled from a traced path), the pointer's last position
// (the end of the rubber band), whether the pointer lies close enough to the first vertex to close the outline, the
// modifier latched before the outline began, and the cursor all of that asks for. It knows nothing of windows or
// views: the tool converts points and draws what DrawPoints gives.
// Threads: one thread changes it; a tool whose outline is drawn on the render thread changes it only under the lock
// the render thread holds while it draws.
#pragma once

#include <vector>

#include "Lib/ImageCore/CoreUtil.h"

class CMaskOutline
{
public:
    // What an applied outline does to the marks it goes into; latched while no outline is in progress.
    static constexpr int KEY_REPLACE = 0;
    static constexpr int KEY_UNITE = 1;     // Shift
    static constexpr int KEY_SUBTRACT = -1; // Ctrl
    // The pointer closes the outline within this many view pixels of the first vertex, and never fewer than
    // MIN_CLOSE_TOLERANCE image pixels (a zoomed-in view still leaves a target that can be hit).
    static constexpr double CLOSE_TOLERANCE_VIEW = 3.0;
    static constexpr int MIN_CLOSE_TOLERANCE = 3;
    // A traced path takes the pointer's position once it lies more than this many pixels from the last vertex,
    // across or down.
    static constexpr int TRACE_STEP = 1;

    // max(MIN_CLOSE_TOLERANCE, int(CLOSE_TOLERANCE_VIEW / ratio)) image pixels at the view's zoom ratio; the largest
    // tolerance for a ratio that is not positive.
    static int CloseTolerance(double dRatio);

    // ---------------------------------------------------------------- the outline's life
    // A new outline: no vertex, not near the start, in progress; bFreeHand: traced rather than clicked.
    void Begin(bool bFreeHand);
    bool IsActive() const { return m_bActive; }
    // Traced (true) or clicked. Set by Begin; the tools also set it while idle, so the cursor shows what a press
    // would start.
    bool IsFreeHand() const { return m_bFreeHand; }
    void SetFreeHand(bool bFreeHand) { m_bFreeHand = bFreeHand; }
    // Appends a clicked vertex (only while in progress).
    void AddVertex(CPointI pt);
    // The pointer moved to pt (image coordinates): it becomes the rubber band's end and the near-start mark is
    // cleared. In progress, a traced outline takes the point when it lies more than TRACE_STEP from the last vertex
    // (from (-1, -1) while there is none); a clicked one with at least one vertex is near the start when pt lies
    // within nTolerance of the first vertex both across and down.
    void MovePointer(CPointI pt, int nTolerance);
    // The right button's take-back: the last vertex removed. True when none is left (or there was none): the
    // outline is abandoned and no longer in progress.
    bool TakeBack();
    // Escape, or the tool put down: the outline dropped without being applied.
    void Cancel();
    // Ends the outline. With at least 2 vertices, the closed outline: the vertices and, when the last differs from
    // the first, the first once more; with fewer, nothing. Either way the outline is emptied and no longer in
    // progress.
    std::vector<CPointI> Close();

    // ---------------------------------------------------------------- modifier and cursor
    // Latches the modifier from the keys held (Shift before Ctrl); ignored while an outline is in progress, so the
    // modifier in force is the one held before the outline began.
    void LatchKeys(bool bShift, bool bCtrl);
    // Back to KEY_REPLACE and not near the start, as a tool entered anew.
    void Reset();
    int GetKeyState() const { return m_nKeyState; }
    // The tool cursor type: closing near the start; else by mode and modifier (clicked: lasso, lasso add, lasso
    // subtract; traced: pencil, pencil add, and the plain lasso for subtracting).
    int GetCursorType() const;

    // ---------------------------------------------------------------- drawing
    // What the overlay draws while an outline is in progress: the polyline through the vertices followed by the
    // rubber band to the pointer (so the vertices and then the pointer); empty when idle or without a vertex.
    std::vector<CPointI> DrawPoints() const;

    const std::vector<CPointI>& GetVertices() const { return m_rgPoints; }
    bool IsNearStart() const { return m_bNearStart; }
    CPointI GetPointer() const { return m_ptCursor; }

private:
    std::vector<CPointI> m_rgPoints; // the vertices, image coordinates, in input order
    CPointI m_ptCursor;              // the pointer's last position, image coordinates
    int m_nKeyState = KEY_REPLACE;
    bool m_bActive = false;
    bool m_bFreeHand = false;
    bool m_bNearStart = false;
};
