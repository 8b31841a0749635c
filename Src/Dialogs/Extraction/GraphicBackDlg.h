// CGraphicBackDlg: puts an extracted object on a background the system draws (a solid colour, or a linear, radial or
// mirrored linear gradient between two colours) with an optional soft drop shadow, from the layout "IDD_DLG_GRAPHBK"
// (placeholder 1249 of the four type buttons, 1250 the gradient preview with its two draggable control points,
// 1251 the shadow pad, sliders 1093 shadow softness and 1062 shadow opacity, OK and Cancel). A filter dialog on the
// editor document: while it is open the current layer shows background, shadow and object composed (step 1 draws
// the background, step 2 the shadow, both on the worker; the composition is BackgroundComposite::ComposePreview), and
// Cancel restores that layer. OK replaces the document by two layers: the background, and above it the object with
// its shadow placed where the preview showed it. A colour picker that is cancelled keeps the point's colour.
// Usage: construct, set m_pLayer, SetDoc(document), Create("IDD_DLG_GRAPHBK", empty rect), DoModal. Main thread;
// the preview pictures are drawn on the render thread under the sprite's lock, which the main thread takes when it
// writes the output layer or moves a point.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Adjust/GraphicMaker.h"
#include "Src/Algorithm/Filters/Effects/SimpleShadowMaker.h"
#include "Src/Dialogs/Framework/FilterDialog.h"

class CGraphicBackDlg : public CFilterDialog
{
public:
    static constexpr unsigned int IDC_TYPE_PLACE = 1249;
    static constexpr unsigned int IDC_GRADIENT = 1250;
    static constexpr unsigned int IDC_SHADOW_PAD = 1251;
    static constexpr unsigned int IDC_SHADOW_SOFT = 1093;
    static constexpr unsigned int IDC_SHADOW_OPACITY = 1062;
    static constexpr unsigned int IDC_TYPE_PANEL = 1001;
    // The worker's steps: the background, then the shadow.
    static constexpr int STEP_GRAPHIC = 1;
    static constexpr int STEP_SHADOW = 2;
    static constexpr int TYPES = 4;
    // Cells of "graphstyle.png".
    static constexpr int STYLE_CELL = 40;
    // The gradient preview lies this far inside control 1250; a control point is a square of POINT_SIZE pixels.
    static constexpr int GRADIENT_INSET = 20;
    static constexpr int POINT_SIZE = 11;
    // Half the side of the shadow pad square.
    static constexpr int PAD_HALF = 33;
    // Slider ranges.
    static constexpr int SOFT_MAX = 100;
    static constexpr int OPACITY_MAX = 100;

    // One control point: its place in percent of the drawing area (0..100) and its colour.
    struct _CTPT_
    {
        wxPoint pt;
        CPixel16 px;
    };

    CGraphicBackDlg();
    ~CGraphicBackDlg() override;

    // ---------------------------------------------------------------- drawing, also for tests
    // Where a Wc x Hc canvas is shown in rc keeping its aspect (the spare room d split as d / 2 and d - d / 2).
    static wxRect FitCanvas(const wxRect& rc, int Wc, int Hc);
    // A point in percent mapped into rc.
    static wxPoint MapPoint(const wxRect& rc, wxPoint ptPercent);
    // The graphic maker's record of type nType between the two points.
    static CGraphicMaker::_PARAM_ MakeRecord(int nType, const _CTPT_& first, const _CTPT_& second);
    // Paints type nType between the two points into rc of pCanvas with the graphic maker's kernel at rc's size:
    // type 0 the first colour; gradients set blue, green and red only, by t (0 at the first point, 1 at the second);
    // coincident points fill the first colour.
    static void DrawGradient(CHalvicImage8* pCanvas, const wxRect& rc, int nType, const _CTPT_& first,
                             const _CTPT_& second);
    // An 11 x 11 square of the point's colour centred at pt, framed white when its grey level is at most 128, else
    // black; its hit rectangle.
    static wxRect DrawCtrlPoint(CHalvicImage8* pCanvas, wxPoint pt, CPixel16 px);
    // The default points of every type.
    static void DefaultPoints(_CTPT_* rgPoints);

