// The channel mixer dialog.
#include "Src/Dialogs/Filters/ColorMixerDlg.h"

#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Menu/MenuItem.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Edits one of four mixing rows at a time: m_Record holds all rows and the mode, and m_nOutput
// names the row that the sliders show. UpdateInterface carries that row to the sliders,
// UpdateValue carries the sliders back, and a slider change runs UpdateValue and then a preview.
// The menu changes the output and keeps the mode matched to it through ModeOf. Whoever changes
// m_nOutput must do so before calling UpdateInterface, because the slider notifications write to
// the row it names.
const char* const OUTPUT_KEYS[CColorMixerDlg::OUTPUT_COUNT] = {"dlgRed", "dlgGreen", "dlgBlue", "dlgY"};
constexpr int32_t MODE_RGB = 0;
constexpr int32_t MODE_LUMINANCE = 1;

int32_t ModeOf(int nOutput)
{
    return nOutput == CColorMixerDlg::OUTPUT_LUMINANCE ? MODE_LUMINANCE : MODE_RGB;
}
} // namespace

CColorMixer::MIX_ROW* MixerRow(CColorMixer::_PARAM_& record, int nOutput)
{
    switch (nOutput)
    {
    case 0: return &record.red;
    case 1: return &record.green;
    case 2: return &record.blue;
    case CColorMixerDlg::OUTPUT_LUMINANCE: return &record.luminance;
    default: return nullptr;
    }
}

void SetMixerRow(CColorMixer::_PARAM_& record, int nOutput, double dRed, double dGreen, double dBlue,
                 double dConstant)
{
    // The pointer leads into the caller's record, so the writes below change it directly. An
    // unknown output leaves both rows and mode untouched.
    CColorMixer::MIX_ROW* pRow = MixerRow(record, nOutput);
    if (!pRow)
        return;
    // The casts cut towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    pRow->nRed = static_cast<int32_t>(dRed);
    pRow->nGreen = static_cast<int32_t>(dGreen);
    pRow->nBlue = static_cast<int32_t>(dBlue);
    pRow->nConstant = static_cast<int32_t>(dConstant);
    record.nMode = ModeOf(nOutput);
}

CColorMixerDlg::CColorMixerDlg() : CFilterFamilyMemberDlg(FilterFamilyMember::ColorMixer)
{
    m_Record.Reset();
}

bool CColorMixerDlg::InitControls()
{
    m_Record.Reset();
    if (!CreateChoiceMenu(m_menuOutput, ID_OUTPUT_MENU))
        return false;
    m_output = InitComboButton(IDC_OUTPUT);
    m_red = InitSlider(IDC_RED, -RANGE, RANGE, 0);
    m_green = InitSlider(IDC_GREEN, -RANGE, RANGE, 0);
    m_blue = InitSlider(IDC_BLUE, -RANGE, RANGE, 0);
    m_c = InitSlider(IDC_CONSTANT, -RANGE, RANGE, 0);
    // UpdateInterface uses the button and the sliders without testing them, so a missing one has
    // to end the set-up here.
    if (!m_output || !m_red || !m_green || !m_blue || !m_c)
        return false;
    UpdateInterface();
    return true;
}

void CColorMixerDlg::UpdateInterface()
{
    const CColorMixer::MIX_ROW* pRow = MixerRow(m_Record, m_nOutput);
    if (!pRow)
        return;
    m_output->SetText(Str(OUTPUT_KEYS[m_nOutput]));
    m_red->SetValue(pRow->nRed, /*bNotify=*/true);
    m_green->SetValue(pRow->nGreen, /*bNotify=*/true);
    m_blue->SetValue(pRow->nBlue, /*bNotify=*/true);
    m_c->SetValue(pRow->nConstant, /*bNotify=*/true);
}

void CColorMixerDlg::UpdateValue()
{
    // All four values are written whichever slider moved, so the row always matches the whole set.
    SetMixerRow(m_Record, m_nOutput, m_red->GetValue(), m_green->GetValue(), m_blue->GetValue(), m_c->GetValue());
}

