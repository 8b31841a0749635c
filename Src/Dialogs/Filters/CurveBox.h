// CCurveBox: the curve editor control. A message sprite that shows a tone curve over the histogram of an image, lets
// the user add, drag and delete control points and turns the points into a 65536-entry tone curve that its owner
// reads. It edits either 16-bit linear levels (bit mode 2) or, in bit mode 1, the sRGB-encoded 0..255 scale; points
// and curve are always stored in linear 16-bit levels.
// The owner creates the box with CSprite::Create, appends it to its children, fills the point list and calls
// UpdateHistogram and UpdateCurve after changing the points or the source image itself. The box posts
// MSG_CURVE_CHANGED (10005, wParam 0, lParam 0) to its parent when a drag ends (button released or capture lost) and
// after a point was deleted with the right button; adding a point by a click posts nothing.
// Threads: input and setters on the main thread; the drawing on the render thread under the sprite's own lock, which
// UpdateCurve(true) and point insertion and deletion also hold.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

// Posted to the parent when the user finished changing the curve.
constexpr uint32_t MSG_CURVE_CHANGED = 10005;

class CCurveBox : public CMessageSprite
{
public:
    // Point kinds: how a point moves when dragged.
    static constexpr int POINT_FIXED = 0;      // does not move; ends a stored point list
    static constexpr int POINT_HORIZONTAL = 1; // moves horizontally only
    static constexpr int POINT_VERTICAL = 2;   // moves vertically only
    static constexpr int POINT_END = 3;        // end point: slides along the box's edges; never deleted
    static constexpr int POINT_FREE = 4;       // moves freely; points added by a click
    // Hover states besides a point index.
    static constexpr int HOVER_NONE = -1;
    static constexpr int HOVER_ON_CURVE = -2; // a click here adds a point
    // Bit modes and range modes.
    static constexpr int BIT_MODE_8 = 1;
    static constexpr int BIT_MODE_16 = 2;
    static constexpr int RANGE_8 = 1;
    static constexpr int RANGE_16 = 2;
    static constexpr int RANGE_MIN_MAX = 3;
    // Channels the box edits (for the owner and the drawing).
    static constexpr int CHANNEL_MASTER = 0;
    static constexpr int CHANNEL_RED = 1;
    static constexpr int CHANNEL_GREEN = 2;
    static constexpr int CHANNEL_BLUE = 3;
    static constexpr int CHANNEL_LUMINANCE = 4;
    // A click adds no point to a box holding this many.
    static constexpr int MAX_POINTS = 10;
    // Dragged or added points keep at least this many levels from their neighbours.
    static constexpr int MIN_POINT_GAP = 100;
    static constexpr int LEVEL_MAX = 65535;
    static constexpr int HISTOGRAM_BINS = 4096;
    static constexpr int HISTOGRAMS = 4; // grey, red, green, blue

    // One control point: input level x and output level y (0..65535), its kind, a colour the box keeps for its owner,
    // the slope the smoothing gave it and the hit rectangle where it was drawn last.
    struct _CTRL_POINT_
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t nKind = POINT_FIXED;
        CPixel16 colour{0, 0, 0, 0};
        double dTangent = 1.0;
        wxRect rcHit;
    };

    CCurveBox();
    ~CCurveBox() override;

    // Stores the modes and the axis range, then UpdateCurve(true). Owners use (1, 1, 0, 65535) for 8-bit editing and
    // (2, 2, 0, 65535) for 16-bit editing.
    void SetWorkingMode(int nBitMode, int nRangeMode, int nMin, int nMax);
    // Rebuilds the curve from the points: 0 below the first point, the last point's level from its x on, Hermite
    // segments with smoothing and more than two points, else straight ones; fewer than two points give all 0. With
    // bRedraw the sprite's lock is held meanwhile and the box is redrawn.
    void UpdateCurve(bool bRedraw);
    // The rebuild of bit mode 1: the points and the curve on the sRGB-encoded 0..255 scale, read back to levels.
    void Update8BitCurve();
    // Counts the source image into the four histograms (cleared first; all 0 without a source).
    void UpdateHistogram();
    // The axis value under a pixel column or row of the curve area, on the range mode's scale.
    int GetValueX(int x) const;
    int GetValueY(int y) const;
    // Copies the points into nSlots slots, the slots after them cleared (kind 0 ends a stored list).
    void KeepPoints(_CTRL_POINT_* pSlots, int nSlots) const;
    // The points become those of the slots up to the first of kind 0.
    void LoadPoints(const _CTRL_POINT_* pSlots, int nSlots);
    // Moves point nIndex to where the mouse is while it is dragged, keeping it MIN_POINT_GAP levels from its
    // neighbours; end points slide along the edges.
    virtual void AdjustPoint(int nIndex, wxPoint pt);

    // The plotting rectangle for the box's current size; a derived box with another layout gives its own, and the
    // axes, the hover and the drawing follow it.
    virtual wxRect GetCurveArea() const;
    int GetHover() const { return m_nHover; }
    bool IsDragging() const { return m_bDragging; }
    int GetBitMode() const { return m_nBitMode; }
    const uint32_t* GetHistogram(int nIndex) const { return m_rgHistogram[nIndex]; }

    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;

    // Read and written by the owner.
    std::vector<_CTRL_POINT_> m_rgPoints;   // ordered by increasing x
    std::vector<uint16_t> m_rgCurve;        // the tone curve, 65536 entries
    const uint16_t* m_pCompanion = nullptr; // null, or the owner's curves per channel (65536 entries each)
    CHalvicImage16* m_pSource = nullptr;    // the image UpdateHistogram counts; not owned
    bool m_bSmooth = true;
    int m_nChannel = CHANNEL_MASTER;
    CPixel8 m_clrHistogram{64, 64, 64, 255};

protected:
    // Where a point's marker stands and takes the pointer for the box's current size: the 10 x 10 square around it.
    virtual wxRect HitRectOf(const _CTRL_POINT_& point) const;
    // A 65536-entry curve over rc in colour: in bit mode 2 one pixel a column at the column's level, joined by
    // vertical runs.
    void DrawCurve(CHalvicImage8& canvas, const wxRect& rc, const uint16_t* pCurve, CPixel8 colour);

private:
    // The scale of the axes: low and high end.
    int ScaleLow() const;
    int ScaleHigh() const;
    // An axis value of the pointer as a linear level (through the sRGB table in bit mode 1).
    int ToLevel(int nValue) const;
    // Ends a drag: capture released and the parent told.
    void EndDrag();
    // Inserts a point at the level under the release; refused when it would come closer than MIN_POINT_GAP to a
    // neighbour or lie outside the end points.
    void InsertPoint(wxPoint pt);
    void DrawBars(CHalvicImage8& canvas, const wxRect& rcOuter);
    void DrawGrid(CHalvicImage8& canvas, const wxRect& rc);
    void DrawHistogram(CHalvicImage8& canvas, const wxRect& rc);
    void DrawCurve(CHalvicImage8& canvas, const wxRect& rc);
    void DrawPoints(CHalvicImage8& canvas, const wxRect& rc);

    uint32_t m_rgHistogram[HISTOGRAMS][HISTOGRAM_BINS] = {};
    int m_nHover = HOVER_NONE;
    bool m_bDragging = false;
    wxPoint m_ptPress;
    bool m_bPressOnCurve = false; // the left button went down on the curve (a release near it adds a point)
    int m_nBitMode = BIT_MODE_16;
    int m_nRangeMode = RANGE_16;
    int m_nMin = 0;
    int m_nMax = LEVEL_MAX;
};
