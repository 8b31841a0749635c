// CRWDropTarget: the render window's drop target for files. Drag feedback and the drop itself go to the sprite
// under the point through the render core, in window pixels.
#pragma once

#include <wx/dnd.h>

class CRenderCore;

class CRWDropTarget : public wxFileDropTarget
{
public:
    explicit CRWDropTarget(CRenderCore& core) : m_core(core) {}
    // Copy while the sprite under the point takes files there, none otherwise.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    CRenderCore& m_core;
};
