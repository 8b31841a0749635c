// CZoomableView: the base of every sprite that shows a source picture at a zoom ratio (the edit view, the mask view,
// the picture views). The base owns the geometry: the ratio, the shown part of the source, the conversions between
// view and source points, the fixed ladder of zoom steps, the best-fit rule and the wheel and trackpad zoom. The
// derived view keeps the show area (m_rectShow) and the source size up to date, draws the picture (DrawPicture
// does it for an 8-bit source) and records where it landed (m_rectPicture). Rectangles are half-open.
// Threads: everything runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

class CSMenu;
class CSScrollBar;

class CZoomableView : public CMessageSprite
{
public:
    // The zoom steps, ascending. The third and fifth are these decimal values, not exact thirds.
    static constexpr int RATIO_STEPS = 16;
    static const double dRatioSet[RATIO_STEPS];
    // Two ratios closer than this are the same ratio.
    static constexpr double RATIO_EPSILON = 1e-5;
    // Smaller trackpad factors are noise.
    static constexpr double TRACK_ZOOM_MIN = 1e-6;
    // Best fit leaves this many view pixels free on every side of the show area.
    static constexpr int BEST_FIT_MARGIN = 5;

    CZoomableView();
    ~CZoomableView() override;

    // Whether there is a picture; without one the geometry operations do nothing. Base: true.
    virtual bool HasBitmap();
    // Whether zooming out is allowed now. Base: true.
    virtual bool ZoomCheck();
    // Sets m_rectSrcShow from a top-left source point: as large as the show area at the ratio, pushed back inside
    // the source (the whole source from (0, 0) when it is smaller than the view).
    virtual void CaculateRect(wxPoint topLeft);
    // Sets the ratio and keeps the source point under the centre of the picture rectangle under it; false when the
    // ratio already is r (or r is not a positive number).
    virtual bool SetRatio(double r);
    // One step of dRatioSet in or out, with the source point s at the centre of the view; false when the ratio did
    // not change. Steps within RATIO_EPSILON of the ratio are passed over (the ratio already is that step).
    virtual bool Zoom(bool bIn, wxPoint s);
    // Fits the whole source into the show area less BEST_FIT_MARGIN a side, never above ratio 1, shown from
    // (0, 0); false without a picture or a source size.
    virtual bool FindBestFit();

    // A wheel turn inside the show area zooms one step about the source point under it, unless a button is held.
    void OnMouseWheel(wxPoint pt, short delta) override;
    // A trackpad magnification inside the show area zooms one step, whether or not a button is held.
    void OnTrackZoom(wxPoint pt, double factor) override;

    // View point to source point. With bClamp a point outside the picture rectangle gives (0, 0) and the result is
    // kept inside the shown part of the source.
    wxPoint ClientToSrc(wxPoint pt, bool bClamp) const;
    // Source point to view point; not clamped.
    wxPoint SrcToClient(wxPoint pt) const;

    double GetRatio() const { return m_dRatio; }
    wxRect GetRectShow() const { return m_rectShow; }

    // ---------------------------------------------------------------- shared by the views that host tools
    // Whether the shown part is smaller than the source, so a drag can move the picture.
    bool CanDrag() const;
    // Whether the space bar is held (the window's key state), which turns the mouse into the panning hand.
    bool IsSpaceHeld() const;
    // A client point in show-area coordinates, the ones tools get and paint their overlay in.
    wxPoint ToShowArea(wxPoint pt) const;

    // ---------------------------------------------------------------- shared by the views with scroll bars, a ratio
    // menu and tools that scroll (the edit view and the mask view)
    // Ratio menu commands: best fit, then CSPicView::RATIO_PRESETS from the second command on.
    static constexpr uint32_t RATIO_MENU_BEST_FIT = 1;
    static constexpr uint32_t RATIO_MENU_FIRST_PRESET = 2;
    // Auto-scroll: a step is this part of the picture rectangle.
    static constexpr int AUTO_SCROLL_PARTS = 6;
    // Shows each bar while the shown part is narrower (lower) than the source, with its position and range.
    void UpdateScrollBars(CSScrollBar& hBar, CSScrollBar& vBar);
    // The shown part's top-left after a scroll bar's report (6 and 7: an arrow step of nArrowStep view pixels back or
    // forward, truncated to source pixels; 8: the bar's position).
    wxPoint ScrolledTopLeft(const CSScrollBar& bar, bool bHorizontal, uint32_t nMessage, int nArrowStep) const;
    // Fills the menu with best fit ("F"), a separator and the preset ratios, and opens it below and left of the
    // anchor (client coordinates) with this view as owner.
    void PopupRatioMenu(CSMenu& menu, wxPoint ptAnchor);
    // A ratio menu choice: best fit or a preset ratio; false for any other command.
    bool OnRatioMenuCommand(uint32_t nCommand);
    // Scrolls toward a point (client coordinates) within nEdge pixels of an edge of the show area by a sixth of the
    // picture rectangle, once across and once down at most, calling fnPause(nPauseMs) after each move (it paces the
    // calls a tool makes from its mouse moves). Nothing while the whole source shows that way.
    void TryMoveViewByOutsidePoint(wxPoint pt, int nEdge, int nPauseMs, const std::function<void(int nMs)>& fnPause);

    // Draws the shown part of an 8-bit source (the picture the view shows, m_nSrcWidth x m_nSrcHeight) into the
    // canvas at the ratio, centred in the show area, and stores where it landed in m_rectPicture. False (nothing
    // drawn) without a canvas, for a source of another size or an empty shown part.
    bool DrawPicture(const CHalvicImage8* pSrc);

    double m_dRatio = 1.0;      // view pixels per source pixel
    wxRect m_rectPicture;       // where the shown part of the source lies, in client coordinates
    wxRect m_rectShow;          // the area of the view the picture may use, in client coordinates
    wxRect m_rectSrcShow;       // the shown part of the source, in source pixels
    bool m_bButtonDown = false; // a left press on the view is held: blocks wheel zoom
    uint32_t m_nSrcWidth = 0;   // size of the source picture
    uint32_t m_nSrcHeight = 0;
};
