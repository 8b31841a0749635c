// CCurveDlg: tone curves of the current layer for the master channel (RGB), red, green and blue separately, or the
// luminance, edited in 8-bit or 16-bit terms in a curve box (laid out by "IDD_DLG_CURVE": control 1120 gives the
// box's width and bottom, 1121 hosts the tool panel, button 1119 chooses the channel, 1122 resets). The tool panel
// switches the bit mode and the smoothing, computes an automatic levels curve or an adaptive (equalising) curve, and
// picks a colour from the picture to mark its level under the box. Every edit previews CCurve through the filter
// dialog; OK records step 22 "hisCurve" as the curve step record of the last preview. Main thread; the marker is drawn
// on the render thread from values the main thread sets.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Adjust/Curve.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSButton;

class CCurveDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_CURVE";
    static constexpr unsigned int IDC_CURVE_PLACE = 1120;
    static constexpr unsigned int IDC_TOOL_PLACE = 1121;
    static constexpr unsigned int IDC_CHANNEL = 1119;
    static constexpr unsigned int IDC_RESET = 1122;
    // Children.
    static constexpr unsigned int ID_CURVE_BOX = 9990;
    static constexpr unsigned int ID_TOOL_PANEL = 9991;
    static constexpr unsigned int ID_CHANNEL_MENU = 200;
    // Tool panel items.
    static constexpr uint32_t ITEM_8BIT = 3001;
    static constexpr uint32_t ITEM_16BIT = 3002;
    static constexpr uint32_t ITEM_STRAIGHT = 3003;
    static constexpr uint32_t ITEM_SMOOTH = 3004;
    static constexpr uint32_t ITEM_PICK = 3005;
    static constexpr uint32_t ITEM_AUTO = 3006;
    static constexpr uint32_t ITEM_ADAPTIVE = 3007;
    // Channel menu commands: CHANNEL_COMMAND + channel.
    static constexpr uint32_t CHANNEL_COMMAND = 200;
    static constexpr int CHANNELS = 5;
    static constexpr int POINTS_PER_CHANNEL = 10;
    // "curvetool.png": 24-pixel cells; the pick item's icon.
    static constexpr int ICON_CELL = 24;
    static constexpr int PICK_ICON = 4;
    // A picked colour is the mean of the disc of this radius.
    static constexpr int PICK_RADIUS = 5;
    static constexpr uint16_t STEP_ID = 22;

    CCurveDlg();
    ~CCurveDlg() override;

    // The base, the square curve box over control 1120, the icons, the tool panel in control 1121, the channel menu
    // and button 1119 (false when any of them is missing or cannot be made), 8-bit editing, the curves, Reset and the
    // first preview.
    bool OnInitDialog() override;
    // Smoothing on, the box's source and histograms from the input copy, every channel's points back to the two end
    // points, every curve the identity, channel 0. The bit mode stays.
    void Reset();
    // Shows channel nChannel in the box; with bStore the box's points are first kept for the channel it showed.
    void SetChannel(int nChannel, bool bStore);
    // The automatic levels curve (bAdaptive false) or the adaptive curve of the box's channel; for a colour channel
    // the two others are computed first. Previews.
    void OnAutoCurve(bool bAdaptive);
    // The tool items' checks, the channel button's text and the pick item's swatch.
    void UpdateInterface();
    // Fills the channel menu and pops it up at the channel button's top-right corner.
    void OnChannelChange();
    // GetSample of the input copy.
    CPixel16 GetSourceSample(wxPoint pt, int nRadius) const;
    // Turns picking on or off (the before view alone with the pipette cursor while it is on).
    void SetPicking(bool bOn);
    // The record from the box's channel and the curves, then the curve on the worker.
    void OnPreview() override;
    // The base's Apply, then Reset: the next curves start from the applied picture.
    void OnApply() override;
    // The base's OK, then the curve step of the last preview.
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The base's drawing, then the marker of the picked colour's level under the box.
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;

    // The x of the picked colour's level marker in dialog coordinates; -1 without a picked colour.
    int GetMarkerX() const;

    // State, for tests.
    CCurveBox& GetCurveBox() { return m_CurveBox; }
    CPanelSprite& GetToolPanel() { return m_ToolPanel; }
    CSMenu& GetChannelMenu() { return m_menuChannel; }
    CSButton* GetChannelButton() const { return m_pChannel; }
    const uint16_t* GetChannelCurve(int nChannel) const { return m_rgCurves.data() + size_t(nChannel) * CURVE_SIZE; }
    const CCurveBox::_CTRL_POINT_* GetStoredPoints(int nChannel) const { return m_rgPoints[nChannel]; }
    const CCurve::_PARAM_& GetParam() const { return m_param; }
    bool IsPicking() const { return m_bPicking; }
    CPixel16 GetSampledColour() const { return m_clrSample; }

private:
    static constexpr size_t CURVE_SIZE = 65536;
    // Computes the automatic or adaptive curve of one channel into its curve and stored points.
    void ComputeAutoCurve(int nChannel, bool bAdaptive);
    // The box's curve becomes the curve of the channel it shows.
    void KeepBoxCurve();
    // The channel's curve copied into the box, with the channel's stored points.
    void ShowChannelCurve(int nChannel);
    // A yes to "bitmodeChangeWarning": Reset in the new bit mode and preview.
    void ChangeBitMode(int nBitMode);

    CPanelSprite m_ToolPanel;
    CCurveBox m_CurveBox;
    CHalvicImageList m_listIcons;
    CSMenu m_menuChannel;
    CCurveBox::_CTRL_POINT_ m_rgPoints[CHANNELS][POINTS_PER_CHANNEL];
    std::vector<uint16_t> m_rgCurves;     // CHANNELS curves of CURVE_SIZE entries, channel k at k * CURVE_SIZE
    CSButton* m_pChannel = nullptr;
    bool m_bPicking = false;
    int m_nSavedViewMode = VIEW_AFTER;
    CPixel16 m_clrSample{0, 0, 0, 65535};
    CCurve m_Curve;
    CCurve::_PARAM_ m_param;
};
