// The free rotate dialog: its window-filling layout, the preview and the shown picture, the two guides, and the final
// run that replaces the layer. The barrel dialog shares all of it (BarrelDistortDlg.cpp).
#include "Src/Dialogs/Geometry/FreeRotateDlg.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

namespace
{
// The slider-end icons: 24-pixel cells, drawn 30 pixels left of the slider and 6 right of it, 2 above its top.
constexpr int ICON_CELL = 24;
constexpr int ICON_LEFT_GAP = 30;
constexpr int ICON_RIGHT_GAP = 6;
constexpr int ICON_RAISE = 2;
// The controls' places, from the dialog's width w, height h and g = 2 w / 3.
constexpr int SLIDER_FROM_BOTTOM = 70;
constexpr int SLIDER_SHORTER = 250;
constexpr int SLIDER_HEIGHT = 20;
constexpr int CROP_WIDTH = 200;
constexpr int CROP_HEIGHT = 25;
constexpr int RULE_FROM_BOTTOM = 40;
constexpr int RULE_HEIGHT = 2;
constexpr int BUTTON_FROM_BOTTOM = 30;
constexpr int BUTTON_WIDTH = 100;
constexpr int BUTTON_HEIGHT = 25;
constexpr int BUTTON_GAP = 10;
constexpr int SIDE_MARGIN = 10;
// The preview area: (10, 40, w - 20, h - 120); the picture keeps 10 pixels inside it.
constexpr int PREVIEW_TOP = 40;
constexpr int PREVIEW_LESS_HEIGHT = 120;
constexpr int PICTURE_INSET = 10;
// The progress bar: the slider's rectangle, 40 shorter, 16 lower in height, 25 further down.
constexpr int PROGRESS_SHORTER = 40;
constexpr int PROGRESS_THINNER = 16;
constexpr int PROGRESS_DROP = 25;
// The picture is scaled with 2 x 2 samples a pixel.
constexpr int SHOWN_SAMPLES = 2;
constexpr int SRGB = 1;
// The guides: light grey dashes of one pixel, with the shared handle picture (10 x 10) on their middle.
const CPixel8 GUIDE_COLOR(230, 230, 230, 255);
constexpr int GUIDE_WIDTH = 10; // tenths of a pixel
constexpr int DASHED = 1;
constexpr int OPAQUE = 255;
constexpr int HANDLE_ICON = 12;
constexpr int HANDLE_HALF = 5;
// Degrees to radians with the constant the stored steps were always made with, so a replayed step matches.
constexpr double PI_OF_STEPS = 3.1415926;
} // namespace

CFreeRotateDlg::CFreeRotateDlg()
{
    m_bRecordHistory = true;
    m_bFadeOut = false;
}

CFreeRotateDlg::~CFreeRotateDlg()
{
    // The worker must be done with the images and the record before they go.
    IAlgorithmWorker* pWorker = GetWorker();
    // Two signs count as still in use: a job this dialog is waiting for, or a worker whose
    // callback target is this dialog. Either one is enough to stop the job before the members are
    // destroyed.
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

// ==================================================================== opening and layout

bool CFreeRotateDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    m_angle = dynamic_cast<CSliderSprite*>(GetDlgItem(IDC_SLIDER));
    if (!m_pDoc || !m_angle)
        return false;
    m_pSource = m_pDoc->GetCurImage();
    // The result starts as a copy of the layer, so UpdatePicture has something to scale and show
    // before any preview has ended. Runs write into this copy and leave the layer alone.
    if (!m_pSource || !m_pSource->m_pBits || !m_imgResult.DuplicateFrom(m_pSource))
        return false;
    m_icons.Free();
    // RenderBaseLayer draws cells FirstIcon() and FirstIcon() + 1, so the sheet must hold at least
    // FirstIcon() + 2 cells. With FirstIcon() at 0 that means two.
    if (!m_icons.Create(g_App.m_BasicRes.GetSkinPath(L"rotateandbarrel.png").c_str(), ICON_CELL) ||
        m_icons.Size() < FirstIcon() + 2)
        return false;
    MovMax(WINDOW_MARGIN);
    SetSliderRange();
    AddUpdateDataPair(IDC_CROP, &m_uCrop, DATA_TYPE_UINT, 0, 0);
    UpdateData(false);
    return true;
}

