// CToneMakerDlg: the toning dialog, laid out by "IDD_DLG_TONEMAKER". The user sets the grey weights of red, green
// and blue on a three-part bar (CRGBBlender, placed on control 1115), the share of the grey (1062) and the toning
// strength (1118), and picks the reference colours of shadows, midtones and highlights with the three swatch buttons
// of a panel placed on control 1117, above which a ramp shows how the references tone the greys from black to
// white. Every change previews CToneMaker (a weight drag once, at its release); OK records step 21 with the 48-byte
// record. Apply keeps every control, so the next change tones the toned image again. Button 1116 explains the
// references.
// Threads: main thread; RenderBaseLayer (the ramp) on the render thread, reading the references under the lock.
#pragma once

#include <mutex>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Adjust/ToneMaker.h"
#include "Src/Dialogs/Filters/RGBBlender.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSliderSprite;

// Paints the toning ramp of three reference colours into rc of the canvas: column x shows the grey of 8-bit level
// (x - left) x 255 / width toned by the tables of a CToneMaker prepared with the references, in 8-bit sRGB, opaque.
// False, nothing painted, when the tables cannot be made.
bool PaintToneRamp(CHalvicImage8& canvas, const wxRect& rc, const CPixel16& pxShadow, const CPixel16& pxMid,
                   const CPixel16& pxHigh);

class CToneMakerDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_TONEMAKER";
    static constexpr unsigned int IDC_PANEL_PLACE = 1117;
    static constexpr unsigned int IDC_BAR_PLACE = 1115;
    static constexpr unsigned int IDC_OPACITY = 1062;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_HELP = 1116;
    static constexpr unsigned int ID_PANEL = 9990;
    static constexpr unsigned int ID_BAR = 9991;
    // The swatch buttons of the shadow, midtone and highlight references.
    static constexpr uint32_t ID_FIRST_SWATCH = 9001;
    static constexpr uint16_t STEP_ID = 21;
    static constexpr const char* STEP_KEY = "hisToneMaker";
    static constexpr int DEFAULT_OPACITY = 100;
    static constexpr int DEFAULT_AMOUNT = 20;
    // The grey references the dialog opens with.
    static constexpr uint16_t START_SHADOW = 15000;
    static constexpr uint16_t START_MID = 32768;
    static constexpr uint16_t START_HIGH = 50000;
    // The panel's items stand below the ramp, which leaves this much of the placeholder to them.
    static constexpr int ITEM_BAND = 50;
    static constexpr int SWATCH_WIDTH = 40;
    static constexpr int SWATCH_HEIGHT = 10;

    CToneMakerDlg();
    ~CToneMakerDlg() override;

    // The base, the panel with the three swatch buttons on 1117, the sliders, the bar on 1115 (false when a control
    // is missing or a child cannot be made), the grey references, the swatches and the first preview.
    bool OnInitDialog() override;
    // Makes each reference's swatch the icon of its button; a swatch that cannot be made keeps the old icon.
    void UpdateInterface();
    // The colour picker for reference k (0 shadow, 1 midtone, 2 highlight); its red, green and blue replace the
    // reference (a cancelled picker hands the same colour back), then the swatches and a preview.
    void OnSetRefColor(int k);
    void OnPreview() override;
    // The base's OK, then step 21 with the record.
    void OnOK() override;
    // The base, then the ramp when the dialog was redrawn.
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    const CToneMaker::_PARAM_& GetParam() const { return m_Param; }
    CPixel16 GetRefColor(int k) const;
    const wxRect& GetRampRect() const { return m_rcRamp; }
    CPanelSprite& GetPanel() { return m_Panel; }
    CRGBBlender& GetBlender() { return m_Blender; }

private:
    CPanelSprite m_Panel;
    mutable std::mutex m_csRefs;     // the references, read by the ramp on the render thread
    CPixel16 m_rgRef[3];
    CHalvicImage8 m_rgSwatch[3];
    CRGBBlender m_Blender;
    CSliderSprite* m_opacity = nullptr;
    CSliderSprite* m_amount = nullptr;
    CToneMaker m_Algorithm;
    CToneMaker::_PARAM_ m_Param;
    wxRect m_rcRamp;                 // dialog coordinates
};
