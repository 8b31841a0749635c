// The generated-background dialog.
#include "Src/Dialogs/Extraction/GraphicBackDlg.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"
#include "Src/Algorithm/Adjust/BackgroundComposite.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/ProfileKeys.h"

namespace
{
constexpr int PANEL_Z_ORDER = 2;
constexpr uint8_t TYPE_ITEM_KIND = 2;
constexpr int TYPE_ITEM_SIDE = 50;
constexpr int PERCENT = 100;
// Half the marker's side, truncated: marker rectangles start this far left of and above their
// point, both when drawn and when hit-tested.
constexpr int POINT_HALF = CGraphicBackDlg::POINT_SIZE / 2;
// A point colour whose grey level is at most this gets a white frame, else a black one.
constexpr int FRAME_GREY_LIMIT = 128;
// The preview's frame: a line 25.5 pixels wide (in tenths), solid, opaque.
constexpr int FRAME_WIDTH_TENTHS = 255;
constexpr int LINE_WIDTH_TENTHS = 10;
constexpr int SOLID = 0;
constexpr int OPAQUE = 255;
const CPixel8 BLACK(0, 0, 0, 255);
const CPixel8 WHITE(255, 255, 255, 255);
const CPixel8 PAD_FRAME(230, 230, 230, 255);
const CPixel8 OFFSET_MARK(200, 200, 200, 255);
constexpr int OFFSET_MARK_SIZE = 3;

const CPixel16 WHITE16(65535, 65535, 65535, 65535);
const CPixel16 BLACK16(0, 0, 0, 65535);

// Used for the markers only; the gradient's rows are converted directly in DrawGradient.
CPixel8 ToSRGB8(CPixel16 px)
{
    CPixel8 out;
    CColorSpace::PixelToSRGB8(&px, &out, 1);
    return out;
}

// rc clipped to the picture.
wxRect Clipped(const CHalvicImage8* p, const wxRect& rc)
{
    // Rectangles that do not overlap give an empty one, so the loops of the callers do nothing.
    return rc.Intersect(wxRect(0, 0, int(p->m_nWidth), int(p->m_nHeight)));
}

// A rectangle at x -3 with width 10 fills columns 0 to 6 of a wide enough picture; the part
// outside is dropped, not moved in.
void FillClipped(CHalvicImage8* p, const wxRect& rc, CPixel8 px)
{
    const wxRect r = Clipped(p, rc);
    for (int y = r.y; y < r.y + r.height; y++)
        std::fill_n(p->GetBuffer(r.x, y), r.width, px);
}

// A frame one pixel wide along the edges of rc, corners included.
void OutlineClipped(CHalvicImage8* p, const wxRect& rc, CPixel8 px)
{
    // Each edge is clipped by itself, so a frame reaching past the picture loses the edges outside
    // instead of gaining a line along the border.
    FillClipped(p, wxRect(rc.x, rc.y, rc.width, 1), px);
    FillClipped(p, wxRect(rc.x, rc.y + rc.height - 1, rc.width, 1), px);
    FillClipped(p, wxRect(rc.x, rc.y, 1, rc.height), px);
    FillClipped(p, wxRect(rc.x + rc.width - 1, rc.y, 1, rc.height), px);
}

} // namespace

CGraphicBackDlg::CGraphicBackDlg()
{
    DefaultPoints(m_rgCtrlPoint);
}

CGraphicBackDlg::~CGraphicBackDlg() = default;

// ==================================================================== drawing

void CGraphicBackDlg::DefaultPoints(_CTPT_* rgPoints)
{
    // Type t owns entries 2t and 2t + 1, so the rows must stay in the order of the type numbers.
    // Positions are percentages of the gradient's area, and rgPoints must have room for 2 * TYPES
    // entries.
    const _CTPT_ defaults[2 * TYPES] = {
        {{50, 50}, WHITE16}, {{50, 50}, CPixel16(0, 0, 0, 0)}, // solid: the second point is not used
        {{50, 0}, WHITE16},  {{50, 100}, BLACK16},             // linear
        {{50, 50}, WHITE16}, {{100, 100}, BLACK16},            // radial
        {{50, 50}, WHITE16}, {{50, 100}, BLACK16},             // mirrored
    };
    std::copy(std::begin(defaults), std::end(defaults), rgPoints);
}