void CFreeRotateDlg::SetSliderRange()
{
    // The range is in tenths of a degree and the divisor turns it into degrees: -1800 to 1800 is
    // -180.0 to 180.0, and a position of 155 stands for 15.5.
    m_angle->SetRange(ANGLE_MIN, ANGLE_MAX, 0, ANGLE_DIVISOR, L"");
}

void CFreeRotateDlg::MoveSprite(const wxRect& rect)
{
    CAlgorithmDialog::MoveSprite(rect);
    PlaceControls();
    {
        // The render thread reads the preview area and the guides under this lock, so they change
        // together. Layout is done first, and UpdatePicture follows last because it fits the
        // picture into the new area.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rcPreview = wxRect(SIDE_MARGIN, PREVIEW_TOP, rect.width - 2 * SIDE_MARGIN, rect.height - PREVIEW_LESS_HEIGHT);
        const int cx = m_rcPreview.x + m_rcPreview.width / 2, cy = m_rcPreview.y + m_rcPreview.height / 2;
        // Puts each guide a third of the way from the area's centre towards its left or top edge,
        // which drops any earlier drag. A 1000 x 800 dialog has the area (10, 40, 980, 680) with
        // its centre at (500, 380), so the guides go to x = 1010 / 3 = 336 and y = 800 / 3 = 266.
        m_nGuideX = (2 * cx + m_rcPreview.x) / 3;
        m_nGuideY = (2 * cy + m_rcPreview.y) / 3;
    }
    UpdatePicture();
}

void CFreeRotateDlg::PlaceControls()
{
    // For a 1000 x 800 dialog g is 666: the slider becomes (167, 730, 416, 20), the crop box
    // starts at x = 633, and OK and Cancel start at 390 and 500.
    const int w = m_rectInParent.width, h = m_rectInParent.height, g = 2 * w / 3;
    auto place = [this](unsigned int nID, wxRect rc) {
        // A control the layout does not have is skipped, so a subclass can use a layout without
        // one of them.
        if (CDialogControl* pCtrl = GetDlgItem(nID))
            pCtrl->MoveSprite(rc);
    };
    const wxRect rcSlider((w - g) / 2, h - SLIDER_FROM_BOTTOM, g - SLIDER_SHORTER, SLIDER_HEIGHT);
    place(IDC_SLIDER, rcSlider);
    place(IDC_CROP, wxRect(w - (w - g) / 2 - CROP_WIDTH, h - SLIDER_FROM_BOTTOM, CROP_WIDTH, CROP_HEIGHT));
    place(IDC_RULE, wxRect(SIDE_MARGIN, h - RULE_FROM_BOTTOM, w - 2 * SIDE_MARGIN, RULE_HEIGHT));
    const int nButtons = (w - 2 * BUTTON_WIDTH - 2 * BUTTON_GAP) / 2;
    place(ID_OK, wxRect(nButtons, h - BUTTON_FROM_BOTTOM, BUTTON_WIDTH, BUTTON_HEIGHT));
    place(ID_CANCEL, wxRect(nButtons + BUTTON_WIDTH + BUTTON_GAP, h - BUTTON_FROM_BOTTOM, BUTTON_WIDTH,
                            BUTTON_HEIGHT));
    // Derived from the slider's rectangle so it follows every resize: a slider at (167, 730, 416,
    // 20) gives a bar at (167, 755, 376, 4).
    m_rectProgress = wxRect(rcSlider.x, rcSlider.y + PROGRESS_DROP, rcSlider.width - PROGRESS_SHORTER,
                            rcSlider.height - PROGRESS_THINNER);
}

