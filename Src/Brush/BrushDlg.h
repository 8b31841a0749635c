// The brush dialog: the size, softness and opacity of a paint brush on three sliders (layout "IDD_DLG_BRUSH": size
// 1060, softness 1061, opacity 1062, control 1057 whose top edge bounds the preview, OK and Cancel), with a square
// preview of the brush as it will paint. Usage (CPaintBrush::SetBrush does it): construct, Create with the layout
// and an empty rectangle, copy the settings into m_Brush, set the maximum size, the position and the size-only flag,
// DoModal; on ID_OK read m_Brush's settings. Main thread; the preview is drawn on the render thread under the
// sprite's lock, which also guards the brush's icon while a slider rebuilds it.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Brush/PaintBrush.h"

class CSliderSprite;

class CBrushDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_BRUSH";
    static constexpr unsigned int IDC_PREVIEW_BOTTOM = 1057;
    static constexpr unsigned int IDC_SIZE = 1060;
    static constexpr unsigned int IDC_SOFTNESS = 1061;
    static constexpr unsigned int IDC_OPACITY = 1062;
    // The preview area: this far from the dialog's left and right edges and from its top, and ending this far above
    // control 1057.
    static constexpr int PREVIEW_MARGIN = 10;
    static constexpr int PREVIEW_TOP = 40;
    static constexpr int PREVIEW_BOTTOM_GAP = 50;
    static constexpr int DEFAULT_MAX_SIZE = 256;

    CBrushDlg();
    ~CBrushDlg() override;

    // The preview square inside the area (x, y, w, h): its longer side shrunk equally from both ends to the shorter.
    static wxRect SquareIn(const wxRect& rcArea);

    bool OnInitDialog() override;
    bool RenderBaseLayer(unsigned int now) override;
    // A slider's change rebuilds the brush and its preview; every message then goes to the dialog.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    wxRect GetPreviewRect() const { return m_rcPreview; }
    CSliderSprite* GetSlider(unsigned int nID) const;

    CPaintBrush m_Brush;                    // the working copy the sliders change
    int m_nMaxSize = DEFAULT_MAX_SIZE;      // the size slider's upper end
    wxPoint m_ptPosition{-1, -1};           // the dialog's top-left corner; x = -1 keeps it centred
    bool m_bSizeOnly = false;               // softness and opacity are locked

private:
    // Rebuilds the brush and its preview picture from the sliders (under the sprite's lock) and asks for a redraw.
    void UpdatePreview();

    wxRect m_rcPreview;
};
