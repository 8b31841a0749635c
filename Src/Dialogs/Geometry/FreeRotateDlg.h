// CFreeRotateDlg: straightens a one-layer document by a free angle (CRotate), laid out by "IDD_DLG_FREE_ROTATE"; its
// subclass CBarrelDistortDlg (BarrelDistortDlg.h) corrects barrel or pincushion distortion the same way. The dialog
// fills the main window less a margin: the layer with the effect applied is shown in the preview area above one
// slider (1058), with two dashed guide lines the user drags to judge straight edges (they change nothing). Every
// slider change previews on the worker (job 1) from the layer into the dialog's own result image, uncropped; OK runs
// once more (job 100) with the crop switch (1059), then makes the result the layer and the canvas (every pixel
// opaque), drops the selection and the saved masks, and records a replayable step. A slider at 0 closes as Cancel.
// A failed final run shows "algorithmerror", applies and records nothing and leaves only Cancel. The layer is not
// touched before the final run has ended, so Cancel at any time leaves the document as it was.
// Threads: handlers run on the main thread; RenderBaseLayer on the render thread under the sprite lock, which also
// guards the shown picture and the guide positions the main thread changes.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Algorithm/Geometry/Rotate.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class CSliderSprite;

class CFreeRotateDlg : public CAlgorithmDialog
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_FREE_ROTATE";
    static constexpr unsigned int IDC_SLIDER = 1058;
    static constexpr unsigned int IDC_CROP = 1059;
    static constexpr unsigned int IDC_RULE = 1057;
    // Previews and the final run.
    static constexpr int JOB_PREVIEW = 1;
    static constexpr int JOB_FINAL = 100;
    // The dialog keeps this far from the main window's sides (half of it at the top and bottom).
    static constexpr int WINDOW_MARGIN = 50;
    // The rotation slider: tenths of a degree.
    static constexpr int ANGLE_MIN = -1800;
    static constexpr int ANGLE_MAX = 1800;
    static constexpr int ANGLE_DIVISOR = 10;
    // A guide is grabbed within this many pixels.
    static constexpr int GUIDE_REACH = 5;
    // Drag and hover modes.
    static constexpr int GUIDE_NONE = 0;
    static constexpr int GUIDE_VERTICAL = 1;
    static constexpr int GUIDE_HORIZONTAL = 2;
    static constexpr uint16_t STEP_ROTATE = 8;

    CFreeRotateDlg();
    ~CFreeRotateDlg() override;

    // The base, the window-filling size, the result image as a copy of the layer, the slider-end icons, the slider
    // and the crop check box; false when any of them cannot be had.
    bool OnInitDialog() override;
    // The controls, the preview area, the guides and the shown picture follow the dialog's size.
    void MoveSprite(const wxRect& rect) override;
    void MoveSprite(int x, int y, int w, int h) override { MoveSprite(wxRect(x, y, w, h)); }
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Slider at 0: Cancel. Otherwise a running preview is cut short and the final run starts, OK disabled.
    void OnOK() override;
    // A preview of the slider's value, uncropped.
    void OnPreview() override;
    // A preview's end shows its result; the final run's end applies it and closes.
    void OnStepEnd(int nStep, int nOk) override;

    // State, for tests.
    const wxRect& GetPreviewArea() const { return m_rcPreview; }
    const wxRect& GetPictureRect() const { return m_rcPicture; }
    int GetGuideX() const { return m_nGuideX; }
    int GetGuideY() const { return m_nGuideY; }
    int GetDragMode() const { return m_nDrag; }
    int GetHoverMode() const { return m_nHover; }
    const CHalvicImage16& GetResult() const { return m_imgResult; }
    const CHalvicImage8& GetShownPicture() const { return m_imgShown; }
    CSliderSprite* GetSlider() const { return m_angle; }

protected:
    // What a subclass changes: its algorithm with its record filled for the slider's value and the crop switch,
    // and the history step it records.
    virtual CAlgorithmJob MakeJob(bool bCrop);
    virtual bool RecordStep();
    // The slider's range and the first of the two slider-end icons.
    virtual void SetSliderRange();
    virtual int FirstIcon() const { return 0; }
    // The slider's value as shown (degrees, or the barrel's steps).
    double SliderValue() const;
    // Starts the algorithm from the layer into the result image.
    bool StartRun(int nJob, bool bCrop);

    CHalvicImage16* m_pSource = nullptr; // the current layer's image
    uint32_t m_uCrop = 1;

private:
    // The picture rectangle for the result's size in the preview area, and the shown picture scaled to it.
    void UpdatePicture();
    // The final run's result becomes the layer and the canvas; false (nothing changed) when it cannot be copied.
    bool ApplyResult();
    void DrawResult();
    void DrawGuides();
    // The guide within reach of pt, GUIDE_NONE for none (the horizontal one wins).
    int GuideAt(wxPoint pt) const;
    void PlaceControls();

    CRotate m_Rotate;
    CRotate::_PARAM_ m_RotateParam;
    CSliderSprite* m_angle = nullptr;
    CHalvicImage16 m_imgResult;
    CHalvicImage8 m_imgShown;  // the result scaled into the picture rectangle, sRGB
    CHalvicImageList m_icons;
    wxRect m_rcPreview;
    wxRect m_rcPicture;
    int m_nGuideX = 0;
    int m_nGuideY = 0;
    int m_nDrag = GUIDE_NONE;
    int m_nHover = GUIDE_NONE;
    bool m_bFinalRun = false; // the final run was started: previews' ends no longer count
};