// A 400 x 200 canvas in a 100 x 100 rectangle leaves 50 spare rows, giving a 100 x 50 rectangle
// moved down by 25. A canvas or rectangle without size gives rc back unchanged.
wxRect CGraphicBackDlg::FitCanvas(const wxRect& rc, int Wc, int Hc)
{
    wxRect r = rc;
    if (Wc <= 0 || Hc <= 0 || rc.width <= 0 || rc.height <= 0)
        return r;
    const int64_t W = rc.width, H = rc.height;
    if (int64_t(Hc) * W < int64_t(Wc) * H)
    {
        const int d = rc.height - int(W * Hc / Wc);
        // The whole of d comes off the height while only its truncated half moves the top. With d
        // = 25 there are 12 rows above and 13 below.
        r.y += d / 2;
        r.height -= d;
    }
    else
    {
        const int d = rc.width - int(H * Wc / Hc);
        r.x += d / 2;
        r.width -= d;
    }
    return r;
}

// In a rectangle at x 10 with width 200, 50 percent gives 110. 100 percent gives 210, one pixel
// past the last column, so code that draws there has to clip.
wxPoint CGraphicBackDlg::MapPoint(const wxRect& rc, wxPoint ptPercent)
{
    return wxPoint(rc.x + ptPercent.x * rc.width / PERCENT, rc.y + ptPercent.y * rc.height / PERCENT);
}

// The dialog's own gradient and the worker's job both take their parameters from here, so both
// paint from the same values.
CGraphicMaker::_PARAM_ CGraphicBackDlg::MakeRecord(int nType, const _CTPT_& first, const _CTPT_& second)
{
    CGraphicMaker::_PARAM_ param;
    param.m_nType = nType;
    param.m_ptStart = {first.pt.x, first.pt.y};
    param.m_ptEnd = {second.pt.x, second.pt.y};
    param.m_pxStart = first.px;
    param.m_pxEnd = second.px;
    return param;
}

void CGraphicBackDlg::DrawGradient(CHalvicImage8* pCanvas, const wxRect& rc, int nType, const _CTPT_& first,
                                   const _CTPT_& second)
{
    if (!pCanvas || !pCanvas->m_pBits || rc.width <= 0 || rc.height <= 0)
        return;
    // The graphic maker's own kernel paints the area at its size, in 16 bits from the canvas's pixels, so the preview
    // is the result as it is shown: the same colours, the same alpha kept or replaced.
    CHalvicImage16 area;
    // The area has the full size of rc even if part of it lies off the canvas, because the points
    // are percentages of the whole. Only the visible part is copied in and out.
    if (!area.Create(uint32_t(rc.width), uint32_t(rc.height)))
        return;
    const wxRect r = Clipped(pCanvas, rc);
    for (int y = r.y; y < r.y + r.height; y++)
        CColorSpace::PixelFromSRGB8(area.GetBuffer(r.x - rc.x, y - rc.y), pCanvas->GetBuffer(r.x, y), r.width);
    // A failed paint returns before anything is written back, leaving the canvas as it was.
    if (!CGraphicMaker::Paint(MakeRecord(nType, first, second), area))
        return;
    for (int y = r.y; y < r.y + r.height; y++)
        CColorSpace::PixelToSRGB8(area.GetBuffer(r.x - rc.x, y - rc.y), pCanvas->GetBuffer(r.x, y), r.width);
}