void CColorMixerDlg::OnSliderChanged()
{
    UpdateValue();
    Preview();
}

void CColorMixerDlg::OnOutput()
{
    // The menu is emptied and rebuilt at each opening, so its check marks follow the current mode
    // and output.
    m_menuOutput.Free(false);
    m_menuOutput.AddMenuItemI(nullptr, COMMAND_RGB, Str("dlgCMRGB"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    m_menuOutput.AddMenuItemI(nullptr, COMMAND_YUV, Str("dlgCMYUV"), nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    m_menuOutput.AddMenuItemI(nullptr, 0, nullptr, nullptr, nullptr, nullptr, MENU_ITEM_SEPARATOR);
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        m_menuOutput.AddMenuItemI(nullptr, COMMAND_FIRST_OUTPUT + static_cast<uint32_t>(i), Str(OUTPUT_KEYS[i]),
                                  nullptr, nullptr, nullptr, MENU_ITEM_NORMAL);
    m_menuOutput.CheckItem(m_Record.nMode == MODE_RGB ? COMMAND_RGB : COMMAND_YUV, true);
    m_menuOutput.CheckItem(COMMAND_FIRST_OUTPUT + static_cast<uint32_t>(m_nOutput), true);
    // The choice comes back as MSG_MENU_COMMAND, which ProcessMessage hands to OnMenuCommand.
    PopupChoiceMenu(m_menuOutput, *m_output);
}

void CColorMixerDlg::OnMenuCommand(uint32_t nCommand)
{
    if (nCommand == COMMAND_YUV || nCommand == COMMAND_RGB)
    {
        const int32_t nMode = nCommand == COMMAND_YUV ? MODE_LUMINANCE : MODE_RGB;
        // Choosing the mixing already in use keeps the row on show, for example green under RGB.
        if (m_Record.nMode == nMode)
            return;
        m_Record.nMode = nMode;
        // A change to RGB lands on the red row, a change to luminance on its single row.
        m_nOutput = nMode == MODE_LUMINANCE ? OUTPUT_LUMINANCE : 0;
        UpdateInterface();
        Preview();
        return;
    }
    // The subtraction is unsigned and wraps for commands below 202; command 150 would give -52,
    // which passes the upper limit. The test against COMMAND_FIRST_OUTPUT is therefore needed as
    // well.
    const int nOutput = static_cast<int>(nCommand - COMMAND_FIRST_OUTPUT);
    if (nCommand < COMMAND_FIRST_OUTPUT || nOutput >= OUTPUT_COUNT || nOutput == m_nOutput)
        return;
    m_nOutput = nOutput;
    // Compared before the mode is overwritten. Going from red to green changes only the row on
    // show, not the record, so no preview is asked for here.
    const bool bModeChanged = m_Record.nMode != ModeOf(nOutput);
    m_Record.nMode = ModeOf(nOutput);
    if (bModeChanged)
        Preview();
    UpdateInterface();
}

void CColorMixerDlg::OnPreview()
{
    RunRecord();
}

void CColorMixerDlg::ResetParameters()
{
    // The rows back to their defaults; the output stays and keeps its mixing.
    m_Record.Reset();
    // Set again after Reset, so that the mode agrees with the output still on show.
    m_Record.nMode = ModeOf(m_nOutput);
    UpdateInterface();
}

bool CColorMixerDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The sender is compared too, so a command with the same number from another menu is not taken
    // for an output choice.
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_OUTPUT)
        OnOutput();
    else if (pMes && pMes->nMessage == MSG_MENU_COMMAND && pMes->pFrom == &m_menuOutput)
        OnMenuCommand(static_cast<uint32_t>(pMes->wParam));
    return CFilterFamilyDlg::ProcessMessage(pMes);
}

void CColorMixerDlg::Free(bool bAll)
{
    m_menuOutput.Free(bAll);
    CFilterFamilyDlg::Free(bAll);
}
