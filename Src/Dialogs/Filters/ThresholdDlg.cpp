// The black and white dialog.
#include "Src/Dialogs/Filters/ThresholdDlg.h"

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Lets the user choose one of four methods from a popup menu and set three sliders, then previews
// the result. The chosen index in m_nMethod drives everything: it selects the button text, decides
// which sliders are enabled and goes into the record. A menu command updates that index, then the
// controls, then the preview, which rebuilds the record from the current slider values.
const char* const METHOD_KEYS[CThresholdDlg::METHOD_COUNT] = {"TM_fix", "TM_adaptive", "TM_Diffuse", "TM_Halftone"};
constexpr int METHOD_ADAPTIVE = 1;
} // namespace

CThreshold::_PARAM_ MakeThresholdRecord(int nMethod, double dThreshold, double dLevel, double dSize)
{
    CThreshold::_PARAM_ record;
    record.m_nMethod = nMethod;
    // The casts drop the fraction, so a slider value of 30.9 is stored as 30.
    record.m_nThreshold = static_cast<int32_t>(dThreshold);
    record.m_nLevel = static_cast<int32_t>(dLevel);
    record.m_nSize = static_cast<int32_t>(dSize);
    return record;
}

CThresholdDlg::CThresholdDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::Threshold) {}

bool CThresholdDlg::InitControls()
{
    m_method = InitComboButton(IDC_METHOD);
    m_threshold = InitSlider(IDC_THRESHOLD, 0, 100, 30);
    m_level = InitSlider(IDC_LEVEL, 0, 100, 0);
    m_size = InitSlider(IDC_SIZE, 0, 100, 5);
    if (!m_method || !m_threshold || !m_level || !m_size || !CreateChoiceMenu(m_menuMethod, ID_METHOD_MENU))
        return false;
    // Runs only after the null test above, because it dereferences the button and the sliders.
    UpdateInterface();
    return true;
}

void CThresholdDlg::UpdateInterface()
{
    // Keeps the index inside METHOD_KEYS.
    if (m_nMethod < 0 || m_nMethod >= METHOD_COUNT)
        return;
    m_method->SetText(Str(METHOD_KEYS[m_nMethod]));
    const bool bTwoFirst = m_nMethod <= METHOD_ADAPTIVE;
    m_size->Enable(m_nMethod == METHOD_ADAPTIVE);
    m_threshold->Enable(bTwoFirst);
    m_level->Enable(bTwoFirst);
}

void CThresholdDlg::OnSetMethod()
{
    // Emptied before each refill, so entries from an earlier opening do not pile up.
    m_menuMethod.Free(false);
    for (int i = 0; i < METHOD_COUNT; ++i)
        m_menuMethod.AddMenuItemI(nullptr, COMMAND_FIRST_METHOD + static_cast<uint32_t>(i), Str(METHOD_KEYS[i]),
                                  nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    PopupChoiceMenu(m_menuMethod, *m_method);
}

void CThresholdDlg::OnPreview()
{
    m_Record = MakeThresholdRecord(m_nMethod, m_threshold->GetValue(), m_level->GetValue(), m_size->GetValue());
    RunRecord();
}

bool CThresholdDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_METHOD)
        OnSetMethod();
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND && pMes->pFrom == &m_menuMethod &&
             pMes->wParam >= COMMAND_FIRST_METHOD && pMes->wParam < COMMAND_FIRST_METHOD + METHOD_COUNT)
    {
        // The range test above keeps the result within 0..3; command 202, for example, selects
        // method 2.
        m_nMethod = static_cast<int>(pMes->wParam - COMMAND_FIRST_METHOD);
        UpdateInterface();
        Preview();
    }
    // The base receives the message even when it was handled above.
    return CFilterFamilyDlg::ProcessMessage(pMes);
}

void CThresholdDlg::Free(bool bAll)
{
    m_menuMethod.Free(bAll);
    CFilterFamilyDlg::Free(bAll);
}
