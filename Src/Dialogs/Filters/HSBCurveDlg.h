// CHSBCurveDlg: the hue, saturation and brightness curves, laid out by "IDD_DLG_HSBCURVE": the channel button (1124)
// chooses which of the three curves over the hue circle the curve box (placed on 1123) edits, Reset (1122) makes all
// three neutral, and the pick panel (placed on 1121) takes a reference colour from the photo whose hue is then marked
// under the box. Every finished drag previews CHSBCurve through the filter dialog, on a copy of the three curves taken
// for the run; OK records step 23 "hisHSBCurve" as the three curves' 792-byte sample blocks. Apply makes the curves
// neutral again.
// Threads: main thread; the marker is drawn on the render thread from the reference colour set under the sprite lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Adjust/HSBCurve.h"
#include "Src/Dialogs/Filters/FilterColorPicker.h"
#include "Src/Dialogs/Filters/HSBCurveBox.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSButton;

class CHSBCurveDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_HSBCURVE";
    static constexpr unsigned int IDC_PICK_PLACE = 1121;
    static constexpr unsigned int IDC_RESET = 1122;
    static constexpr unsigned int IDC_CURVE_PLACE = 1123;
    static constexpr unsigned int IDC_CHANNEL = 1124;
    static constexpr unsigned int ID_CURVE_BOX = 9990;
    static constexpr unsigned int ID_PICK_PANEL = 9991;
    static constexpr unsigned int ID_CHANNEL_MENU = 200;
    static constexpr uint32_t ITEM_PICK = 3005;
    // Channel menu commands: CHANNEL_COMMAND + channel (205 hue, 206 saturation, 207 brightness).
    static constexpr uint32_t CHANNEL_COMMAND = 200;
    static constexpr int CHANNELS = 3;
    static constexpr int POINT_SLOTS = 15;
    static constexpr int PICK_RADIUS = 5;
    static constexpr uint16_t STEP_ID = 23;
    static constexpr const char* STEP_KEY = "hisHSBCurve";
    static constexpr size_t CURVE_SIZE = 65536;

    CHSBCurveDlg();
    ~CHSBCurveDlg() override;

    // The base, the curve box on 1123, the pick panel on 1121, the channel menu and button 1124 (false when any is
    // missing or cannot be made), 16-bit editing, the curves (false when they cannot be had), Reset and the first
    // preview.
    bool OnInitDialog() override;
    // Smoothing on, no histogram, every channel's 13 points on the neutral level, the three curves neutral, the
    // saturation channel shown.
    void Reset();
    // Shows channel nChannel (5..7) in the box; with bKeep the box's points are first kept for the channel it showed.
    // The curves stay as they are.
    void SetChannel(int nChannel, bool bKeep);
    // The channel button's text and the pick item's swatch.
    void UpdateInterface();
    // Fills the channel menu and pops it up at the channel button's top-right corner.
    void OnChannelChange();
    // A copy of the three curves for the run, then the curves on the worker.
    void OnPreview() override;
    // The base's Apply, then Reset.
    void OnApply() override;
    // The base's OK, then step 23 with the sample blocks of the three curves.
    void OnOK() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The base's drawing, then the marker of the reference colour's hue under the box and its line to the pick item.
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;

    // The x of the reference hue's marker in dialog coordinates; -1 without a reference colour.
    int GetMarkerX() const;

    // State, for tests.
    CHSBCurveBox& GetCurveBox() { return m_CurveBox; }
    CFilterColorPicker& GetPicker() { return m_picker; }
    CSMenu& GetChannelMenu() { return m_menuChannel; }
    CSButton* GetChannelButton() const { return m_pChannel; }
    const uint16_t* GetCurves() const { return m_rgCurves.empty() ? nullptr : m_rgCurves.data(); }
    const CHSBCurve::_PARAM_* GetPreviewCurves() const { return m_pPreview.get(); }
    const CCurveBox::_CTRL_POINT_* GetStoredPoints(int nChannel) const { return m_rgPoints[nChannel - 5]; }
    CPixel16 GetReference() const;

private:
    CFilterColorPicker m_picker;
    CHSBCurveBox m_CurveBox;
    CSMenu m_menuChannel;
    CSButton* m_pChannel = nullptr;
    CPixel16 m_clrReference{0, 0, 0, 0}; // the sprite lock
    std::vector<uint16_t> m_rgCurves;    // hue, saturation and brightness curves, CURVE_SIZE entries each
    std::unique_ptr<CHSBCurve::_PARAM_> m_pPreview; // the curves of the running or last preview
    CCurveBox::_CTRL_POINT_ m_rgPoints[CHANNELS][POINT_SLOTS];
    CHSBCurve m_Algorithm;
};
