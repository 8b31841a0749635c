// The editor brush tools' footprint on the overlay and the state it reads.
#include "Src/Trevix/Tools/Paint/BrushTool.h"

#include "Src/Trevix/Edit/View/EditView.h"

// Feeds the brush, view, pointer and painting flag to m_BrushPreview, which does the drawing and
// rebuilding. The setters store the pointer and flag under the view's lock, since OnRender reads
// both. The panel's icon is refreshed separately, through ShowBrushIcon.
void CBrushTool::OnRender(CHalvicImage8* pCanvas, unsigned int /*now*/)
{
    m_BrushPreview.Render(pCanvas, m_Brush, m_pEditView, m_ptCursor, m_bPainting);
}

void CBrushTool::UpdateBrushPreview(bool bLocked)
{
    m_BrushPreview.Rebuild(m_Brush, m_pEditView, bLocked);
}

void CBrushTool::ChangeBrush(const std::function<void(CPaintBrush&)>& fnChange)
{
    m_BrushPreview.ChangeBrush(m_Brush, m_pEditView, fnChange);
}

void CBrushTool::SetCursorPoint(wxPoint pt)
{
    const auto lock = LockView();
    m_ptCursor = pt;
}

void CBrushTool::SetPainting(bool bPainting)
{
    const auto lock = LockView();
    m_bPainting = bPainting;
}

void CBrushTool::ShowBrushIcon()
{
    if (m_Panel.GetItem(ITEM_BRUSH))
        m_Panel.SetItemIcon(ITEM_BRUSH, &m_Brush.m_Icon);
}
