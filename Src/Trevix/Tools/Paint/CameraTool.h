// CCameraTool: the clone brush, registry id 17. The first left click sets a source point, the next fixes the offset
// between the source and where the user paints, and from then on every stroke copies the layer's pixels from the
// source side (read from the stroke-start copy, so a stroke never picks up its own paint) through the soft brush. The
// offset stays until the right button resets it or the tool is entered again. Brush settings under "CameraTool".
// Main thread; OnRender on the render thread, and the source, offset and pointer change under the view's lock
// (see CPaintTool).
#pragma once

#include "Src/Trevix/Tools/Paint/PaintTool.h"

class CCameraTool : public CPaintTool
{
public:
    // The source marker: a circle in a square of this side, and the colour of every figure.
    static constexpr int MARKER_SIDE = 17;

    CCameraTool();

    // Without an offset: the source marker and a line to the pointer. With one: the brush outline and the marker at
    // the source of the pointer.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // Right: back to no source. Left without an offset: the first click sets the source only, the second fixes the
    // offset and starts the stroke.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    // The base's entry, then no source and no offset.
    bool OnEnterTool() override;
    // The source pixel blended in by the stroke strength times its alpha; alpha unchanged.
    void OnUpdateImage() override;
    // "hisCamera" over the stroke's rectangle.
    void OnPaintEnd() override;
    // "hisCamera", the whole layer.
    void OnSaveHistory() override;

    wxPoint m_ptOffset{0, 0};  // source minus destination (document points); (0, 0): not set
    wxPoint m_ptSource{0, 0};  // the chosen source (document point); (-1, -1): none
    wxPoint m_ptPointer{0, 0}; // the last pointer position handed to OnMouseMove (view point)
};
