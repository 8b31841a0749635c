// CEnhanceDynamicDlg: the dynamic-range dialog, laid out by "IDD_DLG_DYNAMIC". The user picks the method, a tone
// curve (1150), masked blending (1151) or single-image HDR (1155), and sets the shadow (1141) and highlight (1140)
// amounts and, for the HDR method only, the smoothing (1130) and local contrast (1205). Every change previews
// CEnhanceDynamic with the automatic HDR ratio; the first preview waits a second after opening, on a one-shot timer
// of the render clock, so the window keeps drawing and taking input meanwhile. OK records step 35 with the 40-byte
// record of the last preview.
// Threads: main thread; RenderBaseLayer runs on the render thread and only posts the timer's message.
#pragma once

#include <atomic>
#include <cstdint>

#include "Src/Algorithm/Adjust/EnhanceDynamic.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CSCheckBox;
class CSliderSprite;

class CEnhanceDynamicDlg : public CFilterDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_DYNAMIC";
    static constexpr unsigned int IDC_SHADOW = 1141;
    static constexpr unsigned int IDC_HIGHLIGHT = 1140;
    static constexpr unsigned int IDC_SMOOTH = 1130;
    static constexpr unsigned int IDC_CONTRAST = 1205;
    // The method boxes, in method order 0, 1, 2.
    static constexpr unsigned int IDC_METHODS[] = {1150, 1151, 1155};
    static constexpr uint16_t STEP_ID = 35;
    static constexpr const char* STEP_KEY = "hisEnhanceDynamic";
    static constexpr int DEFAULT_AMOUNT = 50;
    static constexpr int DEFAULT_SMOOTH = 10;
    static constexpr int DEFAULT_CONTRAST = 50;
    // The wait from opening to the first preview, in milliseconds of the render clock.
    static constexpr uint32_t FIRST_PREVIEW_DELAY_MS = 1000;
    // Posted to itself when the wait is over.
    static constexpr uint32_t MSG_FIRST_PREVIEW_DUE = 10101;

    CEnhanceDynamicDlg();
    ~CEnhanceDynamicDlg() override;

    // The base, the controls (false when one is missing) at their starting values, and the timer of the first
    // preview. The amounts are set without notification: nothing previews before the timer fires.
    bool OnInitDialog() override;
    // Checks exactly the current method's box; the smoothing and contrast sliders only for the HDR method.
    void UpdateInterface();
    void OnPreview() override;
    // The base's OK, then step 35 with the record.
    void OnOK() override;
    // Posts the first preview's message once the wait is over.
    bool RenderBaseLayer(unsigned int now) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // State, for tests.
    int32_t GetMethod() const { return m_nMethod; }
    const CEnhanceDynamic::_PARAM_& GetParam() const { return m_Param; }
    bool IsFirstPreviewPending() const { return m_bFirstPreviewPending; }

private:
    CEnhanceDynamic m_Algorithm;
    CEnhanceDynamic::_PARAM_ m_Param;
    int32_t m_nMethod = CEnhanceDynamic::MODE_SINGLE_HDR;
    CSliderSprite* m_shadow = nullptr;
    CSliderSprite* m_highlight = nullptr;
    CSliderSprite* m_smooth = nullptr;
    CSliderSprite* m_contrast = nullptr;
    CSCheckBox* m_rgpMethod[3] = {};
    uint32_t m_nOpenedAt = 0;
    std::atomic<bool> m_bFirstPreviewPending{false};
};
