// The brightness and contrast dialog.
#include "Src/Dialogs/Filters/BrightnessContrastDlg.h"

#include "Lib/RenderWindow/Controls/SliderSprite.h"

// The casts drop the fraction, so 12.9 becomes 12 and -12.9 becomes -12.
CBrightnessContrast::_PARAM_ MakeBrightnessContrastRecord(double dBrightness, double dContrast)
{
    CBrightnessContrast::_PARAM_ record;
    record.nBrightness = static_cast<int32_t>(dBrightness);
    record.nContrast = static_cast<int32_t>(dContrast);
    return record;
}

CBrightnessContrastDlg::CBrightnessContrastDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::BrightnessContrast) {}

bool CBrightnessContrastDlg::InitControls()
{
    // Both sliders are looked up before the check, and one missing slider fails the opening.
    // OnPreview and ResetParameters rely on that and use the pointers unchecked.
    m_bri = InitSlider(IDC_BRIGHTNESS, -RANGE, RANGE, 0);
    m_con = InitSlider(IDC_CONTRAST, -RANGE, RANGE, 0);
    return m_bri && m_con;
}

void CBrightnessContrastDlg::OnPreview()
{
    if (!UpdateData(true))
        return;
    m_Record = MakeBrightnessContrastRecord(m_bri->GetValue(), m_con->GetValue());
    RunRecord();
}

void CBrightnessContrastDlg::ResetParameters()
{
    // Sets the value silently, so that the reset is not taken for a change made by the user.
    m_bri->SetValue(0, /*bNotify=*/false);
    m_con->SetValue(0, /*bNotify=*/false);
}
