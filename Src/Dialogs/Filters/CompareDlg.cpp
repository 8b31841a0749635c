// The four-view comparison dialog: its layout over the window, the reduced working copy, the check mark, the chain
// of variant previews and the final step on the full layer.
#include "Src/Dialogs/Filters/CompareDlg.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <wx/app.h>
#include <wx/cursor.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Algorithm/Resize/ImageSize.h"

namespace
{
const char* const TITLE_KEY = "dlgVividColor";
const char* const AMOUNT_KEY = "dlgAmount";
const char* const ERROR_KEY = "algorithmerror";
const char* const VARIANT_KEYS[CCompareDlg::VARIANTS] = {"Original", "ColorContrasty", "SaturateImprove", "PaintRGB"};
const wchar_t* const CHECK_PICTURE = L"bigcheck.png";

// The dialog fills the window less this margin left and right (half of it at the top and bottom).
constexpr int WINDOW_MARGIN = 50;
// OK and Cancel: 100 x 25, 35 pixels above the bottom, either side of the centre.
constexpr int BUTTON_WIDTH = 100;
constexpr int BUTTON_HEIGHT = 25;
constexpr int BUTTON_FROM_BOTTOM = 35;
constexpr int OK_LEFT_OF_CENTRE = 110;
constexpr int CANCEL_RIGHT_OF_CENTRE = 10;
// The amount label and slider at the bottom left.
const wxRect LABEL_PLACE(30, 38, 70, 23);   // x from the left, y above the bottom
const wxRect SLIDER_PLACE(100, 35, 200, 25); // the same
// The views' area: the dialog less 10 left and right, 35 at the top and 45 at the bottom; the progress strip under it.
constexpr int AREA_SIDE = 10;
constexpr int AREA_TOP = 35;
constexpr int AREA_BOTTOM = 45;
constexpr int PROGRESS_HEIGHT = 5;
// Each view is half the area less 40 wide and less 30 high, 20 in from its quarter's left and 15 from its top.
constexpr int VIEW_WIDTH_LESS = 40;
constexpr int VIEW_HEIGHT_LESS = 30;
constexpr int VIEW_LEFT = 20;
constexpr int VIEW_TOP = 15;
// The check mark: 64 pixels, 30 in from the chosen view's left and 60 below its top (under the view's toolbar).
constexpr int CHECK_SIDE = 64;
constexpr int CHECK_LEFT = 30;
constexpr int CHECK_TOP = 60;
constexpr int CHILD_Z_ORDER = 2;
constexpr int CHECK_Z_ORDER = 4;
constexpr int LABEL_Z_ORDER = 2;

// The size of the preview copy: the long side brought down to nLong, the other side in proportion (at least 1).
wxSize ReducedSize(int nWidth, int nHeight, int nLong)
{
    if (nWidth > nHeight)
        return wxSize(nLong, std::max(1, int(int64_t(nHeight) * nLong / nWidth)));
    return wxSize(std::max(1, int(int64_t(nWidth) * nLong / nHeight)), nLong);
}

// The hand over the views; none where there is no display to make it on (the headless tests).
wxCursor HandCursor()
{
    return wxTheApp && wxTheApp->IsGUI() ? wxCursor(wxCURSOR_HAND) : wxCursor();
}
} // namespace

CCompareDlg::CCompareDlg()
{
    // The window under the dialog changes when it closes with a result: no fade of the old picture over it.
    m_bFadeOut = false;
}

CCompareDlg::~CCompareDlg()
{
    // The worker must be done with the images before they go, which is before the base's own wait would run.
    IAlgorithmWorker* pWorker = GetWorker();
    if (pWorker && (IsJobPending() || pWorker->GetCallSprite() == this))
        StopJob();
}

// ==================================================================== opening

