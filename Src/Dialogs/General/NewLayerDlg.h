// The new-layer dialog: the name and the fill colour of a new blank layer, from the layout "IDD_DLG_NEWLAYER" (edit
// box 1234 for the name, control 1063 whose rectangle is the colour swatch, button 1252 that opens the colour chooser,
// OK and Cancel). The colour is shown over a checkerboard so that a transparent colour shows as such; it starts
// transparent black on every run. Usage: construct, set m_strName, Create, DoModal; on ID_OK read m_strName and
// m_pxColor. Main thread; the swatch is drawn on the render thread under the sprite's lock, which also guards it.
#pragma once

#include "Lib/ImageCore/Exif/VarStr.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CNewLayerDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_NAME = 1234;
    static constexpr unsigned int IDC_SWATCH = 1063;
    static constexpr unsigned int IDC_CHOOSE_COLOR = 1252;
    // The checkerboard under the colour: squares of this side, white and grey.
    static constexpr int CHECKER = 8;
    static constexpr uint8_t CHECKER_LIGHT = 255;
    static constexpr uint8_t CHECKER_DARK = 128;

    CNewLayerDlg();
    ~CNewLayerDlg() override;

    // Repaints the swatch from the colour.
    void UpdateBmpIcon();
    // The swatch as last painted (empty before OnInitDialog).
    const CHalvicImage8& GetSwatch() const { return m_bmpSwatch; }

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The keyboard focus goes to the name.
    void OnSetDefaultFocus() override;

    VAR_STR m_strName;
    CPixel16 m_pxColor;

private:
    CHalvicImage8 m_bmpSwatch;
};
