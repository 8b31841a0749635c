// CContentResizeDlg: narrows or shortens the current layer by seam carving (CContentAwareScale), laid out by
// "IDD_DLG_CAR" and spread over the main window less a margin. The carver first analyses the full-size layer once
// (job 100, its seam maps then stay in the carver); every later target size is previewed at full size from those
// maps (job 0). The user drags the handle ("corner.png") at the bottom-right corner of the kept area, or picks one of
// the ratio presets of "lockratio_mac.set" that suit the canvas's orientation (button 1052), and may protect the
// selection or a saved mask from being carved (button 1066; a change analyses again). Only one side changes at a
// time. OK puts the last preview into the layer (on the base layer the canvas follows, and the selection and saved
// masks may be dropped, "CavasChangeToDeleteMask") and records the step "CAR", which schemes do not replay; OK with
// the target at the source size closes as Cancel.
// The handle is held at least one pixel inside the picture, so every target lies within 1 .. the source size.
// Threads: handlers run on the main thread; RenderBaseLayer on the render thread under the sprite lock, which also
// guards the shown picture and the rectangles and handle the main thread changes.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Resize/ContentAwareScale.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Dialogs/Geometry/LockRatio.h"

class CContentResizeDlg : public CAlgorithmDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_CAR";
    // Layout ids: the left column (the view lies right of it), the ratio and protection buttons, the notice shown
    // while an analysis runs.
    static constexpr unsigned int IDC_COLUMN = 1057;
    static constexpr unsigned int IDC_RATIO = 1052;
    static constexpr unsigned int IDC_PROTECT = 1066;
    static constexpr unsigned int IDC_NOTICE = 1002;
    // The one menu's sprite id; the ratio menu's commands (preset n of the listed ones is CMD_PRESET_FIRST + n) and
    // the protection menu's (PrepareMaskMenu's: none, the selection, saved mask i as CMD_PROTECT_SAVED_FIRST + i).
    static constexpr unsigned int ID_MENU = 200;
    static constexpr uint32_t CMD_CUSTOM = 200;
    static constexpr uint32_t CMD_PRESET_FIRST = 201;
    static constexpr uint32_t CMD_PROTECT_NONE = 100;
    static constexpr uint32_t CMD_PROTECT_SELECTION = 101;
    static constexpr uint32_t CMD_PROTECT_SAVED_FIRST = 9001;
    static constexpr uint32_t CMD_PROTECT_SAVED_LAST = 9098;
    // Jobs.
    static constexpr int JOB_PREVIEW = 0;
    static constexpr int JOB_ANALYSE = 100;
    // The handle's side; the dialog keeps this far from the main window's sides (half of it at the top and bottom).
    static constexpr int HANDLE_SIDE = 24;
    static constexpr int WINDOW_MARGIN = 50;

    CContentResizeDlg();
    ~CContentResizeDlg() override;

    // The base, the window-filling size, the presets, the menu, the handle picture, the layer; then the analysis
    // starts. False when the base fails, there is no layer, or the menu or "corner.png" cannot be had.
    bool OnInitDialog() override;
    // The controls, the progress bar and the view area follow the dialog's size.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override { MoveSprite(wxRect(x, y, w, h)); }
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Waits for the worker; the target at the source size closes as Cancel; otherwise the previewed result becomes
    // the layer and the step is recorded.
    void OnOK() override;
    // A preview of the target from the cached maps.
    void OnPreview() override;
    // The analysis's end enables the buttons (the first one previews the source size); a preview's end shows it.
    void OnStepEnd(int nStep, int nOk) override;

    // The presets of the file that suit the canvas: width >= height on a wide canvas, height >= width on a high one,
    // all on a square one (never one with a side of 0 or below).
    void PreparePreset();
    // Aborts what runs and analyses the layer with the present protection.
    void Analyse();
    // The protection menu beside button 1066; "nomasktoselect" without a selection and saved masks.
    void OnAreaSelect();
    // The ratio menu beside button 1052.
    void OnPresetRatio();
    // The protection changed: the ratio button shows "dlgCustom" and the layer is analysed again.
    void OnMaskChange();
    // The handle moves to the largest top-left-anchored area of the chosen ratio inside the picture; then a preview.
    void OnRatioChange();
    // The target from the handle (the source size before the first picture); then a preview.
    void OnSizeChange();

    // State, for tests.
    wxPoint GetHandle() const { return wxPoint(m_nRX, m_nRY); }
    const wxRect& GetPictureOrigin() const { return m_rectPicOrg; }
    const wxRect& GetViewArea() const { return m_rcView; }
    const CContentAwareScale::_PARAM_& GetParam() const { return m_param; }
    const std::vector<LOCK_RATIO>& GetListedPresets() const { return m_rgPresets; }
    const CHalvicImage16& GetResult() const { return m_imgResult; }
    const CChannel8* GetProtection() const { return m_pProtect; }
    int GetSavedMask() const { return m_nSavedMask; }
    bool IsAnalysing() const { return m_bAnalysing; }
    bool IsDragging() const { return m_bDragging; }
    CSMenu& GetMenu() { return m_Menu; }
    const CContentAwareScale& GetCarver() const { return m_carver; }
    const wxSize& GetTarget() const { return m_sizeTarget; }

private:
    void EnableControl(unsigned int nID, bool bEnable);
    void ShowControl(unsigned int nID, bool bShow);
    void SetButtonText(unsigned int nID, const wchar_t* pszText);
    void PlaceControls();
    void OnMenuCommand(uint32_t nCommand);
    void OnProtectCommand(uint32_t nCommand);
    // The handle at the dialog point while dragging: along the bottom edge (narrowing) or the right edge
    // (shortening), at least one pixel inside the picture.
    void DragHandleTo(wxPoint pt);
    bool IsOnHandle(wxPoint pt) const;
    // The first picture fixes m_rectPicOrg (the view area less 10 pixels, letterboxed to the source) and puts the
    // handle at its bottom-right corner; every picture is then drawn at the same scale and scaled for drawing here.
    void UpdatePicture();
    // The previewed result becomes the layer (and, on the base layer, the canvas); false when it cannot.
    bool ApplyResult();
    void DrawResult();

    CStructFile<LOCK_RATIO> m_File;
    std::vector<LOCK_RATIO> m_rgPresets;
    CSMenu m_Menu;
    const CChannel8* m_pProtect = nullptr;
    CChannel8 m_chMask;
    int m_nSavedMask = -1;
    wxSize m_sizeRatio;
    CHalvicImage16 m_imgResult;
    CHalvicImage8 m_imgShown;    // the result scaled into the picture rectangle, sRGB
    CHalvicImage16* m_pSrcImage = nullptr;
    CContentAwareScale m_carver;
    CContentAwareScale::_PARAM_ m_param;
    bool m_bAnalysing = false;
    bool m_bAnalysed = false;    // an analysis has ended: previews follow the handle
    bool m_bResultValid = false; // the result image holds a finished preview of m_sizeTarget
    wxSize m_sizeTarget;         // from the handle; the source size until the handle moves
    wxRect m_rcView;
    wxRect m_rcPicture;
    wxRect m_rectPicOrg;
    bool m_bDragging = false;
    int m_nRX = -1;
    int m_nRY = -1;
    int m_nHover = 0;
    CHalvicImage8 m_imgCorner;
};