wxRect CGraphicBackDlg::DrawCtrlPoint(CHalvicImage8* pCanvas, wxPoint pt, CPixel16 px)
{
    // The rectangle is worked out first and returned even when there is no canvas to draw on.
    const wxRect rc(pt.x - POINT_HALF, pt.y - POINT_HALF, POINT_SIZE, POINT_SIZE);
    if (!pCanvas || !pCanvas->m_pBits)
        return rc;
    CPixel8 colour = ToSRGB8(px);
    // The marker is drawn opaque, so a point whose colour is transparent can still be seen and
    // grabbed.
    colour.a = OPAQUE;
    FillClipped(pCanvas, rc, colour);
    // Pure red gives 3 * 255 / 10 = 76 and gets a white frame; pure green gives 6 * 255 / 10 = 153
    // and gets a black one.
    const int nGrey = (3 * colour.r + 6 * colour.g + colour.b) / 10;
    OutlineClipped(pCanvas, rc, nGrey <= FRAME_GREY_LIMIT ? WHITE : BLACK);
    return rc;
}

wxRect CGraphicBackDlg::ControlRect(unsigned int nID) const
{
    // The live control's rectangle comes before the layout's entry. An id found in neither gives
    // an empty rectangle, which callers detect by its width.
    if (const CDialogControl* pCtrl = GetDlgItem(nID))
        return pCtrl->m_rectInParent;
    const _CTRL_INFO_* pInfo = GetCtrlInfo(nID);
    return pInfo ? pInfo->rect : wxRect();
}

// Derives the framed area, both hit rectangles and the shadow pad from the controls, the type and
// the points. It has to run again after the type or a point changes, or clicks would be tested
// against the former places.
void CGraphicBackDlg::UpdateGeometry()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const wxRect rcArea = ControlRect(IDC_GRADIENT);
    if (rcArea.width > 0)
    {
        // The preview takes the document's canvas proportions, or those of the input image when no
        // document was set.
        const int Wc = m_pDoc ? m_pDoc->m_sizeCavas.width : int(m_imgInput.m_nWidth);
        const int Hc = m_pDoc ? m_pDoc->m_sizeCavas.height : int(m_imgInput.m_nHeight);
        wxRect rcInner = rcArea;
        const wxRect r = FitCanvas(rcInner.Deflate(GRADIENT_INSET), Wc, Hc);
        m_rcFramed = r;
        m_rcGradient = r;
        // One pixel comes off each side, so a framed area of 200 x 100 holds a gradient of 198 x
        // 98. Points are mapped to and from this inner rectangle.
        m_rcGradient.Deflate(1);
        const wxPoint p0 = MapPoint(m_rcGradient, m_rgCtrlPoint[2 * m_nType].pt);
        const wxPoint p1 = MapPoint(m_rcGradient, m_rgCtrlPoint[2 * m_nType + 1].pt);
        m_rgrcPoint[0] = wxRect(p0.x - POINT_HALF, p0.y - POINT_HALF, POINT_SIZE, POINT_SIZE);
        // The solid type has one point only. The empty rectangle keeps HitPoint from finding the
        // second, which is not drawn either.
        m_rgrcPoint[1] = m_nType == GRAPHIC_SOLID ? wxRect()
                                                  : wxRect(p1.x - POINT_HALF, p1.y - POINT_HALF, POINT_SIZE, POINT_SIZE);
    }
    const wxRect rcPad = ControlRect(IDC_SHADOW_PAD);
    if (rcPad.width > 0)
    {
        const wxPoint c = PadCentre(rcPad);
        // The side is odd, which leaves PAD_HALF pixels on both sides of the centre pixel.
        m_rcShadowPad = wxRect(c.x - PAD_HALF, c.y - PAD_HALF, 2 * PAD_HALF + 1, 2 * PAD_HALF + 1);
    }
}

// Drawing the offset mark and reading a click both measure from this pixel, so the mark appears
// where the user clicked.
wxPoint CGraphicBackDlg::PadCentre(const wxRect& rcPad)
{
    return wxPoint(rcPad.x + rcPad.width / 2, rcPad.y + rcPad.height / 2);
}

