// CChangeBaseDlg: makes a photo from a file the document's new base layer, from the layout "IDD_DLG_CHANGEBASE"
// (placeholder 1215 of the preview, button 1253 that chooses another photo, button 1256 in combo mode that shows the
// canvas mode and opens its menu, OK and Cancel). The file chooser opens at once; the photo is read through the
// document reader, so a damaged or over-limit file is refused and the previous photo kept. On OK the photo, prepared
// for the canvas mode (unchanged, or cubic-resized to cover the canvas on the algorithm worker, its progress drawn
// along the preview's bottom), becomes the base layer: the canvas takes its size and the other layers keep their
// place relative to the canvas centre. DoModal gives ID_OK when the base layer was replaced, ID_CANCEL after Cancel
// or a failed change (the document then unchanged), 0 when no photo was chosen. The dialog records no undo step.
// Usage: construct, SetDoc(document), Create("IDD_DLG_CHANGEBASE", empty rect), DoModal. Main thread; the resize
// runs on the worker; the preview is drawn on the render thread under the sprite's lock, which also guards the two
// photo images.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Menu/Menu.h"
#include "Src/Algorithm/Resize/ImageSize.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"

class COVDoc;
class CSButton;

class CChangeBaseDlg : public CAlgorithmDialog
{
public:
    static constexpr unsigned int IDC_PREVIEW = 1215;
    static constexpr unsigned int IDC_BROWSE = 1253;
    static constexpr unsigned int IDC_CANVAS = 1256;
    static constexpr unsigned int IDC_CANVAS_MENU = 100;
    // Canvas modes, and the menu commands that choose them (mode + 1).
    static constexpr int CANVAS_SMART = 0;    // the photo as it is when it covers the canvas, else scaled to cover
    static constexpr int CANVAS_ORIGINAL = 1; // the photo scaled to cover the canvas
    static constexpr int CANVAS_NEW = 2;      // the photo as it is: the canvas takes its size
    static constexpr int CANVAS_MODES = 3;
    // The worker's step: the cover resize.
    static constexpr int STEP_PREPARE = 1;
    // The progress bar's height along the bottom of the preview area.
    static constexpr int PROGRESS_HEIGHT = 6;

    CChangeBaseDlg();
    ~CChangeBaseDlg() override;

    // The smallest size of a w x h photo's aspect that covers a W x H canvas: one side equal to the canvas's, the
    // other at least as large (integer arithmetic). Sides must be at least 1.
    static wxSize CoverSize(int w, int h, int W, int H);
    // Where a w x h photo is shown in rc keeping its aspect: the rectangle shrunk by half the spare room on the two
    // sides that have it (the halves truncated).
    static wxRect FitPreview(const wxRect& rc, int w, int h);

    // The document whose base layer changes (not owned); the dialog's document.
    void SetDoc(COVDoc* pDoc) { m_pGivenDoc = pDoc; }
    // Whether the canvas mode needs the photo resized, and to which size (rCover); false without a photo or document.
    bool NeedsResize(wxSize& rCover) const;
    // Starts preparing the photo for the canvas mode: a copy made here, or the cubic cover resize started on the
    // worker; either ends in OnPrepared. False when neither could start. Virtual for tests that make it fail.
    virtual bool StartPrepare();
    // The prepared photo becomes the base layer (bPrepared) and the dialog ends with OK, or it ends as cancelled.
    void OnPrepared(bool bPrepared);
    // The prepared image becomes the document's base layer; false leaves the document unchanged.
    virtual bool ChangeBaseLayer(const CHalvicImage16* pImage);

    // Shows the file chooser; a chosen file that loads replaces the photo and its preview, anything else keeps them.
    void OnBrowsePhoto();
    // Opens the menu of canvas modes at the top-right corner of button 1256.
    void OnChangeCanvas();
    // The label of button 1256 from the canvas mode.
    void UpdateCanvasType();

    COVDoc* GetDocument() override { return m_pGivenDoc; }
    bool OnInitDialog() override;
    void OnBtnClicked(unsigned int nID) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Prepares the photo (StartPrepare); the prepared photo then becomes the base layer: ID_OK on success, ID_CANCEL
    // (without a message) on a failure. Nothing while the resize runs.
    void OnOK() override;
    // The resize's end: OnPrepared.
    void OnStepEnd(int nStep, int nOk) override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;

    const CHalvicImage16& GetPhoto() const { return m_BmpBack; }
    const CHalvicImage8& GetPreviewSource() const { return m_BmpPreview; }
    const CHalvicImage16& GetPrepared() const { return m_imgPrepared; }
    int GetCanvasType() const { return m_nCanvasType; }
    CSMenu& GetCanvasMenu() { return m_CanvasMenu; }
    // Where the last preview was drawn, dialog coordinates (empty before the first).
    wxRect GetPreviewRect() const { return m_rcPreview; }

private:
    void DrawPreview();

    CHalvicImage16 m_BmpBack;    // the chosen photo at full size
    CHalvicImage8 m_BmpPreview;  // the photo in 8-bit sRGB, the preview's source
    CHalvicImage16 m_imgPrepared; // the photo prepared for the canvas mode, written by the resize job
    CImageSize m_Resize;
    CImageSize::_PARAM_ m_ResizeParam;
    COVDoc* m_pGivenDoc = nullptr;
    CSButton* m_pBtnCanvas = nullptr;
    CSMenu m_CanvasMenu;
    int m_nCanvasType = CANVAS_SMART;
    wxRect m_rcPreview;
};
