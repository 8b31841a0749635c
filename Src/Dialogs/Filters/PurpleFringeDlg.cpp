// The purple fringe dialog.
#include "Src/Dialogs/Filters/PurpleFringeDlg.h"

#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"

namespace
{
// Removes or shifts a fringe colour according to one of two modes. The picker supplies the colour
// for the first and two sliders the scales for the second; ProcessMessage changes the mode or
// takes a picked colour, UpdateInterface enables the matching controls, and OnPreview gathers
// everything into the record.
constexpr uint8_t ITEM_KIND_BUTTON = 1;
} // namespace

CPixel16 DefaultFringeColour()
{
    CPixel16 colour;
    // An opaque violet: about 31 percent red and 61 percent blue of 65535.
    colour.r = 20000;
    colour.g = 0;
    colour.b = 40000;
    colour.a = 65535;
    return colour;
}

CPurpleFringe::_PARAM_ MakePurpleFringeRecord(int nMode, double dRed, double dBlue, const CPixel16& fringe)
{
    CPurpleFringe::_PARAM_ record;
    record.m_nMethod = nMode;
    // The cast cuts toward zero, so -12.7 becomes -12.
    record.m_nRedScale = static_cast<int32_t>(dRed);
    record.m_nBlueScale = static_cast<int32_t>(dBlue);
    record.m_FringeColor = fringe;
    return record;
}

CPurpleFringeDlg::CPurpleFringeDlg()
    : CFilterFamilyMemberDlg(FilterFamilyMember::PurpleFringe), m_picker(DefaultFringeColour(), PICK_RADIUS)
{
}

bool CPurpleFringeDlg::InitControls()
{
    m_red = InitSlider(IDC_RED, -100, 100, 0);
    m_blue = InitSlider(IDC_BLUE, -100, 100, 0);
    // The area item lends its rectangle to the picker, which is created inside it.
    const CDialogControl* pArea = GetDlgItem(IDC_PICKER_AREA);
    if (!m_red || !m_blue || !pArea || !FindCheckBox(IDC_MODE_REMOVE) || !FindCheckBox(IDC_MODE_SHIFT) ||
        !m_picker.Create(*this, pArea->m_rectInParent, ITEM_PICK, wxRect(0, 0, ITEM_SIDE, ITEM_SIDE),
                         ITEM_KIND_BUTTON))
        return false;
    UpdateInterface();
    return true;
}

void CPurpleFringeDlg::UpdateInterface()
{
    CheckControl(IDC_MODE_REMOVE, m_nMode == MODE_REMOVE);
    CheckControl(IDC_MODE_SHIFT, m_nMode == MODE_SHIFT);
    m_red->Enable(m_nMode == MODE_SHIFT);
    m_blue->Enable(m_nMode == MODE_SHIFT);
    // A pick in progress goes on: only the item is disabled.
    m_picker.EnableItem(m_nMode == MODE_REMOVE);
    m_picker.UpdateSwatch();
}

void CPurpleFringeDlg::OnPreview()
{
    // Scales and colour are both stored whatever the mode; m_nMethod tells them apart.
    m_Record = MakePurpleFringeRecord(m_nMode, m_red->GetValue(), m_blue->GetValue(), m_picker.GetColour());
    RunRecord();
}

bool CPurpleFringeDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The picker is asked first: a click it takes in the view previews, while one taken by
    // OnPanelClick skips the mode test. The base receives the message in every case.
    if (pMes && m_picker.OnViewClick(*pMes))
    {
        UpdateInterface();
        Preview();
    }
    else if (pMes && !m_picker.OnPanelClick(*pMes) && pMes->nMessage == MSG_CHECK_CHANGED &&
             (pMes->wParam == IDC_MODE_REMOVE || pMes->wParam == IDC_MODE_SHIFT))
    {
        m_nMode = pMes->wParam == IDC_MODE_REMOVE ? MODE_REMOVE : MODE_SHIFT;
        UpdateInterface();
        Preview();
    }
    return CFilterFamilyDlg::ProcessMessage(pMes);
}