bool CCompareDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog())
        return false;
    MovMax(WINDOW_MARGIN);
    if (!SetTitle(Str(TITLE_KEY)))
        return false;
    const wxRect rc(wxPoint(0, 0), m_rectInParent.GetSize());
    const int nCentreX = rc.width / 2;
    const int nBottom = rc.height;
    CDialogControl* pOK = GetDlgItem(ID_OK);
    CDialogControl* pCancel = GetDlgItem(ID_CANCEL);
    if (!pOK || !pCancel)
        return false;
    pOK->MoveSprite(nCentreX - OK_LEFT_OF_CENTRE, nBottom - BUTTON_FROM_BOTTOM, BUTTON_WIDTH, BUTTON_HEIGHT);
    pCancel->MoveSprite(nCentreX + CANCEL_RIGHT_OF_CENTRE, nBottom - BUTTON_FROM_BOTTOM, BUTTON_WIDTH, BUTTON_HEIGHT);

    if (!m_AmountLabel.Create(this, nullptr, ID_AMOUNT,
                              wxRect(LABEL_PLACE.x, nBottom - LABEL_PLACE.y, LABEL_PLACE.width, LABEL_PLACE.height),
                              LABEL_Z_ORDER, Str(AMOUNT_KEY), 0, 0))
        return false;
    AppendChild(&m_AmountLabel);
    if (!m_Amount.Create(this, nullptr, ID_AMOUNT,
                         wxRect(SLIDER_PLACE.x, nBottom - SLIDER_PLACE.y, SLIDER_PLACE.width, SLIDER_PLACE.height),
                         CHILD_Z_ORDER) ||
        !m_Amount.SetRange(0, AMOUNT_MAX, DEFAULT_AMOUNT, 1, nullptr))
        return false;
    AppendChild(&m_Amount);

    wxRect area(rc.x + AREA_SIDE, rc.y + AREA_TOP, rc.width - 2 * AREA_SIDE, rc.height - AREA_TOP - AREA_BOTTOM);
    m_rectProgress = wxRect(area.x, area.y + area.height, area.width, PROGRESS_HEIGHT);
    const int w = area.width / 2 - VIEW_WIDTH_LESS;
    const int h = area.height / 2 - VIEW_HEIGHT_LESS;
    const int cx = area.x + area.width / 2;
    const int cy = area.y + area.height / 2;
    const wxPoint rgCorners[VARIANTS] = {{area.x + VIEW_LEFT, area.y + VIEW_TOP},
                                         {cx + VIEW_LEFT, area.y + VIEW_TOP},
                                         {area.x + VIEW_LEFT, cy + VIEW_TOP},
                                         {cx + VIEW_LEFT, cy + VIEW_TOP}};
    for (int i = 0; i < VARIANTS; ++i)
    {
        if (!m_rgViews[i].Create(this, nullptr, ID_FIRST_VIEW + unsigned(i), wxRect(rgCorners[i], wxSize(w, h)),
                                 CHILD_Z_ORDER))
            return false;
        AppendChild(&m_rgViews[i]);
    }

    CRenderCore* pWnd = GetTopWnd();
    if (pWnd)
        pWnd->BeginWaitCursor(CRectI());
    const bool bPrepared = PrepareImage();
    if (pWnd)
        pWnd->EndWaitCursor();
    if (!bPrepared)
        return false;

    if (!m_Check.Create(this, nullptr, ID_CHECK, wxRect(0, 0, CHECK_SIDE, CHECK_SIDE), CHECK_Z_ORDER) ||
        !m_imgCheck.LoadFile(g_App.m_BasicRes.GetSkinPath(CHECK_PICTURE).c_str()))
        return false;
    m_Check.SetInterface(&m_imgCheck, nullptr);
    AppendChild(&m_Check);

    const wxCursor hand = HandCursor();
    for (CSPicView& view : m_rgViews)
    {
        view.SetClickFeedbackMode(true);
        view.SetDefaultCursor(hand);
    }
    UpdateSelect();
    Preview();
    return true;
}

bool CCompareDlg::PrepareImage()
{
    const CHalvicImage16* pLayer = LayerImage();
    if (!pLayer || !pLayer->m_pBits)
        return false;
    const int nWidth = int(pLayer->m_nWidth);
    const int nHeight = int(pLayer->m_nHeight);
    bool bReady;
    if (nWidth > PREVIEW_LONG_SIDE || nHeight > PREVIEW_LONG_SIDE)
    {
        const wxSize size = ReducedSize(nWidth, nHeight, PREVIEW_LONG_SIDE);
        CImageSize resizer;
        bReady = resizer.BicubicResize(pLayer, &m_rgImages[0], size.x, size.y, CImageSize::CUBIC_B,
                                       CImageSize::CUBIC_C);
    }
    else
    {
        bReady = m_rgImages[0].DuplicateFrom(pLayer);
    }
    for (int i = 1; i < VARIANTS && bReady; ++i)
        bReady = m_rgImages[i].DuplicateFrom(&m_rgImages[0]);
    if (!bReady)
        return false;
    for (int i = 0; i < VARIANTS; ++i)
        m_rgViews[i].SetBitmap(&m_rgImages[i], Str(VARIANT_KEYS[i]), /*bBestFit=*/true);
    return true;
}

void CCompareDlg::UpdateSelect()
{
    const wxRect& rcView = m_rgViews[m_nSelected].m_rectInParent;
    m_Check.MoveSprite(rcView.x + CHECK_LEFT, rcView.y + CHECK_TOP, CHECK_SIDE, CHECK_SIDE);
    m_Check.SetRedrawFlag();
    SetRedrawFlag();
}

void CCompareDlg::Select(int nVariant)
{
    if (nVariant < 0 || nVariant >= VARIANTS)
        return;
    m_nSelected = nVariant;
    UpdateSelect();
}

