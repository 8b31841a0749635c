// CColorMixerDlg: the channel mixer, laid out by "IDD_DLG_COLORMIX". The output button 1102 opens a menu of the
// mixing (RGB or luminance) and the output row (red, green, blue or luminance); the four sliders 1103 to 1106
// (-200 to 200) show the chosen row's source red, green and blue percentages and its constant and write them back as
// they move. The luminance output goes with luminance mixing, the others with RGB mixing. The sliders are set with
// notification whenever the output changes, and their messages run the previews, the first one included. Apply
// resets the rows to their defaults and keeps the output (with its mixing).
#pragma once

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Adjust/ColorMixer.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

// The row of an output (0 red, 1 green, 2 blue, 3 luminance); null for another number.
CColorMixer::MIX_ROW* MixerRow(CColorMixer::_PARAM_& record, int nOutput);
// The record with output nOutput's row set from the slider values (truncated) and the mixing that goes with it.
void SetMixerRow(CColorMixer::_PARAM_& record, int nOutput, double dRed, double dGreen, double dBlue,
                 double dConstant);

class CColorMixerDlg : public CFilterFamilyMemberDlg<CColorMixer>
{
public:
    static constexpr unsigned int IDC_OUTPUT = 1102;
    static constexpr unsigned int IDC_RED = 1103;
    static constexpr unsigned int IDC_GREEN = 1104;
    static constexpr unsigned int IDC_BLUE = 1105;
    static constexpr unsigned int IDC_CONSTANT = 1106;
    static constexpr unsigned int ID_OUTPUT_MENU = 100;
    // Menu commands.
    static constexpr uint32_t COMMAND_RGB = 200;
    static constexpr uint32_t COMMAND_YUV = 201;
    static constexpr uint32_t COMMAND_FIRST_OUTPUT = 202; // + output
    static constexpr int OUTPUT_LUMINANCE = 3;
    static constexpr int OUTPUT_COUNT = 4;
    static constexpr int RANGE = 200;

    CColorMixerDlg();
    void OnPreview() override;
    // After a successful Apply.
    void ResetParameters() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;
    // The button shows the output; the sliders are set to its row with notification.
    void UpdateInterface();
    // The slider values into the output's row.
    void UpdateValue();
    // The output menu at the button.
    void OnOutput();
    int GetOutput() const { return m_nOutput; }
    CSMenu& GetOutputMenu() { return m_menuOutput; }

protected:
    bool InitControls() override;
    void OnSliderChanged() override;

private:
    void OnMenuCommand(uint32_t nCommand);

    CSButton* m_output = nullptr;
    CSliderSprite* m_red = nullptr;
    CSliderSprite* m_green = nullptr;
    CSliderSprite* m_blue = nullptr;
    CSliderSprite* m_c = nullptr;
    CSMenu m_menuOutput;
    int m_nOutput = 0;
};