void CGraphicBackDlg::DrawGraphicPreview()
{
    if (m_rcGradient.width <= 0 || m_rcGradient.height <= 0)
        return;
    // DrawGradient starts from the canvas's pixels, so the black fill gives a partly transparent
    // gradient the same ground at each redraw, not the picture drawn before.
    FillClipped(&m_bmpCavas, m_rcFramed, BLACK);
    CImagePen().RectangleFrame(&m_bmpCavas, m_rcFramed, BLACK, FRAME_WIDTH_TENTHS, SOLID, OPAQUE);
    const _CTPT_& first = m_rgCtrlPoint[2 * m_nType];
    const _CTPT_& second = m_rgCtrlPoint[2 * m_nType + 1];
    DrawGradient(&m_bmpCavas, m_rcGradient, m_nType, first, second);
    const wxPoint p0 = MapPoint(m_rcGradient, first.pt), p1 = MapPoint(m_rcGradient, second.pt);
    if (m_nType != GRAPHIC_SOLID)
    {
        // The line first, so both points stay whole on top of it.
        CImagePen pen;
        pen.MoveTo(p0);
        pen.LineTo(&m_bmpCavas, p1, BLACK, LINE_WIDTH_TENTHS, SOLID, OPAQUE);
        DrawCtrlPoint(&m_bmpCavas, p1, second.px);
    }
    // The first point is drawn last and lies on top where the two overlap. HitPoint tests it first
    // for the same result.
    DrawCtrlPoint(&m_bmpCavas, p0, first.px);
}

void CGraphicBackDlg::DrawShadowPosition()
{
    const wxRect rcPad = ControlRect(IDC_SHADOW_PAD);
    assert(rcPad.width > 0 && "GetDlgItem(1251)");
    if (rcPad.width <= 0)
        return;
    // Filling the whole pad also removes the mark of the former offset.
    FillClipped(&m_bmpCavas, rcPad, BLACK);
    OutlineClipped(&m_bmpCavas, m_rcShadowPad, PAD_FRAME);
    const wxPoint c = PadCentre(rcPad);
    // Starting one pixel left of and above the offset puts the middle of the 3 x 3 mark on it:
    // offset (4, -2) gives a corner at (3, -3) from the centre.
    OutlineClipped(&m_bmpCavas,
                   wxRect(c.x + m_ptShadowOffset.x - 1, c.y + m_ptShadowOffset.y - 1, OFFSET_MARK_SIZE,
                          OFFSET_MARK_SIZE),
                   OFFSET_MARK);
}

bool CGraphicBackDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base draws, so the choice below rests on the flag's state at entry.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CFilterDialog::RenderBaseLayer(now);
    if (!bRedraw || !m_bmpCavas.m_pBits)
        return bDrawn;
    // The points, their colours and the rectangles are changed under this lock by the input
    // handlers, so one drawing sees one consistent set.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    DrawGraphicPreview();
    DrawShadowPosition();
    UpdateRectangle(wxRect(), true);
    return true;
}

// ==================================================================== state

int CGraphicBackDlg::HitPoint(wxPoint pt)
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Returns 0 or 1, the offset within the current type's pair, or -1 when neither marker is hit.
    for (int i = 0; i < 2; i++)
        if (m_rgrcPoint[i].width > 0 && m_rgrcPoint[i].Contains(pt))
            return i;
    return -1;
}

void CGraphicBackDlg::SetType(int t)
{
    // A number outside the types is ignored, since it would index past the table of points.
    if (t < 0 || t >= TYPES)
        return;
    m_nType = t;
    // Leaves exactly one tile checked. The points are not reset: each type has its own pair and
    // gets it back when chosen again.
    for (int i = 0; i < TYPES; i++)
        m_StylePanel.CheckItem(uint32_t(i), i == t);
    UpdateGeometry();
    SetRedrawFlag();
    Preview();
}

// ==================================================================== opening

COVDoc* CGraphicBackDlg::GetDocument()
{
    // The caller gives the document with SetDoc before the dialog opens.
    return m_pDoc ? m_pDoc : CFilterDialog::GetDocument();
}

