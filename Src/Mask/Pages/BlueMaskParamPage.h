// CBlueMaskParamPage: the side page of the colour-key page. It offers the picker that takes a backdrop colour from the
// photo, shows the hue band around the picked colour, holds the feather, edge-refine and reflection sliders whose
// values the colour-key page copies into its record before each run, the mask-level curve that reshapes each result's
// alpha, the extraction button and the batch button. It computes nothing itself: the runs belong to the colour-key
// page, which reads the sliders and the band when it fills its record.
// The hue band is shown but kept disabled: its widths stay at the control's initial values, which every run uses.
// The batch button is enabled by the colour-key page after each successful run; its click opens the batch colour key
// with the page's settings and the current photo, then puts the current tool down.
// Ownership: the colour-key page owns the page and gives it its back pointer before adding it to the side column; the
// page owns its controls and the picker, which the mask page's tool list only points at.
// Threads: main thread; the controls and the divider line draw on the render thread.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Controls/Text/StaticText.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Src/Dialogs/Filters/CurveBox.h"
#include "Src/Mask/Pages/ChromeRange.h"
#include "Src/Mask/Tools/KeySamplePicker.h"
#include "Src/Mask/View/MaskViewCompositor.h"

class CBlueMaskPage;

class CBlueMaskParamPage : public CSTabPage
{
public:
    // Sprite ids.
    static constexpr unsigned int PICKER_ID = 1;
    static constexpr unsigned int HUE_RANGE_ID = 1001;
    static constexpr unsigned int FEATHER_ID = 1002;
    static constexpr unsigned int EDGE_ID = 1004;
    static constexpr unsigned int REFLECTION_ID = 1005;
    static constexpr unsigned int CURVE_ID = 1007;
    static constexpr unsigned int BATCH_ID = 1009;
    static constexpr unsigned int APPLY_ID = 1010;
    static constexpr unsigned int LABEL_ID = 9999;
    // The picker tool's command id.
    static constexpr unsigned int PICKER_TOOL_ID = 1;
    // The grey line between the picker button and the band: column DIVIDER_X, rows DIVIDER_TOP..DIVIDER_BOTTOM.
    static constexpr int DIVIDER_X = 52;
    static constexpr int DIVIDER_TOP = 8;
    static constexpr int DIVIDER_BOTTOM = 52;
    static constexpr uint8_t DIVIDER_GREY = 128;
    // The slider ranges: feather and edge refinement in pixels, the reflection removal as the slider's own range.
    static constexpr int RADIUS_MAX = 8;
    static constexpr int REFLECTION_MAX = 100;
    static constexpr int APPLY_FONT_SIZE = 22;
    static constexpr int CHILD_Z_ORDER = 2;
    // The temporary icon list: "history.png" in HISTORY_CELL-wide cells, then "inouttool.png" in INOUT_CELL-wide
    // ones; the batch and apply buttons take these entries of it.
    static constexpr int HISTORY_CELL = 28;
    static constexpr int INOUT_CELL = 24;
    static constexpr int BATCH_ICON = 2;
    static constexpr int APPLY_ICON = 8;

    // pszName: the page's name (the owner passes an empty one and names it later).
    explicit CBlueMaskParamPage(const wchar_t* pszName);
    ~CBlueMaskParamPage() override;

    // Builds the picker button and tool, the captions, the band, the three sliders (set from the owner's record), the
    // curve box (the identity), the batch and apply buttons (both disabled). False without an owner or when any of
    // them cannot be made.
    bool OnCreate() override;
    // With the redraw flag: the divider line.
    bool RenderBaseLayer(unsigned int now) override;
    // The buttons and the controls' change messages (see the table in the .cpp); every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Nothing to bring up to date: the page's controls follow their own state.
    void UpdateInterface() {}
    // After a successful run: the run's alpha becomes the curve's histogram and the result's alpha goes through the
    // curve.
    void UpdateCurve(CHalvicImage16* pResult);
    // The batch colour key: a one-step scheme from the owner's record (batch flag on, the level table from the curve)
    // and the current photo (its path, the keyed working image, saved without keying it again) in the batch
    // colour-key dialog, run modally. Nothing when the dialog cannot be made.
    void OnBatchChromakey();

    // The slider values as the record takes them (whole numbers).
    int GetFeather() const;
    int GetEdgeRefine() const;
    int GetReflection() const;

    CSButton& GetPickerButton() { return m_BtnPicker; }
    CSButton& GetBatchButton() { return m_BtnBatch; }
    CSButton& GetApplyButton() { return m_BtnApply; }
    CSChromeRange& GetHueRange() { return m_HueRange; }
    CSliderSprite& GetFeatherSlider() { return m_FeatherSlider; }
    CSliderSprite& GetEdgeSlider() { return m_EdgeSlider; }
    CSliderSprite& GetReflectionSlider() { return m_ReflectionSlider; }
    CCurveBox& GetCurveBox() { return m_CurveBox; }
    CColorPicker& GetPicker() { return m_ColorPicker; }
    const CHalvicImage16& GetAlphaThumb() const { return m_AlphaThumb; }
    int GetSavedShowMode() const { return m_nSavedShowMode; }

    CBlueMaskPage* m_pMaskPage = nullptr; // the owning page; not owned

private:
    // The captions, the band, the sliders and the curve; false at the first that fails.
    bool CreateSettings();
    // The batch and apply buttons with their icons; false when a button or the icon list fails.
    bool CreateButtons();
    // A caption of the page.
    bool CreateLabel(CSStaticText& label, const wxRect& rect, const char* pszKey);
    // A slider with its range and unit (null: none), set to the value without telling anyone.
    bool CreateSlider(CSliderSprite& slider, unsigned int nID, const wxRect& rect, int nMax, int nValue,
                      const wchar_t* pszUnit);
    void OnApply();
    void OnPickerClicked();
    // The owner's current tool put down.
    void DropTool();

    CColorPicker m_ColorPicker;
    CSButton m_BtnPicker;
    CSButton m_BtnBatch;
    CSChromeRange m_HueRange;
    CSStaticText m_SensitiveLabel;
    CSStaticText m_LevelLabel;
    CSStaticText m_FeatherLabel;
    CSStaticText m_EdgeLabel;
    CSStaticText m_ReflectionLabel;
    CSliderSprite m_FeatherSlider;
    CSliderSprite m_EdgeSlider;
    CSliderSprite m_ReflectionSlider;
    CCurveBox m_CurveBox;
    CSButton m_BtnApply;
    int m_nSavedShowMode = MV_SM_NORMAL; // the view's show mode when the picker was chosen; the picker restores it
    CHalvicImage16 m_AlphaThumb;         // grey picture of the last result's alpha; the curve box's histogram source
};