    // ---------------------------------------------------------------- state
    // Makes t the type: its panel item checked, the others not, a redraw and a preview.
    void SetType(int t);
    int GetType() const { return m_nType; }
    const _CTPT_& GetPoint(int nType, int i) const { return m_rgCtrlPoint[2 * nType + i]; }
    wxPoint GetShadowOffset() const { return m_ptShadowOffset; }
    const wxRect& GetShadowPad() const { return m_rcShadowPad; }
    const wxRect& GetGradientRect() const { return m_rcGradient; }
    const wxRect& GetPointRect(int i) const { return m_rgrcPoint[i]; }
    int GetDragPoint() const { return m_nDragPoint; }
    const CHalvicImage16& GetGraphic() const { return m_BmpGraphic; }
    const CHalvicImage16& GetShadow() const { return m_BmpShadow; }
    const wxRect& GetUnionRect() const { return m_rcUnion; }
    const wxRect& GetObjectRect() const { return m_rcObject; }
    const wxRect& GetShadowRect() const { return m_rcShadow; }
    CPanelSprite& GetStylePanel() { return m_StylePanel; }
    // The control point of the current type whose hit rectangle holds pt, or -1.
    int HitPoint(wxPoint pt);

    // The document becomes the two layers; false (the document unchanged, or, when only the final copy failed, as
    // far as it came) on any failure. Virtual for tests that make it fail.
    virtual bool ReplaceDocument();

    // ---------------------------------------------------------------- the dialog
    // The document given with SetDoc, else the editor's.
    COVDoc* GetDocument() override;
    bool OnInitDialog() override;
    void OnPreview() override;
    void OnStepEnd(int nStep, int nOk) override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    void OnLossMouseCapture() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Replaces the document; "unexpect" and the dialog stays open on a failure.
    void OnOK() override;
    void Free(bool bAll) override;

    CHalvicImage16* m_pLayer = nullptr; // the object with its alpha, not owned

private:
    // The centre of the shadow pad's control.
    static wxPoint PadCentre(const wxRect& rcPad);
    // Where the object's top-left lies on the background: centred, (W - w) >> 1 and (H - h) >> 1.
    wxPoint ObjectPlace() const;
    // The preview's rectangles (the framed area, the drawing area, the points' hit rectangles, the pad) from the
    // layout, the canvas and the points.
    void UpdateGeometry();
    // Step ends: the shadow started (or skipped), and the composition into the output.
    void StartShadow();
    void ComposeOutput();
    // The rectangle of a layout control as the dialog shows it; empty when missing.
    wxRect ControlRect(unsigned int nID) const;
    void DrawGraphicPreview();
    void DrawShadowPosition();
    // Moves the dragged point to the mouse.
    void DragTo(wxPoint pt);
    void EndDrag();

    _CTPT_ m_rgCtrlPoint[2 * TYPES];
    CGraphicMaker m_GraphicMaker;
    CGraphicMaker::_PARAM_ m_GraphicParam;
    int32_t m_nShadowSoft = 0;
    int32_t m_nShadowOpacity = 50;
    wxPoint m_ptShadowOffset{0, 0};
    wxRect m_rcShadowPad;
    CSimpleShadowMaker m_ShadowMaker;
    CSimpleShadowMaker::_PARAM_ m_ShadowParam;
    CHalvicImage16 m_BmpShadow;
    wxRect m_rcUnion, m_rcObject, m_rcShadow;
    CHalvicImage16 m_BmpGraphic;
    CHalvicImageList m_StyleIcons;
    CPanelSprite m_StylePanel;
    int m_nDragPoint = -1;
    wxRect m_rgrcPoint[2];
    wxRect m_rcGradient;
    wxRect m_rcFramed; // the drawing area with its one-pixel border
    int m_nType = 0;
    COVDoc m_docFormer; // after OK: the document's former content
};