int CCompareDlg::GetAmount() const
{
    return static_cast<int>(m_Amount.GetValue());
}

CHalvicImage16* CCompareDlg::LayerImage() const
{
    return m_pDoc ? m_pDoc->GetCurImage() : nullptr;
}

// ==================================================================== messages

int CCompareDlg::ViewIndex(const CSprite* pSprite) const
{
    for (int i = 0; i < VARIANTS; ++i)
        if (pSprite == &m_rgViews[i])
            return i;
    return -1;
}

bool CCompareDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes)
    {
        // The label shares the slider's id: only the slider's own messages count.
        if (pMes->nMessage == MSG_SLIDER_CHANGED && pMes->pFrom == &m_Amount)
        {
            Preview();
        }
        else if (pMes->nMessage == CSPicView::MSG_PICVIEW_NOTIFY)
        {
            const int nView = ViewIndex(pMes->pFrom);
            if (nView >= 0 && pMes->wParam != CSPicView::PICVIEW_CHANGED)
                Select(nView);
            else if (nView >= 0)
                for (CSPicView& view : m_rgViews)
                    view.CopyStatusFromOtherView(&m_rgViews[nView]);
        }
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

// ==================================================================== the chain and the final step

void CCompareDlg::OnPreview()
{
    StartPreview(STEP_FIRST_VARIANT);
}

void CCompareDlg::StartPreview(int /*nStep*/)
{
}

void CCompareDlg::OnRealOK()
{
}

void CCompareDlg::OnStepEnd(int nStep, int nOk)
{
    if (nStep == STEP_FINAL)
    {
        m_bFinalRunning = false;
        CAlgorithmDialog::OnStepEnd(nStep, nOk);
        // A failed or unfinished result never reaches the layer: it stays as it was and the dialog stays open.
        if (nOk && ApplyResult())
        {
            OnRealOK();
            return;
        }
        if (nOk)
            ShowDialogMessage(Str(ERROR_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
        EnableFinalInput(true);
        return;
    }
    // A restart begins the chain anew from the first variant; the old chain then ends here.
    const bool bRestarted = m_bRePreview;
    CAlgorithmDialog::OnStepEnd(nStep, nOk);
    if (!bRestarted && !m_bFinalRunning && nStep >= STEP_FIRST_VARIANT && nStep < STEP_LAST_VARIANT)
        StartPreview(nStep + 1);
    if (nStep >= STEP_FIRST_VARIANT && nStep <= STEP_LAST_VARIANT)
        m_rgViews[nStep].SetRedrawFlag();
}

void CCompareDlg::OnOK()
{
    if (m_bFinalRunning)
        return;
    EnableFinalInput(false);
    if (IAlgorithmWorker* pWorker = GetWorker())
        pWorker->WaitWhileBusy();
    // A restart asked for before OK has nothing left to show.
    m_bRePreview = false;
    StartPreview(STEP_FINAL);
    // Nothing started and the dialog still open (no variant to compute): OK can be pressed again.
    if (!m_bFinalRunning && GetEndCode() == 0)
        EnableFinalInput(true);
}

bool CCompareDlg::StartFinal(const CAlgorithmJob& job)
{
    CHalvicImage16* pLayer = LayerImage();
    if (pLayer && pLayer->m_pBits && StartJob(job, pLayer, &m_rgImages[IMAGE_RESULT], STEP_FINAL))
    {
        m_bFinalRunning = true;
        return true;
    }
    ShowDialogMessage(Str(ERROR_KEY), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    EnableFinalInput(true);
    return false;
}

bool CCompareDlg::ApplyResult()
{
    CHalvicImage16& result = m_rgImages[IMAGE_RESULT];
    std::shared_ptr<COVLayer> pLayer = m_pDoc ? m_pDoc->GetCurLayer() : nullptr;
    if (!pLayer || !result.m_pBits || pLayer->m_Bmp.m_nWidth != result.m_nWidth ||
        pLayer->m_Bmp.m_nHeight != result.m_nHeight)
        return false;
    // The result is not needed afterwards, so it is swapped in rather than copied.
    {
        std::lock_guard<std::recursive_mutex> docLock(m_pDoc->m_csLock);
        std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
        SwapPlanes(pLayer->m_Bmp, result);
    }
    result.Free();
    m_pDoc->SetContentChangedFlag();
    return true;
}

void CCompareDlg::EnableFinalInput(bool bEnable)
{
    EnableControl(ID_OK, bEnable);
    // A slider change while the final step runs would abort it.
    m_Amount.Enable(bEnable);
}

void CCompareDlg::Free(bool bAll)
{
    m_Check.SetInterface(nullptr, nullptr);
    CAlgorithmDialog::Free(bAll);
}
