// CChangeBaseDlg: makes a photo from a file the document's new base layer, from the layout "IDD_DLG_CHANGEBASE"
// (placeholder 1215 of the preview, button 1253 that chooses another photo, button 1256 in combo mode that shows the
// canvas mode and opens its menu, OK and Cancel). The file chooser opens at once; the photo is read through the
// document reader, so a damaged or over-limit file is refused and the previous photo kept. On OK the photo, prepared
// for the canvas mode (unchanged, or cubic-resized to cover the canvas), becomes the base layer: the canvas takes its
// size and the other layers keep their place relative to the canvas centre. DoModal gives ID_OK when the base layer
// was replaced, ID_CANCEL after Cancel or a failed change (the document then unchanged), 0 when no photo was chosen.
// Usage: construct, set m_pDoc, Create("IDD_DLG_CHANGEBASE", empty rect), DoModal. Main thread; the preview is drawn
// on the render thread under the sprite's lock, which also guards the two photo images.
#pragma once

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Menu/Menu.h"

class COVDoc;
class CSButton;

class CChangeBaseDlg : public CDialogSprite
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

    CChangeBaseDlg();
    ~CChangeBaseDlg() override;

    // The smallest size of a w x h photo's aspect that covers a W x H canvas: one side equal to the canvas's, the
    // other at least as large (integer arithmetic). Sides must be at least 1.
    static wxSize CoverSize(int w, int h, int W, int H);
    // Where a w x h photo is shown in rc keeping its aspect: the rectangle shrunk by half the spare room on the two
    // sides that have it (the halves truncated).
    static wxRect FitPreview(const wxRect& rc, int w, int h);

    // The photo prepared for the canvas mode: a copy, or the cubic cover resize. False when the copy or the resize
    // fails (pOut then undefined) or without a photo or document.
    virtual bool PrepareBaseBmp(CHalvicImage16* pOut);
    // The prepared image becomes the document's base layer; false leaves the document unchanged.
    virtual bool ChangeBaseLayer(const CHalvicImage16* pImage);

    // Shows the file chooser; a chosen file that loads replaces the photo and its preview, anything else keeps them.
    void OnBrowsePhoto();
    // Opens the menu of canvas modes at the top-right corner of button 1256.
    void OnChangeCanvas();
    // The label of button 1256 from the canvas mode.
    void UpdateCanvasType();

    bool OnInitDialog() override;
    void OnBtnClicked(unsigned int nID) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The prepared photo becomes the base layer: ID_OK on success, ID_CANCEL (without a message) on a failure.
    void OnOK() override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;

    const CHalvicImage16& GetPhoto() const { return m_BmpBack; }
    const CHalvicImage8& GetPreviewSource() const { return m_BmpPreview; }
    int GetCanvasType() const { return m_nCanvasType; }
    CSMenu& GetCanvasMenu() { return m_CanvasMenu; }
    // Where the last preview was drawn, dialog coordinates (empty before the first).
    wxRect GetPreviewRect() const { return m_rcPreview; }

    COVDoc* m_pDoc = nullptr; // the edited document, not owned

private:
    void DrawPreview();

    CHalvicImage16 m_BmpBack;    // the chosen photo at full size
    CHalvicImage8 m_BmpPreview;  // the photo in 8-bit sRGB, the preview's source
    CSButton* m_pBtnCanvas = nullptr;
    CSMenu m_CanvasMenu;
    int m_nCanvasType = CANVAS_SMART;
    wxRect m_rcPreview;
};
