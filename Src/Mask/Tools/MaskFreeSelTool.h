// CMaskFreeSelTool: the free-hand outline tool of the in/out page: a press of either button starts a trace that
// follows the pointer and closes on the release, into the channel the page gave the tool, as the outline tool's
// traced outlines do.
// Threads: as CMaskInOutPolygon.
#pragma once

#include "Src/Mask/Tools/MaskInOutPolygon.h"

class CMaskFreeSelTool : public CMaskInOutPolygon
{
public:
    CMaskFreeSelTool();

    // Either button acts as the outline tool's right button: it takes back a vertex of an outline in progress, or
    // starts a trace. Always true.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Either button ends the trace; the tool keeps showing the free-hand cursors. Always true.
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
};
