// CHSBCurveBox: the curve box of the hue, saturation and brightness curves. It shows one channel (5 hue, 6
// saturation, 7 brightness) as a curve over the hue circle, with a strip of the hues under the curve area, a grid of
// twelve hue columns and four levels, the two other channels' curves in grey behind it and the 13 points in the
// colours they stand for. Point 0 and point 12 are the same hue and move together. The right button does nothing and,
// holding 13 points, the box never adds one. The owner keeps the points and the three curves (m_pCompanion, channel c
// at (c - 5) x 65536).
// Threads: as the curve box's: input on the main thread, the drawing on the render thread under the sprite's lock.
#pragma once

#include "Src/Dialogs/Filters/CurveBox.h"

class CHSBCurveBox : public CCurveBox
{
public:
    static constexpr int CHANNEL_HUE = 5;
    static constexpr int CHANNEL_SATURATION = 6;
    static constexpr int CHANNEL_LIGHTNESS = 7;
    static constexpr int POINTS = 13;
    // The curve area inside the box: 7 pixels in from the left and top, 8 from the right, 18 from the bottom, where
    // the hue strip takes 10 rows from the row after the area's bottom.
    static constexpr int AREA_LEFT = 7;
    static constexpr int AREA_TOP = 7;
    static constexpr int AREA_WIDTH_LESS = 15;
    static constexpr int AREA_HEIGHT_LESS = 25;
    static constexpr int STRIP_ROWS = 10;
    // The strip's colours: every hue at full saturation and this lightness.
    static constexpr int STRIP_LIGHTNESS = 20000;
    static constexpr uint8_t GRID_SOLID = 100;
    static constexpr uint8_t GRID_DASHED = 70;
    static constexpr uint8_t POINT_FRAME = 230;

    CHSBCurveBox();
    ~CHSBCurveBox() override;

    // Frame, hue strip, grid, curves and points when marked for redrawing.
    bool RenderBaseLayer(unsigned int now) override;
    // The plain message sprite's: no point is deleted.
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    // The curve box's move, then point 0 and point 12 take the same level and the curve is rebuilt.
    void AdjustPoint(int nIndex, wxPoint pt) override;
    wxRect GetCurveArea() const override;

    // The other channels' curves in grey, the box's own in the darkest grey, then the points.
    void DrawCurve(CHalvicImage8& canvas, const wxRect& rc);
    // A filled square of side 2r + 1 around (x, y), framed in light grey.
    static void DrawCtrlPoint(CHalvicImage8& canvas, int x, int y, int r, CPixel8 colour);
    // The colour point (x, y) of a channel stands for, in 8-bit sRGB.
    static CPixel8 PointColour(int nChannel, int x, int y);
    // The strip's colour of a hue, in 8-bit sRGB.
    static CPixel8 HueColour(int nHue);

protected:
    // The 7 x 7 square around the point's place.
    wxRect HitRectOf(const _CTRL_POINT_& point) const override;

private:
    // Where a point stands in the curve area.
    wxPoint PointPlace(const _CTRL_POINT_& point, const wxRect& rc) const;
};
