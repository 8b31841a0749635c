// CBrightnessContrastDlg: brightness (slider 1100) and contrast (slider 1101), each -100 to 100, laid out by
// "IDD_DLG_BRICON". No preview until the first change; Apply puts both sliders back to 0 without a new preview.
#pragma once

#include "Src/Algorithm/Adjust/BrightnessContrast.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

// The record of the two slider values (truncated toward zero).
CBrightnessContrast::_PARAM_ MakeBrightnessContrastRecord(double dBrightness, double dContrast);

class CBrightnessContrastDlg : public CFilterFamilyMemberDlg<CBrightnessContrast>
{
public:
    static constexpr unsigned int IDC_BRIGHTNESS = 1100;
    static constexpr unsigned int IDC_CONTRAST = 1101;
    static constexpr int RANGE = 100;

    CBrightnessContrastDlg();
    void OnPreview() override;
    // After a successful Apply.
    void ResetParameters() override;

protected:
    bool InitControls() override;

private:
    CSliderSprite* m_bri = nullptr;
    CSliderSprite* m_con = nullptr;
};
