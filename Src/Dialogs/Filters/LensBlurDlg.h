// CLensBlurDlg: blurs the current layer through one of twelve aperture shapes, laid out by "IDD_DLG_LENBLUR": the
// radius (slider 1130, 1 to 64), the highlight boost (1140, range from the layout), the depth of the plane of focus
// (1147, -10 to 100), the aperture's turn (1149, 0 to 360 degrees), the depth-mode button (1145) with its menu, the
// aperture bar over item 1121 ("aperture.png", two rows of six) and the depth picture over item 1146. The blur is
// even over the photo (plain mode), grows outwards from a focus point (tunnel mode) or downwards from a horizon
// (horizon mode); a click in the depth picture places the focus point or the horizon, in thousandths of the
// picture. Every change previews CLensBlur on the whole layer; OK records a step that undoes but never replays.
// Threads: main thread; the depth picture is drawn on the render thread under the sprite's lock, which the main
// thread takes when it moves the focus point or the horizon.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Filters/Blur/LensBlur.h"
#include "Src/Dialogs/Filters/ShapePictureBar.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSButton;
class CSliderSprite;

class CLensBlurDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_LENBLUR";
    static constexpr unsigned int IDC_RADIUS = 1130;
    static constexpr unsigned int IDC_HIGHLIGHT = 1140;
    static constexpr unsigned int IDC_FOCUS = 1147;
    static constexpr unsigned int IDC_DEPTH = 1145;
    static constexpr unsigned int IDC_ROTATE = 1149;
    static constexpr unsigned int IDC_HIDDEN = 1148;
    static constexpr unsigned int IDC_APERTURE_AREA = 1121;
    static constexpr unsigned int IDC_DEPTH_AREA = 1146;
    static constexpr unsigned int ID_APERTURE_BAR = 9990;
    static constexpr unsigned int ID_DEPTH_MENU = 100;
    // The depth modes and their menu commands (MODE_COMMAND_FIRST + mode).
    static constexpr int MODE_PLAIN = 0;
    static constexpr int MODE_TUNNEL = 1;
    static constexpr int MODE_HORIZON = 2;
    static constexpr uint32_t MODE_COMMAND_FIRST = 200;
    static constexpr uint32_t MODE_COMMAND_LAST = 202;
    static constexpr int APERTURES = 12;
    static constexpr int APERTURE_COLUMNS = 6;
    static constexpr int APERTURE_ROWS = 2;
    // Thousandths of the depth picture.
    static constexpr int PER_MILLE = 1000;
    // Ranges: minimum, maximum, start.
    static constexpr int RADIUS_MIN = 1, RADIUS_MAX = 64, RADIUS_START = 8;
    static constexpr int FOCUS_MIN = -10, FOCUS_MAX = 100, FOCUS_START = 0;
    static constexpr int ROTATE_MIN = 0, ROTATE_MAX = 360, ROTATE_START = 0;

    // ---------------------------------------------------------------- the depth mask, also for tests and benchmarks
    // Where the blur is spread: the mode, the focus point and the horizon in thousandths, the focus slider's value
    // and the radius.
    struct DEPTH_SETTINGS
    {
        int nMode = MODE_TUNNEL;
        wxPoint ptFocus{PER_MILLE / 2, PER_MILLE / 2};
        int nHorizon = PER_MILLE / 2;
        int nFocus = FOCUS_START;
        int nRadius = RADIUS_START;
    };
    // The raw depth 0..255 of a point (px, py) in thousandths: in tunnel mode the larger of its distances from the
    // focus point across and down, each as a share of the way to the picture's edge on its side (1001 - focus
    // beyond the focus point); in horizon mode 0 above the horizon and the share of the way below it to 1001.
    static int RawDepth(const DEPTH_SETTINGS& s, int px, int py);
    // The kernel diameter of a raw depth: a raw depth of 255 - trunc(focus 255 / 100) is sharp, and the diameter
    // grows with the ratio of (285 - raw) to (that + 30) up to 2 x radius where the ratio reaches 11.
    static int DepthDiameter(int nRawDepth, int nFocus, int nRadius);
    // pMask becomes the W x H mask of kernel diameters, point (x, y) taken at (x 1000 / W, y 1000 / H); false when
    // the mode is plain, the size is not positive or the plane cannot be had.
    static bool MakeDepthMask(const DEPTH_SETTINGS& s, int nWidth, int nHeight, CChannel8* pMask);
    // The blur's angle for a turn in degrees: pi more than the turn, so a turn of 0 shows the aperture upside down.
    static double ApertureAngle(double dDegrees);

    CLensBlurDlg();
    ~CLensBlurDlg() override;

    // ---------------------------------------------------------------- the dialog
    // The base, the controls and their ranges, the aperture bar, the depth menu and the depth picture's thumbnail of
    // the flattened document; then the first preview. False when a control, "aperture.png" or the thumbnail cannot
    // be had.
    bool OnInitDialog() override;
    // The aperture's green plane, the record, and in the tunnel and horizon modes the depth mask at the output's
    // size; no run starts when a plane or the mask cannot be made.
    void OnPreview() override;
    // The depth picture: the thumbnail faintly over the skin's darkest grey, and the guides of the mode.
    bool RenderBaseLayer(unsigned int now) override;
    // A press in the depth picture in the tunnel or horizon mode places the focus point or the horizon and previews.
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    // The hand over the depth picture in the tunnel and horizon modes.
    bool OnSetCursor(wxPoint pt) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The base's OK, then the step "hisLensBlur" with id 0 and no record: it undoes but never replays.
    void OnOK() override;
    // After an Apply: the radius goes back to 1, the turn and the highlight to 0, each previewing; the mode, the
    // focus point, the horizon, the focus slider and the aperture stay.
    void ResetParameters() override;
    void Free(bool bAll) override;

    // Pops the depth-mode menu at the top-right corner of the depth button.
    void OnDepthMode();
    // The depth button's label, the chosen aperture checked and the focus slider enabled in the tunnel and horizon
    // modes only.
    void UpdateInterface();

    // ---------------------------------------------------------------- state, for tests
    int GetAperture() const { return m_nAperture; }
    int GetDepthMode() const { return m_nDepthMode; }
    wxPoint GetFocusPoint() const { return m_ptFocus; }
    int GetHorizon() const { return m_nHorizon; }
    const wxRect& GetDepthRect() const { return m_rcDepth; }
    const CHalvicImage8& GetThumb() const { return m_Thumb; }
    const CChannel8& GetDepthMask() const { return m_DepthMask; }
    const CLensBlur::_PARAM_& GetParam() const { return m_Param; }
    CShapePictureBar& GetApertureBar() { return m_ApertureBar; }
    CSMenu& GetDepthMenu() { return m_DepthMenu; }
    // The settings the next preview's depth mask is made from.
    DEPTH_SETTINGS GetDepthSettings() const;