bool CGraphicBackDlg::OnInitDialog()
{
    if (!CFilterDialog::OnInitDialog())
        return false;
    // Icons of an earlier opening are released first, so the list is filled from empty.
    m_StyleIcons.Free();
    if (!m_StyleIcons.Create(g_App.m_BasicRes.GetSkinPath(L"graphstyle.png").c_str(), STYLE_CELL) ||
        m_StyleIcons.Size() < TYPES)
        return false;
    m_nType = g_Data.GetProfileInt(Profile::MaskGraphicBackType);
    // A damaged setting opens the solid type.
    if (m_nType < 0 || m_nType >= TYPES)
        m_nType = GRAPHIC_SOLID;
    const _CTRL_INFO_* pPlace = GetCtrlInfo(IDC_TYPE_PLACE);
    if (!pPlace || !m_StylePanel.Create(this, nullptr, IDC_TYPE_PANEL, pPlace->rect, PANEL_Z_ORDER))
        return false;
    // The tile's id is the type's number, which ProcessMessage hands to SetType as it is. Tiles
    // stand side by side: type 3 starts at x 150.
    for (int i = 0; i < TYPES; i++)
        if (!m_StylePanel.AddItem(uint32_t(i), wxRect(TYPE_ITEM_SIDE * i, 0, TYPE_ITEM_SIDE, TYPE_ITEM_SIDE),
                                  TYPE_ITEM_KIND, nullptr, nullptr, m_StyleIcons[unsigned(i)]))
            return false;
    m_StylePanel.SetBackground(false);
    AppendChild(&m_StylePanel);

    // The sliders get their ranges here, before UpdateData passes the values through the pairs
    // registered below.
    if (auto* pSoft = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_SHADOW_SOFT)))
        pSoft->SetRange(0, SOFT_MAX, m_nShadowSoft, 1, L"");
    if (auto* pOpacity = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_SHADOW_OPACITY)))
        pOpacity->SetRange(0, OPACITY_MAX, m_nShadowOpacity, 1, L"");
    AddUpdateDataPair(IDC_SHADOW_SOFT, &m_nShadowSoft, DATA_TYPE_INT, 0, 0);
    AddUpdateDataPair(IDC_SHADOW_OPACITY, &m_nShadowOpacity, DATA_TYPE_INT, 0, 0);
    // The constructor set these as well; doing it here makes a dialog that is opened again start
    // from the defaults, not from points dragged before.
    DefaultPoints(m_rgCtrlPoint);
    for (int i = 0; i < TYPES; i++)
        m_StylePanel.CheckItem(uint32_t(i), i == m_nType);
    UpdateData(false);
    // HitPoint and the drawing need the rectangles, which depend on the type just read and the
    // points just reset.
    UpdateGeometry();
    Preview();
    return true;
}

// ==================================================================== preview steps

void CGraphicBackDlg::OnPreview()
{
    assert(m_pLayer && "m_pLayer");
    if (!m_pLayer)
        return;
    m_GraphicParam = MakeRecord(m_nType, m_rgCtrlPoint[2 * m_nType], m_rgCtrlPoint[2 * m_nType + 1]);
    // First step of a chain: this job fills m_BmpGraphic, its end starts the shadow in
    // StartShadow, and the shadow's end runs ComposeOutput. Each step relies on the images left by
    // the one before.
    StartJob({m_GraphicMaker, m_GraphicParam}, &m_imgInput, &m_BmpGraphic, STEP_GRAPHIC);
}

// Centres the object on the graphic: 300 x 201 on 800 x 600 gives (250, 199). For an object larger
// than the graphic the difference is negative and the shift rounds down, so -3 gives -2 where a
// division would give -1.
wxPoint CGraphicBackDlg::ObjectPlace() const
{
    const int W = int(m_BmpGraphic.m_nWidth), H = int(m_BmpGraphic.m_nHeight);
    const int w = m_pLayer ? int(m_pLayer->m_nWidth) : 0, h = m_pLayer ? int(m_pLayer->m_nHeight) : 0;
    return wxPoint((W - w) >> 1, (H - h) >> 1);
}

