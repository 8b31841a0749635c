// The colour picker of the skin smoothing and purple fringe dialogs.
#include "Src/Dialogs/Filters/FilterColorPicker.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Brush/PixelSample.h"
#include "Src/Dialogs/Filters/Swatch.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

namespace
{
// Runs a pick as a small on/off state inside a host dialog. Create ties the picker to the dialog
// and must come first; OnPanelClick then toggles picking, and OnViewClick ends it and samples the
// colour. SetPicking is the one place that changes the view mode, cursor and click reporting, so
// both ways of ending a pick restore the dialog alike.
const wchar_t* const ICONS = L"curvetool.png";
} // namespace

// Paints on a copy, so the source icon stays unmarked for the next colour. Both loops also stop at
// the icon's edge: a swatch of 8 on an icon 5 pixels wide fills 5 columns. False when the copy
// fails.
bool MakeSwatchIcon(const CHalvicImage8& icon, const CPixel16& colour, int nSwatch, CHalvicImage8* pOut)
{
    if (!pOut->DuplicateFrom(&icon))
        return false;
    const CPixel8 swatch = OpaqueSRGB8(colour);
    for (int y = 0; y < nSwatch && y < static_cast<int>(pOut->m_nHeight); ++y)
        for (int x = 0; x < nSwatch && x < static_cast<int>(pOut->m_nWidth); ++x)
            pOut->PutPixel(x, y, swatch);
    return true;
}

bool CFilterColorPicker::Create(CFilterDialog& dlg, const wxRect& rcArea, uint32_t nItem, const wxRect& rcItem,
                                uint8_t nKind, unsigned int nPanelID)
{
    m_pDlg = &dlg;
    m_nItem = nItem;
    m_icons.Free();
    if (!m_icons.Create(g_App.m_BasicRes.GetSkinPath(ICONS).c_str(), ICON_CELL) || !m_icons.At(PICK_ICON))
        return false;
    if (!m_panel.Create(&dlg, nullptr, nPanelID, rcArea, PANEL_Z_ORDER))
        return false;
    m_panel.SetBackground(false);
    if (!m_panel.AddItem(nItem, rcItem, nKind, nullptr, nullptr, m_icons.At(PICK_ICON)))
        return false;
    // Reached only once picture, panel and item exist. The dialog receives the address of a
    // member, so the picker must stay in place while the panel is its child.
    dlg.AppendChild(&m_panel);
    return true;
}

void CFilterColorPicker::SetPicking(bool bOn)
{
    // The test for no change also protects the saved view mode: a second start would otherwise
    // save VIEW_BEFORE as the mode to return to.
    if (!m_pDlg || bOn == m_bPicking)
        return;
    m_bPicking = bOn;
    m_panel.CheckItem(m_nItem, bOn);
    CSPicView& before = m_pDlg->GetBeforeView();
    if (bOn)
    {
        m_nSavedViewMode = m_pDlg->GetViewMode();
        m_pDlg->SetViewMode(CFilterDialog::VIEW_BEFORE);
        before.SetClickFeedbackMode(true);
        const ToolCursor::ENTRY pipette = ToolCursor::Lookup(TOOL_CURSOR_PIPETTE);
        const wxPoint hot = ToolCursor::HotSpot(pipette);
        before.SetDefaultCursor(g_App.m_Resource.LoadCursor(pipette.rgszXpm, hot.x, hot.y));
    }
    else
    {
        before.SetClickFeedbackMode(false);
        before.SetDefaultCursor(wxCursor());
        m_pDlg->SetViewMode(m_nSavedViewMode);
    }
}

bool CFilterColorPicker::OnPanelClick(const SPRITE_MES& mes)
{
    // False for foreign messages lets the caller go on handling them.
    if (mes.nMessage != MSG_PANEL_CLICKED || mes.pFrom != &m_panel || mes.wParam != m_nItem)
        return false;
    SetPicking(!m_bPicking);
    return true;
}

bool CFilterColorPicker::OnViewClick(const SPRITE_MES& mes)
{
    if (!m_pDlg || !m_bPicking || mes.nMessage != CSPicView::MSG_PICVIEW_NOTIFY ||
        mes.wParam != CSPicView::PICVIEW_CLICKED || mes.pFrom != &m_pDlg->GetBeforeView())
        return false;
    // One click ends the pick; the sample below comes from the input copy, so the restored view
    // mode does not affect it.
    SetPicking(false);
    const uint64_t nPoint = static_cast<uint64_t>(mes.lParam);
    // The low 16 bits hold x and the bits above them y: 0x00C80064 gives x = 100 and y = 200.
    const wxPoint pt(static_cast<int>(nPoint & 0xFFFF), static_cast<int>(nPoint >> 16));
    m_colour = GetSample(m_pDlg->GetInputCopy(), pt, m_nRadius);
    UpdateSwatch();
    m_pDlg->SetRedrawFlag();
    return true;
}

void CFilterColorPicker::UpdateSwatch()
{
    const CHalvicImage8* pIcon = m_icons.At(PICK_ICON);
    CHalvicImage8 icon;
    if (m_colour.GetGray2() > 0 && pIcon && MakeSwatchIcon(*pIcon, m_colour, SWATCH, &icon))
        m_panel.SetItemIcon(m_nItem, &icon);
}
