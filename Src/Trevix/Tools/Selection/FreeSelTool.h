// CFreeSelTool: the free-hand selection tool (lasso), registry id 13. Either button pressed starts an outline that
// follows the pointer while the button is held; the release (or a lost capture) closes it and combines it with the
// selection like every polygon selection. The view's wheel does not zoom while the outline is drawn. A second press
// during a drag is ignored.
// Threads: as CPolygonSelTool.
#pragma once

#include "Src/Trevix/Tools/Selection/PolygonSelTool.h"

class CFreeSelTool : public CPolygonSelTool
{
public:
    CFreeSelTool() = default;

    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Pencil, pencil add, pencil subtract by the mode.
    void SetCursorByType() override;
};
