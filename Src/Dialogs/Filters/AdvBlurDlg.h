// CAdvBlurDlg: the Gaussian blur of the current layer at a radius in pixels or as a share of the layer's smaller side
// (laid out by "IDD_DLG_BLUR": radius slider 1130, unit button 1132), previewed live through the filter dialog. OK
// records step 27 "hisAdvBlur" whose record is the bare radius in pixels (8 bytes), whatever unit was on screen, so
// the scheme runner replays it as the same blur. Main thread.
#pragma once

#include <cstdint>

#include "Src/Algorithm/Filters/Blur/GaussBlur.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSButton;
class CSliderSprite;

class CAdvBlurDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_BLUR";
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_UNIT = 1132;
    static constexpr uint16_t STEP_ID = 27;

    CAdvBlurDlg();
    ~CAdvBlurDlg() override;

    // The base, then the slider and the unit button (false when the layout lacks either), pixels at 0.5 and the first
    // preview.
    bool OnInitDialog() override;
    // The unit button's text and the slider's range and starting value for the current unit.
    void UpdateInterface();
    // Flips the unit and shows it.
    void OnSetUnit();
    // The radius in pixels from the slider and the unit, then the blur of the input copy into the layer.
    void OnPreview() override;
    // The base's Apply, then back to pixels at 0.5 and a preview on the new input.
    void OnApply() override;
    // The base's OK, then the step with the radius last previewed.
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    double GetRadius() const { return m_dRadius; }
    bool IsUnitPixel() const { return m_bUnitPixel; }
    CSliderSprite* GetRadiusSlider() const { return m_radius; }
    CSButton* GetUnitButton() const { return m_unit; }

private:
    CGaussBlur m_GaussBlur;
    double m_dRadius = 0;          // pixels, handed to the blur and recorded
    CSliderSprite* m_radius = nullptr;
    CSButton* m_unit = nullptr;
    bool m_bUnitPixel = true;      // the slider gives pixels; false: a share of the smaller side
};