void CFreeRotateDlg::UpdatePicture()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    wxRect rcInner = m_rcPreview;
    rcInner.Deflate(PICTURE_INSET);
    const int W = static_cast<int>(m_imgResult.m_nWidth), H = static_cast<int>(m_imgResult.m_nHeight);
    // With no result pixels or no room inside the inset there is nothing to scale, and the
    // divisions by W and H below would fail. The empty rectangle also makes DrawGuides draw
    // nothing.
    if (W < 1 || H < 1 || rcInner.width < 1 || rcInner.height < 1)
    {
        m_rcPicture = wxRect();
        m_imgShown.Free();
        return;
    }
    // The picture keeps the result's proportions inside the inset area (its sides are the area the picture may use).
    const int A = rcInner.width, B = rcInner.height;
    wxRect rc = rcInner;
    // Compares H / W with B / A by cross-multiplying in 64 bits, which avoids rounding and
    // overflow. A 4000 x 2000 result in a 960 x 660 area gives 1920000 < 2640000, so the width is
    // the limit: the height needed is 480, nLess is 90, and the picture is 960 x 480.
    if (static_cast<int64_t>(H) * A < static_cast<int64_t>(W) * B)
    {
        const int nLess = static_cast<int>((B - static_cast<int64_t>(A) * H / W) / 2);
        rc.y += nLess;
        rc.height -= 2 * nLess;
    }
    else
    {
        // The height is the limit here, and the spare width is split evenly between both sides. A
        // 2000 x 4000 result in 960 x 660 needs a width of 330, so nLess is 315.
        const int nLess = static_cast<int>((A - static_cast<int64_t>(B) * W / H) / 2);
        rc.x += nLess;
        rc.width -= 2 * nLess;
    }
    m_rcPicture = rc;
    // The picture may have shrunk or moved, so the guides are pulled back onto it. Neither side of
    // rc can be negative here, which std::clamp needs for its bounds to be in order.
    m_nGuideX = std::clamp(m_nGuideX, rc.x, rc.x + rc.width);
    m_nGuideY = std::clamp(m_nGuideY, rc.y, rc.y + rc.height);
    // A very long, thin result can round down to a side of 0 and cannot be scaled. The shown
    // picture is freed then, as it is when scaling fails, so DrawResult never draws an image of an
    // outdated size.
    if (rc.width < 1 || rc.height < 1 ||
        !FastSubSampleResize16(&m_imgResult, &m_imgShown, rc.width, rc.height, SHOWN_SAMPLES, CRectI(), SRGB))
        m_imgShown.Free();
    SetRedrawFlag();
}

// ==================================================================== drawing

bool CFreeRotateDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base call, so the choice to draw does not depend on what the base does with
    // the flag. Without a redraw the canvas keeps what was drawn earlier.
    const bool bRedraw = m_bRedraw;
    const bool bResult = CAlgorithmDialog::RenderBaseLayer(now);
    if (!bResult || !bRedraw || !m_bmpCavas.m_pBits)
        return bResult;
    const wxRect rcCanvas(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));
    const wxRect rcFill = m_rcPreview.Intersect(rcCanvas);
    for (int y = rcFill.y; y < rcFill.y + rcFill.height; y++)
        std::fill_n(m_bmpCavas.GetBuffer(rcFill.x, y), rcFill.width, CPixel8(0, 0, 0, 255));
    if (m_angle)
    {
        const wxRect rcSlider = m_angle->m_rectInParent;
        // The icons are placed from the slider's current rectangle, so they follow it. With the
        // slider at (167, 730, 416, 20) they start at x = 137 and x = 589, both at y = 728.
        if (const CHalvicImage8* pIcon = m_icons.At(FirstIcon()))
            CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, rcSlider.x - ICON_LEFT_GAP, rcSlider.y - ICON_RAISE,
                                            true, wxRect(), 256);
        if (const CHalvicImage8* pIcon = m_icons.At(FirstIcon() + 1))
            CBasicImageResource::BlendImage(&m_bmpCavas, pIcon, rcSlider.x + rcSlider.width + ICON_RIGHT_GAP,
                                            rcSlider.y - ICON_RAISE, true, wxRect(), 256);
    }
    // The order matters: the picture covers the black fill, and the guides must come last to stay
    // visible on top of the picture.
    DrawResult();
    DrawGuides();
    return bResult;
}

void CFreeRotateDlg::DrawResult()
{
    if (!m_imgShown.m_pBits)
        return;
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgShown, m_rcPicture.x, m_rcPicture.y, true, wxRect(), 256);
}

