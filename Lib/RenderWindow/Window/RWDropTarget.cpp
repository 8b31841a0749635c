// File drops on the render window.
#include "Lib/RenderWindow/Window/RWDropTarget.h"

#include "Lib/RenderWindow/Core/RenderCore.h"

// The suggested result is ignored, so a move or link is also answered with copy.
wxDragResult CRWDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult /*def*/)
{
    return m_core.OnDragOver(x, y) ? wxDragCopy : wxDragNone;
}

bool CRWDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files)
{
    // The core's answer decides whether the drop counts as accepted.
    return m_core.OnDropFiles(wxPoint(x, y), files);
}
