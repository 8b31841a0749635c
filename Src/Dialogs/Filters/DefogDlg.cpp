// The haze removal dialog.
#include "Src/Dialogs/Filters/DefogDlg.h"

#include "Lib/RenderWindow/Controls/SliderSprite.h"

// Turns the strength slider into a haze removal record and runs it; InitControls must have found
// the slider before OnPreview reads it, and a fractional strength is cut, 50.9 to 50.
CDefog::_PARAM_ MakeDefogRecord(double dStrength)
{
    CDefog::_PARAM_ record;
    record.m_nWindowSize = CDefogDlg::WINDOW_SIZE;
    record.m_nStrength = static_cast<int32_t>(dStrength);
    return record;
}

CDefogDlg::CDefogDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::Defog) {}

bool CDefogDlg::InitControls()
{
    m_strength = InitSlider(IDC_STRENGTH, 0, 100, DEFAULT_STRENGTH);
    return m_strength != nullptr;
}

void CDefogDlg::OnPreview()
{
    m_Record = MakeDefogRecord(m_strength->GetValue());
    RunRecord();
}
