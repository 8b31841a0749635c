// The skin smoothing dialog.
#include "Src/Dialogs/Filters/SkinCleanDlg.h"

#include "Lib/RenderWindow/Controls/SliderSprite.h"

namespace
{
// Smooths skin around a reference colour that the user picks from the picture. The controls and
// the picker are gathered into SKIN_VALUES, converted to the algorithm's record and run as a
// preview. InitControls must succeed first, because OnPreview uses the slider pointers without
// testing them.
constexpr uint8_t ITEM_KIND_TOGGLE = 2;
} // namespace

CPixel16 DefaultSkinColour()
{
    CPixel16 colour;
    colour.r = 30000;
    colour.g = 18000;
    colour.b = 12000;
    colour.a = 65535;
    return colour;
}

CSkinClean::_PARAM_ MakeSkinCleanRecord(const SKIN_VALUES& values)
{
    CSkinClean::_PARAM_ record;
    // The casts drop the fraction towards zero, so a lightening of -2.5 becomes -2 and 2.5 becomes
    // 2.
    record.m_nRadius = static_cast<int32_t>(values.dRadius);
    record.m_nAmount = static_cast<int32_t>(values.dAmount);
    record.m_nLight = static_cast<int32_t>(values.dLight);
    record.m_nPink = static_cast<int32_t>(values.dPink);
    record.m_bUseNoiseReduction = static_cast<int32_t>(values.bUseNoiseReduction);
    record.m_bFakeTexture = static_cast<int32_t>(values.bFakeTexture);
    record.m_pxSkin = values.skin;
    return record;
}

CSkinCleanDlg::CSkinCleanDlg()
    : CFilterFamilyMemberDlg(FilterFamilyMember::SkinClean), m_picker(DefaultSkinColour(), PICK_RADIUS)
{
}

bool CSkinCleanDlg::InitControls()
{
    m_radius = InitSlider(IDC_RADIUS, 1, 16, 4);
    m_amount = InitSlider(IDC_AMOUNT, 0, 100, DEFAULT_AMOUNT);
    m_light = InitSlider(IDC_LIGHT, -3, 7, 0);
    m_pink = FindSlider(IDC_PINK); // keeps the slider's own range
    const CDialogControl* pArea = GetDlgItem(IDC_PICKER_AREA);
    if (!m_radius || !m_amount || !m_light || !m_pink || !pArea || !FindCheckBox(IDC_USE_NR) ||
        !FindCheckBox(IDC_TEXTURE))
        return false;
    AddUpdateDataPair(IDC_USE_NR, &m_bUseNoiseReduction, DATA_TYPE_UINT, 0, 0);
    AddUpdateDataPair(IDC_TEXTURE, &m_bFakeTexture, DATA_TYPE_UINT, 0, 0);
    // The picker's item is a square at the left end of the area, as wide as the area is high.
    const int nSide = pArea->m_rectInParent.height;
    if (!m_picker.Create(*this, pArea->m_rectInParent, ITEM_PICK, wxRect(0, 0, nSide, nSide), ITEM_KIND_TOGGLE))
        return false;
    m_picker.UpdateSwatch();
    // Shows the two flags, both initially 0, in their check boxes; this needs the pairs registered
    // above.
    UpdateData(false);
    return true;
}

void CSkinCleanDlg::OnPreview()
{
    // When the check boxes cannot be read, the previous record stays and no run starts.
    if (!UpdateData(true))
        return;
    SKIN_VALUES values;
    values.dRadius = m_radius->GetValue();
    values.dAmount = m_amount->GetValue();
    values.dLight = m_light->GetValue();
    values.dPink = m_pink->GetValue();
    values.bUseNoiseReduction = m_bUseNoiseReduction;
    values.bFakeTexture = m_bFakeTexture;
    values.skin = m_picker.GetColour();
    m_Record = MakeSkinCleanRecord(values);
    RunRecord();
}

bool CSkinCleanDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // A click the picker takes from the view changes the colour, so it previews at once. The
        // panel is asked only if the view did not take the message. The check box ids are compared
        // last, after slider, panel and view messages are ruled out, because wParam alone does not
        // tell what kind of control sent it.
        if (m_picker.OnViewClick(*pMes))
            Preview();
        else if (!m_picker.OnPanelClick(*pMes) && pMes->nMessage != MSG_SLIDER_CHANGED &&
                 pMes->nMessage != MSG_PANEL_CLICKED && pMes->nMessage != CSPicView::MSG_PICVIEW_NOTIFY &&
                 (pMes->wParam == IDC_USE_NR || pMes->wParam == IDC_TEXTURE))
            Preview();
    }
    return CFilterFamilyDlg::ProcessMessage(pMes);
}

void CSkinCleanDlg::ResetParameters()
{
    // Radius, check boxes and the picked colour keep their values.
    m_pink->SetValue(0, /*bNotify=*/true);
    m_light->SetValue(0, /*bNotify=*/true);
    m_amount->SetValue(DEFAULT_AMOUNT, /*bNotify=*/true);
}
