// The noise reduction dialog.
#include "Src/Dialogs/Filters/NRDlg.h"

#include <algorithm>

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

// Turns a strength slider and three check boxes into a noise reduction record and runs it. The two
// mode boxes act as a pair: ProcessMessage stores the choice in m_nMode and UpdateInterface sets
// both boxes from it. OnPreview then builds the record afresh from the controls.
CNoiseReductionNLM::_PARAM_ MakeNoiseReductionRecord(double dAmount, int nMode, bool bCleanColor)
{
    CNoiseReductionNLM::_PARAM_ record;
    record.m_nAmount = static_cast<int32_t>(dAmount);
    // Colour mode sets both flags whatever the check box says; luminance mode sets this one from
    // the box and leaves m_bColorOnly 0.
    record.m_bCleanColor = nMode == CNRDlg::MODE_COLOR || bCleanColor ? 1 : 0;
    record.m_bColorOnly = nMode != CNRDlg::MODE_LUMA ? 1 : 0;
    return record;
}

CNRDlg::CNRDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::NoiseReduction) {}

bool CNRDlg::InitControls()
{
    const int nSuggested = m_Algorithm.AutoGetAmount(&m_imgInput);
    // The suggestion is clamped to the slider's range: 0 becomes 1 and 140 becomes 100.
    m_amount = InitSlider(IDC_AMOUNT, 1, 100, std::max(1, std::min(100, nSuggested)));
    if (!m_amount || !FindCheckBox(IDC_MODE_LUMA) || !FindCheckBox(IDC_MODE_COLOR) || !FindCheckBox(IDC_CLEAN_COLOR))
        return false;
    AddUpdateDataPair(IDC_CLEAN_COLOR, &m_bCleanColor, DATA_TYPE_UINT, 0, 0);
    UpdateInterface();
    // Shows the field's starting value in the check box, so it must follow the binding above.
    UpdateData(false);
    return true;
}

void CNRDlg::UpdateInterface()
{
    CheckControl(IDC_MODE_LUMA, m_nMode == MODE_LUMA);
    CheckControl(IDC_MODE_COLOR, m_nMode == MODE_COLOR);
    EnableControl(IDC_AMOUNT, m_nMode == MODE_LUMA);
    EnableControl(IDC_CLEAN_COLOR, m_nMode == MODE_LUMA);
}

void CNRDlg::OnPreview()
{
    // Reads the check box back into m_bCleanColor before the record uses it.
    UpdateData(true);
    m_Record = MakeNoiseReductionRecord(m_amount->GetValue(), m_nMode, m_bCleanColor != 0);
    RunRecord();
}

bool CNRDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_CHECK_CHANGED)
    {
        switch (pMes->wParam)
        {
        case IDC_MODE_LUMA:
        case IDC_MODE_COLOR:
            m_nMode = pMes->wParam == IDC_MODE_LUMA ? MODE_LUMA : MODE_COLOR;
            UpdateInterface();
            Preview();
            break;
        case IDC_CLEAN_COLOR:
            Preview();
            break;
        default:
            break;
        }
    }
    return CFilterFamilyDlg::ProcessMessage(pMes);
}