private:
    // The flattened document on white, in 8-bit sRGB, squeezed into the depth picture.
    bool MakeThumb();
    // The guides of each mode inside the depth picture.
    void DrawPlane();
    void DrawTunnel();
    void DrawHorizontal();
    // A closed line through the points.
    void DrawClosed(const std::vector<wxPoint>& rgPoints, CPixel8 color);
    void DrawLine(wxPoint from, wxPoint to, CPixel8 color);
    // A point in thousandths of the depth picture on the canvas.
    wxPoint MapToDepth(int px, int py) const;
    int SliderInt(const CSliderSprite* pSlider) const;

    CLensBlur::_PARAM_ m_Param;
    CChannel8 m_DepthMask;
    CChannel8 m_Aperture;
    CLensBlur m_Blur;
    CShapePictureBar m_ApertureBar;
    CSMenu m_DepthMenu;
    CSliderSprite* m_radius = nullptr;
    CSliderSprite* m_highlight = nullptr;
    CSliderSprite* m_focus = nullptr;
    CSliderSprite* m_rotate = nullptr;
    CSButton* m_depth = nullptr;
    int m_nAperture = 0;
    wxPoint m_ptFocus{PER_MILLE / 2, PER_MILLE / 2};
    int m_nHorizon = PER_MILLE / 2;
    wxRect m_rcDepth;
    CHalvicImage8 m_Thumb;
    int m_nDepthMode = MODE_PLAIN;
};
