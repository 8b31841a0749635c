// CSharpenDlg: the advanced sharpening of the current layer (laid out by "IDD_DLG_SHARPEN": radius slider 1130 with
// its unit button 1132, amount slider 1118, preset button 1052 and control 1123 whose rectangle the response curve
// box takes), previewed live through the filter dialog. Four presets set the unit, radius, amount and curve at once.
// OK records step 25 "hisAdvSharpen": the 40-byte record without its table pointer, followed by the curve's sample
// block (304 bytes). The opener may ask it to start with the contrast preset. Main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Filters/Detail/Sharpen.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Src/Dialogs/Framework/FilterDialog.h"
#include "Src/Dialogs/Framework/EditDialogInputs.h"

class CSButton;
class CSliderSprite;

class CSharpenDlg : public CFilterDialog, public IEditDialogInputs
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_SHARPEN";
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_UNIT = 1132;
    static constexpr unsigned int IDC_PRESET = 1052;
    static constexpr unsigned int IDC_CURVE_PLACE = 1123;
    // Children.
    static constexpr unsigned int ID_CURVE_BOX = 9990;
    static constexpr unsigned int ID_PRESET_MENU = 9991;
    // Preset menu commands.
    static constexpr uint32_t PRESET_PIXEL = 201;
    static constexpr uint32_t PRESET_CCD = 202;
    static constexpr uint32_t PRESET_CONTRAST = 203;
    static constexpr uint32_t PRESET_TEXTURE = 204;
    // The amount slider: 0 .. 100, starting at 50.
    static constexpr int AMOUNT_MIN = 0;
    static constexpr int AMOUNT_MAX = 100;
    static constexpr int AMOUNT_START = 50;
    static constexpr uint16_t STEP_ID = 25;

    CSharpenDlg();
    ~CSharpenDlg() override;

    // IEditDialogInputs: true applies the contrast preset right after the first preview. Before DoModal.
    void SetStartWithPreset(bool bPreset) override { m_bStartWithContrast = bPreset; }

    // The base, the controls (false when the layout lacks one), the curve box with the standard curve, the preset
    // menu, the first preview and, with the start flag, the contrast preset posted behind it.
    bool OnInitDialog() override;
    // Puts a preset's control points into the curve box (0, 1, 2 the standard curve, 3 the texture curve; other
    // values keep the points) and rebuilds its table.
    void PrepareCurve(int nPreset);
    // The unit button's text and the radius slider's range and starting value for the current unit.
    void UpdateInterface();
    // Flips the unit and shows it.
    void OnSetUnit();
    // Fills the preset menu and pops it up at the preset button's top-right corner.
    void OnPreset();
    // Applies preset 201 .. 204 (other ids change nothing) and previews.
    void ApplyPreset(uint32_t nPreset);
    // The record from the sliders, the unit and the curve box's table, then the sharpening on the worker.
    void OnPreview() override;
    // The base's Apply, then the first preset's values and a preview on the new input.
    void OnApply() override;
    // The base's OK, then the 304-byte step of the last preview.
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    const CSharpen::_PARAM_& GetParam() const { return m_SharpenParam; }
    bool IsUnitPixel() const { return m_bUnitPixel; }
    CSliderSprite* GetRadiusSlider() const { return m_radius; }
    CSliderSprite* GetAmountSlider() const { return m_amount; }
    CSButton* GetUnitButton() const { return m_unit; }
    CCurveBox& GetCurveBox() { return m_CurveBox; }
    CSMenu& GetPresetMenu() { return m_PresetMenu; }

private:
    // Sets the unit and the radius and amount sliders; the caller previews.
    void SetValues(bool bPixel, double dRadius, int nAmount);

    bool m_bStartWithContrast = false;
    CSharpen m_Sharpen;
    CSharpen::_PARAM_ m_SharpenParam;     // the record of the last preview
    CSliderSprite* m_radius = nullptr;
    CSliderSprite* m_amount = nullptr;
    CSButton* m_unit = nullptr;
    CSButton* m_preset = nullptr;
    CCurveBox m_CurveBox;
    CSMenu m_PresetMenu;
    bool m_bUnitPixel = true;             // the radius slider gives pixels; false: a share of the smaller side
};