void CFreeRotateDlg::DrawGuides()
{
    if (m_rcPicture.IsEmpty())
        return;
    const wxRect& rc = m_rcPicture;
    const CHalvicImage8* pHandle = g_App.m_BasicRes.m_listIcons.At(HANDLE_ICON);
    CImagePen pen;
    pen.MoveTo(wxPoint(m_nGuideX, rc.y));
    pen.LineTo(&m_bmpCavas, wxPoint(m_nGuideX, rc.y + rc.height), GUIDE_COLOR, GUIDE_WIDTH, DASHED, OPAQUE);
    pen.MoveTo(wxPoint(rc.x, m_nGuideY));
    pen.LineTo(&m_bmpCavas, wxPoint(rc.x + rc.width, m_nGuideY), GUIDE_COLOR, GUIDE_WIDTH, DASHED, OPAQUE);
    if (pHandle)
    {
        // The handle of the vertical guide sits at half the picture's height and that of the
        // horizontal one at half its width. Subtracting half the icon's size centres it on the
        // line.
        CBasicImageResource::BlendImage(&m_bmpCavas, pHandle, m_nGuideX - HANDLE_HALF,
                                        rc.y + rc.height / 2 - HANDLE_HALF, true, wxRect(), 256);
        CBasicImageResource::BlendImage(&m_bmpCavas, pHandle, rc.x + rc.width / 2 - HANDLE_HALF,
                                        m_nGuideY - HANDLE_HALF, true, wxRect(), 256);
    }
}

// ==================================================================== guides

int CFreeRotateDlg::GuideAt(wxPoint pt) const
{
    // The comparison is strict, so a guide at y = 266 is caught from 262 to 270. The horizontal
    // guide is tested first, which settles the case near the crossing where both are in reach.
    if (std::abs(pt.y - m_nGuideY) < GUIDE_REACH)
        return GUIDE_HORIZONTAL;
    if (std::abs(pt.x - m_nGuideX) < GUIDE_REACH)
        return GUIDE_VERTICAL;
    return GUIDE_NONE;
}

void CFreeRotateDlg::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nDrag == GUIDE_NONE && m_rcPicture.Contains(pt))
    {
        m_nDrag = GuideAt(pt);
        if (m_nDrag != GUIDE_NONE)
        {
            // The capture keeps moves and the button's release coming here when the pointer leaves
            // the picture. The base does not see a press that grabbed a guide.
            SetMouseCapture();
            return;
        }
    }
    CAlgorithmDialog::OnLButtonDown(pt, evt);
}

void CFreeRotateDlg::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nDrag != GUIDE_NONE)
    {
        // DrawGuides reads the positions on the render thread. Clamping is needed because the
        // captured pointer can be outside the picture.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        const wxRect& rc = m_rcPicture;
        if (m_nDrag == GUIDE_VERTICAL)
            m_nGuideX = std::clamp(pt.x, rc.x, rc.x + rc.width);
        else
            m_nGuideY = std::clamp(pt.y, rc.y, rc.y + rc.height);
        SetRedrawFlag();
        return;
    }
    if (m_rcPicture.Contains(pt))
    {
        // Kept for OnSetCursor alone; nothing drawn depends on it, so no redraw is asked for.
        m_nHover = GuideAt(pt);
        return;
    }
    m_nHover = GUIDE_NONE;
    CAlgorithmDialog::OnMouseMove(pt, evt);
}

void CFreeRotateDlg::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_nDrag != GUIDE_NONE)
    {
        m_nDrag = GUIDE_NONE;
        ReleaseMouseCapture();
        return;
    }
    CAlgorithmDialog::OnLButtonUp(pt, evt);
}

void CFreeRotateDlg::OnLossMouseCapture()
{
    // Capture can also end without a button release. The drag must end with it, or later moves
    // would go on pulling the guide with no button held.
    m_nDrag = GUIDE_NONE;
    CAlgorithmDialog::OnLossMouseCapture();
}

bool CFreeRotateDlg::OnSetCursor(wxPoint pt)
{
    // A drag keeps its own cursor even when the pointer has left the picture or passes over the
    // other guide.
    const int nMode = m_nDrag != GUIDE_NONE ? m_nDrag : m_nHover;
    if (!m_rcPicture.Contains(pt) && m_nDrag == GUIDE_NONE)
        return CAlgorithmDialog::OnSetCursor(pt);
    if (m_pTopWnd)
        m_pTopWnd->SetStandardCursor(nMode == GUIDE_VERTICAL     ? wxCURSOR_SIZEWE
                                     : nMode == GUIDE_HORIZONTAL ? wxCURSOR_SIZENS
                                                                 : wxCURSOR_ARROW);
    return true;
}

// ==================================================================== runs

bool CFreeRotateDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // Once the final run has started, a slider change must not start another preview: it would
    // write into the same result image and refill the record that RecordStep stores.
    if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED && !m_bFinalRun)
        Preview();
    return CAlgorithmDialog::ProcessMessage(pMes);
}

