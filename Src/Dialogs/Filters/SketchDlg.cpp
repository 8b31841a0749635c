// The pencil sketch dialog.
#include "Src/Dialogs/Filters/SketchDlg.h"

#include <cmath>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

// Turns two sliders and a check box into a sketch record and runs it as the preview. The slider
// scale is exponential, so equal slider moves multiply the spacing by equal factors: 75 gives 2^3
// = 8 pixels and 50 gives 2^4 = 16.
int SketchSpacing(double dSlider)
{
    return static_cast<int>(std::pow(2.0, 2.0 + 4.0 * (100.0 - dSlider) / 100.0) + 0.5);
}

CSketchSim::_PARAM_ MakeSketchRecord(double dSpacingSlider, double dWidth, int32_t nKeepColors)
{
    CSketchSim::_PARAM_ record;
    record.m_nStep = SketchSpacing(dSpacingSlider);
    // Only the lowest bit counts, so the flag is 0 or 1.
    record.m_bColor = static_cast<uint8_t>(nKeepColors & 1);
    record.m_nSmoothLevel = static_cast<int32_t>(dWidth);
    return record;
}

CSketchDlg::CSketchDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::Sketch) {}

bool CSketchDlg::InitControls()
{
    m_width = InitSlider(IDC_WIDTH, 1, 5, START_WIDTH);
    m_spacing = FindSlider(IDC_SPACING); // keeps the slider's own range
    if (!m_width || !m_spacing || !FindCheckBox(IDC_KEEP_COLORS))
        return false;
    AddUpdateDataPair(IDC_KEEP_COLORS, &m_nKeepColors, DATA_TYPE_INT, 0, 0);
    // Notified: its message starts the first preview.
    m_spacing->SetValue(START_SPACING_SLIDER, /*bNotify=*/true);
    return true;
}

void CSketchDlg::OnPreview()
{
    // Brings the check box state into m_nKeepColors, which the record is built from on the next
    // line.
    UpdateData(true);
    m_Record = MakeSketchRecord(m_spacing->GetValue(), m_width->GetValue(), m_nKeepColors);
    RunRecord();
}

bool CSketchDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Only the check box needs handling here; every message still goes on to the base.
    if (pMes && pMes->nMessage == MSG_CHECK_CHANGED)
        Preview();
    return CFilterFamilyDlg::ProcessMessage(pMes);
}