void CGraphicBackDlg::StartShadow()
{
    if (!m_pLayer)
        return;
    const wxPoint pt0 = ObjectPlace();
    m_ShadowParam = CSimpleShadowMaker::_PARAM_();
    m_ShadowParam.nSoftness = m_nShadowSoft;
    m_ShadowParam.nOpacity = m_nShadowOpacity;
    m_ShadowParam.ptOffset = CPointI(m_ptShadowOffset.x, m_ptShadowOffset.y);
    // The shadow maker gets the graphic's size and the object's place on it, so it works in the
    // same coordinates as the composition.
    m_ShadowParam.nWidth = int32_t(m_BmpGraphic.m_nWidth);
    m_ShadowParam.nHeight = int32_t(m_BmpGraphic.m_nHeight);
    m_ShadowParam.ptPosition = CPointI(pt0.x, pt0.y);
    // No offset and no softness: the shadow would hide under the object, whatever its opacity.
    if (m_ptShadowOffset != wxPoint(0, 0) || m_nShadowSoft != 0)
    {
        StartJob({m_ShadowMaker, m_ShadowParam}, m_pLayer, &m_BmpShadow, STEP_SHADOW);
        return;
    }
    // ComposeOutput takes existing pixels as the sign that there is a shadow, so one left from
    // former settings must go. No job runs on this path, hence the direct call.
    m_BmpShadow.Free();
    ComposeOutput();
}

void CGraphicBackDlg::ComposeOutput()
{
    if (!m_pOutput || !m_pLayer || !m_BmpGraphic.m_pBits)
        return;
    const wxPoint pt0 = ObjectPlace();
    const bool bShadow = m_BmpShadow.m_pBits != nullptr;
    // m_ptResult is used as the top-left corner of m_BmpShadow in the graphic's coordinates, the
    // same ones ObjectPlace gives for the object. The union below depends on that.
    const CPointI ptShadow = m_ShadowMaker.m_ptResult;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // These rectangles are kept for ReplaceDocument, which builds the layer from them. Without
        // a shadow the union is the object alone.
        m_rcObject = m_rcUnion = wxRect(pt0.x, pt0.y, int(m_pLayer->m_nWidth), int(m_pLayer->m_nHeight));
        m_rcShadow = wxRect();
        if (bShadow)
        {
            m_rcShadow = wxRect(ptShadow.x, ptShadow.y, int(m_BmpShadow.m_nWidth), int(m_BmpShadow.m_nHeight));
            m_rcUnion = m_rcObject;
            // An object at (100, 100) of 50 x 50 and a shadow at (110, 110) of 60 x 60 give a
            // union at (100, 100) of 70 x 70.
            m_rcUnion.Union(m_rcShadow);
        }
    }
    {
        // The view's lock guards the output image, which the view shows. It is taken after the
        // sprite's lock has been released, so the two are not nested here.
        std::lock_guard<std::recursive_mutex> view(GetAfterView().m_csLock);
        // The object and the shadow go onto a copy. m_BmpGraphic must stay without them, because
        // ReplaceDocument makes it a layer of its own.
        if (m_pOutput->DuplicateFrom(&m_BmpGraphic))
            BackgroundComposite::ComposePreview(m_pOutput, bShadow ? &m_BmpShadow : nullptr, ptShadow, m_pLayer,
                                                CPointI(pt0.x, pt0.y));
        GetAfterView().SetRedrawFlag();
    }
    if (m_pDoc)
        m_pDoc->SetContentChangedFlag();
}

void CGraphicBackDlg::OnStepEnd(int nStep, int nOk)
{
    // A step aborted for a restart leaves the rest to the restart.
    if (nOk && !IsRePreviewPending())
    {
        if (nStep == STEP_GRAPHIC)
            StartShadow();
        else if (nStep == STEP_SHADOW)
            ComposeOutput();
    }
    // The base is told of the end in each case, also after a failed or aborted step, and only
    // after the next step has been started or the output composed.
    CFilterDialog::OnStepEnd(nStep, nOk);
}

// ==================================================================== OK