double CFreeRotateDlg::SliderValue() const
{
    return m_angle ? m_angle->GetValue() : 0.0;
}

CAlgorithmJob CFreeRotateDlg::MakeJob(bool bCrop)
{
    // The record is refilled for every run, so after the final run it holds the angle that was
    // applied. A slider at 15.5 gives 15.5 * 3.1415926 / 180, about 0.2705.
    m_RotateParam.m_dAngle = SliderValue() * PI_OF_STEPS / 180;
    m_RotateParam.m_bCrop = bCrop ? 1 : 0;
    return CAlgorithmJob(m_Rotate, m_RotateParam);
}

bool CFreeRotateDlg::RecordStep()
{
    return BackupStep(HIS_TYPE_LAYER, -1, Str("hisRotate"), true, STEP_ROTATE, &m_RotateParam,
                      sizeof(m_RotateParam));
}

bool CFreeRotateDlg::StartRun(int nJob, bool bCrop)
{
    return StartJob(MakeJob(bCrop), m_pSource, &m_imgResult, nJob);
}

void CFreeRotateDlg::OnPreview()
{
    // Brings the crop switch into m_uCrop, although the preview itself runs uncropped.
    UpdateData(true);
    if (!StartRun(JOB_PREVIEW, false))
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

void CFreeRotateDlg::OnOK()
{
    if (m_bFinalRun)
        return;
    UpdateData(true);
    if (CDialogControl* pOK = GetDlgItem(ID_OK))
        pOK->Enable(false);
    // The final run redoes the preview with the crop switch: a preview still running is of no use any more.
    m_bRePreview = false;
    StopJob();
    // Nothing was applied, so closing as Cancel avoids recording a step that changes nothing.
    if (SliderValue() == 0)
    {
        CAlgorithmDialog::OnCancel();
        return;
    }
    // Set before the run starts, so that a late preview end is ignored in OnStepEnd. It is never
    // cleared: after a failure OK stays disabled and OnOK returns at once.
    m_bFinalRun = true;
    if (!StartRun(JOB_FINAL, m_uCrop != 0))
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
}

void CFreeRotateDlg::OnStepEnd(int nStep, int nOk)
{
    if (nStep != JOB_FINAL)
    {
        // A preview that ended after OK was pressed belongs to no picture any more.
        if (m_bFinalRun)
            return;
        // A failed preview leaves the last good picture on show.
        if (nOk)
            UpdatePicture();
        CAlgorithmDialog::OnStepEnd(nStep, nOk);
        return;
    }
    if (!nOk)
    {
        // Nothing was applied; only Cancel is left.
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    if (!ApplyResult())
    {
        ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        return;
    }
    // Recorded after the result has been applied, so a failed apply leaves no step in the history.
    RecordStep();
    CAlgorithmDialog::OnOK();
}

bool CFreeRotateDlg::ApplyResult()
{
    COVLayer* pLayer = m_pDoc ? m_pDoc->GetCurLayer().get() : nullptr;
    // The current layer must still be the one whose image the dialog opened on; otherwise the
    // result belongs to another picture and nothing is changed.
    if (!pLayer || &pLayer->m_Bmp != m_pSource)
        return false;
    // The result is not needed afterwards, so it is swapped in rather than copied.
    std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
    {
        // The document's lock is taken before the layer's. Code that needs both should keep this
        // order to avoid a deadlock.
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        // After the swap m_imgResult holds the old layer pixels and m_pSource points at the new
        // ones, so no further run or preview may follow.
        SwapPlanes(pLayer->m_Bmp, m_imgResult);
        CHalvicImage16& img = pLayer->m_Bmp;
        // Sets full 16-bit alpha whatever the algorithm left there, so the layer has no
        // transparent areas.
        for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
            img.m_pBits[i].a = 65535;
        pLayer->m_ptOffset = CPointI(0, 0);
    }
    // With the offset at 0 and the canvas at the layer's new size, the layer covers the canvas
    // exactly. The selection and masks were made for the old picture, so they are dropped.
    m_pDoc->m_sizeCavas = CSizeI(static_cast<int>(pLayer->m_Bmp.m_nWidth), static_cast<int>(pLayer->m_Bmp.m_nHeight));
    m_pDoc->m_chSelection.Free();
    m_pDoc->m_rgpMasks.clear();
    m_pDoc->SetContentChangedFlag();
    return true;
}
