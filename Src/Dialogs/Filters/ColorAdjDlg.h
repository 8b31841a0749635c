// CColorAdjDlg: the colour adjustment dialog, laid out by "IDD_DLG_ADJ_COLOR". The user picks a colour balance
// (button 1104: red/cyan 1109, green/magenta 1108, blue/yellow 1110) or a hue, saturation and lightness change
// (button 1105: sliders 1111, 1112, 1113), and may limit the change to a hue range (check box 1106) picked on a range
// selector placed below that box. Coloured strips beside the balance sliders show which end is which, bright while
// the balance is chosen. Every change previews CColorAdjust; nothing previews before the first change. OK records
// step 20 with the 56-byte record; Apply zeroes the sliders without a preview.
// Threads: main thread; RenderBaseLayer on the render thread.
#pragma once

#include <atomic>

#include "Lib/RenderWindow/Controls/RangeSelector.h"
#include "Src/Algorithm/Adjust/ColorAdjust.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSCheckBox;
class CSliderSprite;

class CColorAdjDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_ADJ_COLOR";
    static constexpr unsigned int IDC_RED = 1109;
    static constexpr unsigned int IDC_GREEN = 1108;
    static constexpr unsigned int IDC_BLUE = 1110;
    static constexpr unsigned int IDC_HUE = 1111;
    static constexpr unsigned int IDC_SAT = 1112;
    static constexpr unsigned int IDC_LUM = 1113;
    static constexpr unsigned int IDC_BALANCE = 1104;
    static constexpr unsigned int IDC_HSL = 1105;
    static constexpr unsigned int IDC_RANGE = 1106;
    static constexpr unsigned int ID_RANGE_SELECTOR = 9999;
    static constexpr uint16_t STEP_ID = 20;
    static constexpr const char* STEP_KEY = "hisAdjColor";
    static constexpr int SLIDER_MIN = -100;
    static constexpr int SLIDER_MAX = 100;
    // The marker strips: width, gap to the slider's left (from its left edge) and right edge, and the strength of
    // their colour with the balance chosen and not.
    static constexpr int STRIP_WIDTH = 20;
    static constexpr int STRIP_LEFT_GAP = 25;
    static constexpr int STRIP_RIGHT_GAP = 5;
    static constexpr uint8_t STRIP_ON = 200;
    static constexpr uint8_t STRIP_OFF = 64;
    // The range selector's place from check box 1106: below it by its height and this gap, these insets, this high.
    static constexpr int RANGE_GAP = 10;
    static constexpr int RANGE_LEFT_INSET = 20;
    static constexpr int RANGE_RIGHT_INSET = 10;
    static constexpr int RANGE_HEIGHT = 32;

    CColorAdjDlg();
    ~CColorAdjDlg() override;

    // The base, the six sliders at -100..100 and 0, the form buttons and the range box (false when one is missing),
    // and the range selector below the box (false when it cannot be made). No preview.
    bool OnInitDialog() override;
    // Enables the chosen form's sliders, checks its button, enables the selector with the range box, redraws.
    void UpdateInterface();
    // Reads the controls into the record (the other form's values as 0) and previews it.
    void OnPreview() override;
    // The base's OK, then step 20 with the record.
    void OnOK() override;
    // After an Apply: the six sliders back at 0, without a preview.
    void ResetParameters() override;
    // The base, then the six marker strips when the dialog was redrawn.
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    const CColorAdjust::_PARAM_& GetParam() const { return m_Param; }
    bool IsColorBalance() const { return m_bColorBalance; }
    CRangeSelector& GetRangeSelector() { return m_RangeSelector; }

private:
    // The range box's state.
    bool IsRangeOn() const;

    CColorAdjust m_Algorithm;
    CColorAdjust::_PARAM_ m_Param;
    CSliderSprite* m_red = nullptr;
    CSliderSprite* m_green = nullptr;
    CSliderSprite* m_blue = nullptr;
    CSliderSprite* m_hue = nullptr;
    CSliderSprite* m_sat = nullptr;
    CSliderSprite* m_lum = nullptr;
    CSCheckBox* m_pBalance = nullptr;
    CSCheckBox* m_pHSL = nullptr;
    CSCheckBox* m_pRange = nullptr;
    CRangeSelector m_RangeSelector;
    std::atomic<bool> m_bColorBalance{false};
};
