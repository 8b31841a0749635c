// The program's colour chooser: a modal dialog from the layout "IDD_DLG_COLOR" with a hue and saturation wheel, a
// lightness bar for the chosen hue and saturation, a swatch of the current colour, sixteen preset colours and a
// button (1064) that opens the system's colour dialog. The top edge of the layout control 1057 places the parts:
// the wheel and the bar above it, the presets just above it, the swatch below it. Colours are CPixel16 in the working
// colour space; the dialog works in HSL as CColorSpace computes it (hue, saturation, lightness 0..65535 in the r, g, b
// slots). HalvicPickAColor runs it; tests install another chooser with SetColorPicker and another system colour
// dialog with CColorPickerDlg::SetSystemColorDialog. Main thread; the drawing runs on the render thread under the
// sprite's lock, which also guards the current colour.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CColorPickerDlg : public CDialogSprite
{
public:
    static constexpr unsigned int IDC_LAYOUT_EDGE = 1057;
    static constexpr unsigned int IDC_SYSTEM_COLOR = 1064;
    static constexpr unsigned int IDC_PRESETS = 9999;
    static constexpr int PRESET_COUNT = 16;
    static constexpr int PRESET_ICON = 12;
    static constexpr int PRESET_CELL = 16;
    // A wheel click this far outside the rim still picks the rim's hue.
    static constexpr int WHEEL_TOLERANCE = 5;
    // The lightness bar answers clicks this far outside it (clamped to its ends).
    static constexpr int BAR_TOLERANCE = 5;
    static constexpr uint16_t MID_LIGHTNESS = 32768;
    // Frames of the bar, the swatch and the preset icons.
    static constexpr uint8_t FRAME_GREY = 230;
    // The marker picture in the shared control picture list; it is drawn centred on the marker points.
    static constexpr int MARKER_ICON = 11;
    static constexpr int MARKER_HALF = 5;

    // The system's colour dialog: given the current colour in 8-bit sRGB, true with the chosen one on OK.
    using SystemColorFn = bool (*)(CPixel8 initial, CPixel8* pChosen);

    CColorPickerDlg();
    ~CColorPickerDlg() override;

    // The sixteen presets, opaque, in panel order (eight a row).
    static const CPixel16* GetPresets();
    // Replaces the system colour dialog (tests); null restores wxColourDialog. Returns the one replaced.
    static SystemColorFn SetSystemColorDialog(SystemColorFn pfn);

    // Before DoModal: the colour the dialog starts with. After it: the colour chosen.
    void SetColor(const CPixel16& px);
    CPixel16 GetColor() const;
    // Hue, saturation and lightness of the current colour in the r, g, b slots.
    CPixel16 GetHSL() const;

    // Hue and saturation of a point in dialog coordinates; false outside the wheel (with bTolerant, only beyond
    // WHEEL_TOLERANCE pixels outside it). Saturation 0 at the centre, 65535 on the rim; hue 0 to the right of the
    // centre, growing counter-clockwise.
    bool GetHueAndSat(int x, int y, uint16_t* pHue, uint16_t* pSat, bool bTolerant) const;

    // Geometry after OnInitDialog, in dialog coordinates.
    wxPoint GetWheelCentre() const { return wxPoint(m_nCenterX, m_nCenterY); }
    int GetWheelRadius() const { return m_nRadius; }
    const wxRect& GetBarRect() const { return m_rcBright; }
    const wxRect& GetSwatchRect() const { return m_rcSwatch; }
    CPanelSprite& GetPresetPanel() { return m_panelPresets; }
    // The markers as found by the latest drawing.
    wxPoint GetWheelMarker() const;
    int GetBarMarker() const;

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

private:
    // The presets' 12 x 12 icons, added to the icon list and to the panel; false when one cannot be made.
    bool CreatePresetPanel(int nEdgeY);
    // Recomputes the current HSL from the current colour and asks for a redraw.
    void UpdateHSLPx();
    // Sets the current colour from an HSL value (kept as the current HSL) and asks for a redraw.
    void SetFromHSL(uint16_t nHue, uint16_t nSat, uint16_t nLight);
    void PickSystemColor();
    // Render thread, under the lock.
    void DrawHueRound();
    void DrawBright();
    void DrawSwatch();
    void DrawMarkers();

    CPixel16 m_pxCurrent;
    CPixel16 m_rgPresets[PRESET_COUNT];
    CHalvicImageList m_listSwatch;
    CPixel16 m_pxHSL;
    int m_nCenterX = 0;
    int m_nCenterY = 0;
    int m_nRadius = 0;
    wxRect m_rcBright;
    wxRect m_rcSwatch;
    wxPoint m_ptWheelMarker;
    int m_nBarMarker = 0;
    int m_nWheelBest = 0;
    double m_dBarBest = 0;
    CPanelSprite m_panelPresets;
};

// Lets the user choose a colour. Alpha 0xFFFF: the colour chosen. Alpha 0: cancelled or the dialog could not be
// made; the colour is then the initial one.
CPixel16 HalvicPickAColor(const CPixel16& initial);
// Another chooser in place of the dialog (tests, callers' stand-ins); null restores the dialog. Returns the one
// replaced.
using PickColorFn = CPixel16 (*)(const CPixel16& initial);
PickColorFn SetColorPicker(PickColorFn pfn);
