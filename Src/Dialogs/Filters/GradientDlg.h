// CGradientDlg: the graduated filter, laid out by "IDD_DLG_GRADIENT". The photo is rendered twice, as two exposures
// around the exposure slider (1164, -1.0 .. 1.0 Ev, exposure mode) or toned with two colours (colour mode), and the
// two are blended along a straight gradient turned by the rotation slider (1149, degrees) and mixed with the photo by
// the amount slider (1118, percent). The check boxes 1150 and 1151 choose exposure or colour mode as a radio pair.
// Where the blend starts and ends is set on a colour-blend bar placed on control 1168; the two colours are picked
// with the two buttons of a panel placed on control 1165 (colour mode only); control 1099 shows a disc sample of the
// gradient over a checkerboard. Every change previews CGradientFilter; OK records step 31 "hisGradient" with the
// 48-byte record of the last preview. Apply returns every control to its defaults.
// Threads: main thread; RenderBaseLayer (the sample) on the render thread, reading the sample under the sprite lock.
#pragma once

#include <cstdint>
#include <memory>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Filters/Effects/GradientFilter.h"
#include "Src/Dialogs/Filters/ColorBlender.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSliderSprite;

// What the gradient sample shows: the rotation in degrees, where the blend starts and how wide it is (percent of the
// disc's height), the two colours, the mode with its exposure in tenths of an Ev, and the amount in percent.
struct GRADIENT_SAMPLE
{
    int nAngle = 0;
    int nStart = 0;
    int nShare = 0;
    CPixel16 first{0, 0, 0, 0};
    CPixel16 second{0, 0, 0, 0};
    bool bExposure = true;
    int nExposureTenths = 0;
    int nAmount = 0;
};

// Paints the sample over the whole image: a 10 x 10 checkerboard of greys 220 and 100, the disc of radius
// min(W, H) / 2 - 5 around the middle with a grey outline, and inside it the checker (lightened or darkened by the
// exposure in exposure mode) under the blend from the first colour at the disc's top to the second at its bottom,
// turned by the angle, laid at the amount (one and a half times it in exposure mode). A blend share of 0 is a hard
// edge.
void PaintGradientSample(CHalvicImage8& image, const GRADIENT_SAMPLE& sample);

class CGradientDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_GRADIENT";
    static constexpr unsigned int IDC_EXPOSURE = 1164;
    static constexpr unsigned int IDC_AMOUNT = 1118;
    static constexpr unsigned int IDC_ROTATE = 1149;
    static constexpr unsigned int IDC_EXPOSURE_MODE = 1150;
    static constexpr unsigned int IDC_COLOR_MODE = 1151;
    static constexpr unsigned int IDC_SAMPLE_PLACE = 1099;
    static constexpr unsigned int IDC_BAR_PLACE = 1168;
    static constexpr unsigned int IDC_PANEL_PLACE = 1165;
    static constexpr unsigned int ID_BAR = 9990;
    static constexpr unsigned int ID_PANEL = 9991;
    static constexpr uint32_t ITEM_FIRST = 9001;
    static constexpr uint32_t ITEM_SECOND = 9002;
    static constexpr uint16_t STEP_ID = 31;
    static constexpr const char* STEP_KEY = "hisGradient";
    // Slider ranges and opening values (exposure in tenths of an Ev).
    static constexpr int EXPOSURE_MIN = -10;
    static constexpr int EXPOSURE_MAX = 10;
    static constexpr int EXPOSURE_OPEN = -10;
    static constexpr int EXPOSURE_DIVISOR = 10;
    static constexpr int AMOUNT_OPEN = 50;
    // The bar's second colour in exposure mode at construction and after Apply (65525), and after a switch to
    // exposure mode (65535).
    static constexpr uint16_t NEAR_WHITE = 65525;
    static constexpr uint16_t WHITE = 65535;
    static constexpr int SWATCH_WIDTH = 30;
    static constexpr int SWATCH_HEIGHT = 10;
    // The sample's checker: cell size and its greys inside and outside the disc before the exposure.
    static constexpr int CHECKER_CELL = 10;
    static constexpr int CHECKER_LIGHT = 220;
    static constexpr int CHECKER_DARK = 100;

    CGradientDlg();
    ~CGradientDlg() override;

    // The base, the three sliders, the sample place, the blend bar on 1168 and the colour panel on 1165 (false when a
    // control is missing or a child cannot be made, as when "rgbblend.png" cannot be loaded), then the controls'
    // state and the first preview.
    bool OnInitDialog() override;
    // The swatches of the colour-mode colours, the mode check boxes, and which controls the mode enables.
    void UpdateInterface();
    // In colour mode: the colour picker for the bar's colour i (0 first, 1 second); a pick replaces it and its
    // colour-mode colour, a cancelled picker keeps both. Then the interface and a preview. Ignored in exposure mode.
    void OnSetRefColor(int i);
    // Draws the gradient sample: a disc of the blend over a checkerboard, at the sliders' and the bar's values.
    void PrepareFilterBmp();
    // The sample, the record from the controls, then the filter on the worker.
    void OnPreview() override;
    // The base's Apply, then every control back to its defaults (each slider's change previews).
    void OnApply() override;
    // The base's OK, then step 31 with the record of the last preview.
    void OnOK() override;
    // The base's drawing, then the sample over control 1099 when the dialog was redrawn.
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    const CGradientFilter::_PARAM_& GetParam() const { return m_Param; }
    bool IsExposureMode() const { return m_bExposureMode; }
    CPixel16 GetColorModeColour(int i) const { return m_rgColorMode[i == 0 ? 0 : 1]; }
    CColorBlender& GetBlender() { return m_Blender; }
    CPanelSprite& GetPanel() { return m_Panel; }
    const wxRect& GetSampleRect() const { return m_rcSample; }
    // A copy of the sample as last drawn; null before the first.
    std::unique_ptr<CHalvicImage8> GetSample() const;

private:
    // Exposure mode, black and near-white on the bar, red and blue kept for colour mode, shares 33/33/33.
    void SetDefaults();
    // Switches to exposure (true) or colour mode, carrying the colours over; nothing when the mode is already so.
    void SetMode(bool bExposure);

    CGradientFilter m_Algorithm;
    CGradientFilter::_PARAM_ m_Param;
    CSliderSprite* m_exposure = nullptr;
    CSliderSprite* m_amount = nullptr;
    CSliderSprite* m_rotate = nullptr;
    wxRect m_rcSample;                    // dialog coordinates
    CColorBlender m_Blender;
    CPanelSprite m_Panel;
    bool m_bExposureMode = true;
    CHalvicImage8 m_rgSwatch[2];
    CPixel16 m_rgColorMode[2];
    CHalvicImage8 m_imgSample;            // written on the main thread, drawn on the render thread; the sprite lock
};