bool CGraphicBackDlg::ReplaceDocument()
{
    if (!m_pDoc || !m_pLayer || !m_BmpGraphic.m_pBits)
        return false;
    COVDoc& doc = m_docFormer;
    // The new content is built here in full before the edited document is touched, so a failure up
    // to the exchange leaves that document as it was. Freeing first removes what an earlier failed
    // attempt left.
    doc.Free();
    if (doc.AddImageLayer(&m_BmpGraphic, Str("NewGraphicLayer"), -1) != 1)
        return false;
    // pszName may point into this layer's name, so the shared pointer has to stay alive until
    // AddImageLayer has used it.
    const std::shared_ptr<COVLayer> pCurrent = m_pDoc->GetCurLayer();
    const wchar_t* pszName = pCurrent && pCurrent->m_szName[0] ? pCurrent->m_szName : Str("matLayer");
    // The object alone, or the object over its shadow as one layer.
    CHalvicImage16 objectWithShadow;
    // pTop only points to an image. The composed one is declared outside the block below so that
    // it still exists when the layer is added.
    const CHalvicImage16* pTop = m_pLayer;
    if (m_BmpShadow.m_pBits)
    {
        const CRectI rcUnion(m_rcUnion.x, m_rcUnion.y, m_rcUnion.width, m_rcUnion.height);
        if (!BackgroundComposite::ComposeObjectOverShadow(&objectWithShadow, rcUnion, &m_BmpShadow,
                                                          CPointI(m_rcShadow.x, m_rcShadow.y), m_pLayer,
                                                          CPointI(m_rcObject.x, m_rcObject.y)))
            return false;
        pTop = &objectWithShadow;
    }
    if (doc.AddImageLayer(pTop, pszName, -1) != 2)
        return false;
    // Where the preview showed it, not centred: a shadow reaching past one side would shift a centred layer.
    doc.GetLayer(1)->m_ptOffset = CPointI(m_rcUnion.x, m_rcUnion.y);
    // The new content goes in by exchange, which cannot fail half-way; the former content stays in m_docFormer
    // until the dialog is gone, since the result view still shows the former layer's image.
    std::lock_guard<std::recursive_mutex> lock(m_pDoc->m_csLock);
    m_pDoc->m_rgpLayers.swap(doc.m_rgpLayers);
    m_pDoc->m_rgpMasks.swap(doc.m_rgpMasks);
    SwapPlanes(m_pDoc->m_chSelection, doc.m_chSelection);
    // The canvas size has to move with the layers: the offset set above is measured on the new
    // canvas.
    std::swap(m_pDoc->m_sizeCavas, doc.m_sizeCavas);
    std::swap(m_pDoc->m_nCurLayer, doc.m_nCurLayer);
    m_pDoc->SetContentChangedFlag();
    return true;
}

void CGraphicBackDlg::OnOK()
{
    // The result the user saw: the running preview ends first; a refused value keeps the dialog as it is.
    SettlePreview();
    // A dialog that already has an end code is not ended a second time.
    if (GetEndCode() != 0 || !UpdateData(true))
        return;
    if (!ReplaceDocument())
    {
        // The failed build has changed nothing in the document, so the dialog stays open and the
        // user can try again or cancel.
        ShowDialogMessage(Str("unexpect"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
        return;
    }
    CFilterDialog::OnOK();
}

// ==================================================================== input

void CGraphicBackDlg::DragTo(wxPoint pt)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // Without a size the divisions below would divide by zero.
        if (m_nDragPoint < 0 || m_rcGradient.width <= 0 || m_rcGradient.height <= 0)
            return;
        _CTPT_& point = m_rgCtrlPoint[2 * m_nType + m_nDragPoint];
        // Reverse of MapPoint: with the gradient at x 20 and 200 wide, a mouse at x 70 gives 25
        // percent. One at x 300 would give 140 and is held at 100, so a point cannot leave the
        // area.
        point.pt.x = std::clamp((pt.x - m_rcGradient.x) * PERCENT / m_rcGradient.width, 0, PERCENT);
        point.pt.y = std::clamp((pt.y - m_rcGradient.y) * PERCENT / m_rcGradient.height, 0, PERCENT);
    }
    UpdateGeometry();
    // While the mouse moves, only the dialog's own gradient is redrawn. The worker's preview waits
    // for EndDrag, so a drag does not restart it at each move.
    SetRedrawFlag();
}

