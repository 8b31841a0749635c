// CDiffuseDlg: the diffuse glow dialog, laid out by "IDD_DLG_DIFFUSE". The user picks a glow (1041) or a soft focus
// (1137) and sets the blur radius (1130, a percentage of a third of the photo's shorter side), the strength (1118)
// and the level limits (1140 highlight, 1141 shadow; the shadow limit only for the soft focus). Every change
// previews CDiffuseFilter; OK records step 28 with the 32-byte record, whose radius is in pixels of the edited photo.
// Threads: main thread.
#pragma once

#include "Src/Algorithm/Filters/Blur/DiffuseFilter.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSCheckBox;
class CSliderSprite;

class CDiffuseDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_DIFFUSE";
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_HIGHLIGHT = 1140;
    static constexpr unsigned int IDC_SHADOW = 1141;
    static constexpr unsigned int IDC_SOFT_FOCUS = 1137;
    static constexpr unsigned int IDC_GLOW = 1041;
    static constexpr uint16_t STEP_ID = 28;
    static constexpr const char* STEP_KEY = "hisDiffuse";
    // The radius slider: tenths of a percent, 0.0 .. 25.0, starting at 3.0.
    static constexpr int RADIUS_MAX = 250;
    static constexpr int RADIUS_DIVISOR = 10;
    static constexpr double DEFAULT_RADIUS = 3.0;
    static constexpr int DEFAULT_AMOUNT = 35;
    // The slider value in percent of a third of the shorter side: sigma = shorter side x value / this.
    static constexpr double RADIUS_SCALE = 300.0;

    CDiffuseDlg();
    ~CDiffuseDlg() override;

    // The base, the six controls (false when one is missing), the sliders at their starting values with
    // notification, so their change messages start the first preview.
    bool OnInitDialog() override;
    // Checks the box of the form and enables the shadow limit only for the soft focus.
    void UpdateInterface();
    // Reads the controls into the record and previews it.
    void OnPreview() override;
    // The base's OK, then step 28 with the record.
    void OnOK() override;
    // After an Apply: the sliders back at their starting values, which previews on the new input.
    void ResetParameters() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // The record of the last preview, for tests.
    const CDiffuseFilter::_PARAM_& GetParam() const { return m_Param; }
    bool IsGlow() const { return m_bGlow; }
    // The blur's sigma in pixels for a slider value on the current output image.
    double SigmaOf(double dValue) const;

private:
    // Sets the sliders to their starting values, each with notification.
    void SetStartValues();

    CDiffuseFilter m_Filter;
    CDiffuseFilter::_PARAM_ m_Param;
    bool m_bGlow = false;
    CSliderSprite* m_radius = nullptr;
    CSliderSprite* m_amount = nullptr;
    CSliderSprite* m_highlight = nullptr;
    CSliderSprite* m_shadow = nullptr;
    CSCheckBox* m_pSoftFocus = nullptr;
    CSCheckBox* m_pGlow = nullptr;
};
