// CNRDlg: noise reduction, laid out by "IDD_DLG_NR": mode 1 (check box 1150) cleans the luminance with the strength
// of slider 1118 (1 to 100, starting at the strength the algorithm suggests for the layer) and optionally the colour
// noise (check box 1154, on at first); mode 2 (1155) cleans colour noise only, with 1118 and 1154 disabled. Previews
// at opening.
#pragma once

#include "Src/Algorithm/Filters/Noise/NoiseReductionNLM.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

class CNRDlg : public CFilterFamilyMemberDlg<CNoiseReductionNLM>
{
public:
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_MODE_LUMA = 1150;
    static constexpr unsigned int IDC_CLEAN_COLOR = 1154;
    static constexpr unsigned int IDC_MODE_COLOR = 1155;
    static constexpr int MODE_LUMA = 1;
    static constexpr int MODE_COLOR = 2;

    CNRDlg();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The check boxes show the mode; the strength and the colour check box work in mode 1 only.
    void UpdateInterface();
    int GetMode() const { return m_nMode; }

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_amount = nullptr;
    int m_nMode = MODE_LUMA;
    uint32_t m_bCleanColor = 1;
};

// The record of the strength, the mode and the colour check box.
CNoiseReductionNLM::_PARAM_ MakeNoiseReductionRecord(double dAmount, int nMode, bool bCleanColor);