void CGraphicBackDlg::EndDrag()
{
    if (m_nDragPoint < 0)
        return;
    // Cleared before the capture is released: if the release leads to OnLossMouseCapture, the
    // EndDrag called from there finds no drag and returns.
    m_nDragPoint = -1;
    if (CRenderCore* pWnd = GetTopWnd())
        pWnd->ReleaseMouseCaptureSprite(this);
    Preview();
}

void CGraphicBackDlg::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    // During a drag the base does not see the moves.
    if (m_nDragPoint >= 0)
    {
        DragTo(pt);
        return;
    }
    CFilterDialog::OnMouseMove(pt, evt);
}

void CGraphicBackDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nDragPoint < 0)
    {
        const int i = HitPoint(pt);
        if (i >= 0)
        {
            m_nDragPoint = i;
            // With the capture the drag goes on when the mouse leaves the dialog; DragTo then
            // clamps the position.
            if (CRenderCore* pWnd = GetTopWnd())
                pWnd->SetMouseCaptureSprite(this);
            return;
        }
    }
    if (m_rcShadowPad.Contains(pt))
    {
        // With the centre at (60, 60), a click at (72, 55) sets the offset (12, -5). The test
        // against m_rcShadowPad limits both parts to -PAD_HALF up to PAD_HALF.
        m_ptShadowOffset = pt - PadCentre(ControlRect(IDC_SHADOW_PAD));
        Preview();
        SetRedrawFlag();
        return;
    }
    CFilterDialog::OnLButtonDown(pt, evt);
}

void CGraphicBackDlg::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nDragPoint >= 0)
    {
        EndDrag();
        return;
    }
    CFilterDialog::OnLButtonUp(pt, evt);
}

void CGraphicBackDlg::OnLossMouseCapture()
{
    // Losing the capture ends the drag just as releasing the button does. Otherwise later moves
    // would go on dragging the point with no button pressed.
    EndDrag();
    CFilterDialog::OnLossMouseCapture();
}

void CGraphicBackDlg::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    const int i = HitPoint(pt);
    if (i < 0)
    {
        CFilterDialog::OnLButtonDbClk(pt, evt);
        return;
    }
    _CTPT_& point = m_rgCtrlPoint[2 * m_nType + i];
    // The picker runs before the lock is taken, so drawing is not held up while the user chooses.
    const CPixel16 px = HalvicPickAColor(point.px);
    // Alpha 0 is the picker's answer to Cancel: the colour stays as it was.
    if (px.a != 0)
    {
        // DrawGraphicPreview reads the colour under the same lock.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        point.px = px;
    }
    SetRedrawFlag();
    Preview();
}

bool CGraphicBackDlg::OnSetCursor(wxPoint pt)
{
    CRenderCore* pWnd = GetTopWnd();
    // The drag is tested first, so its cursor stays even when the mouse runs ahead of the marker
    // or leaves the area.
    if (m_nDragPoint >= 0)
        ToolSetCursor(pWnd, TOOL_CURSOR_PAN);
    else if (HitPoint(pt) >= 0)
        ToolSetCursor(pWnd, TOOL_CURSOR_HAND);
    else if (m_rcShadowPad.Contains(pt))
        ToolSetCursor(pWnd, TOOL_CURSOR_CROSS);
    else
        return CFilterDialog::OnSetCursor(pt);
    return true;
}

bool CGraphicBackDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Both messages are passed on to the base as well. A press counts as a type only when it comes
    // from the style panel.
    if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED)
        Preview();
    else if (pMes && pMes->nMessage == MSG_PANEL_PRESSED && pMes->pFrom == &m_StylePanel)
        SetType(static_cast<int>(pMes->wParam));
    return CFilterDialog::ProcessMessage(pMes);
}

void CGraphicBackDlg::Free(bool bAll)
{
    if (m_nDragPoint >= 0 && GetTopWnd())
    {
        // The drag is dropped without EndDrag, which would start a new preview while the dialog is
        // being taken down.
        m_nDragPoint = -1;
        GetTopWnd()->ReleaseMouseCaptureSprite(this);
    }
    CFilterDialog::Free(bAll);
}
