// The change-background dialog.
#include "Src/Dialogs/Extraction/ChangeBaseDlg.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "Lib/ImageCore/Codec/DocFromFile.h"
#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/ImageCore/PlaneSwap.h"
#include "Lib/RenderWindow/Controls/Button.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogFileChooser.h"
#include "Lib/RenderWindow/Menu/MenuPopup.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Algorithm/Geometry/SimpleTransform.h"

namespace
{
// The rectangle and the z-order are only what Create asks for; where the menu appears is given
// anew by OnChangeCanvas at each opening.
const wxRect CANVAS_MENU_RECT(0, 0, 100, 100);
constexpr int CANVAS_MENU_Z_ORDER = 201;
// The preview is the mean of 2 x 2 samples per shown pixel.
constexpr int PREVIEW_SAMPLES = 2;
constexpr int FULL_OPACITY = 256;
constexpr int SRGB = 1;
const CPixel8 PREVIEW_BACK(0, 0, 0, 255);

// The canvas modes' labels, by mode.
const char* const CANVAS_LABELS[CChangeBaseDlg::CANVAS_MODES] = {"cssmart", "csasoriginal", "csasnew"};

// The pixel total is exchanged apart from the planes, so that each total travels with the pixels
// it counts.
void SwapImages8(CHalvicImage8& a, CHalvicImage8& b)
{
    SwapPlanes<CHalvicImage8>(a, b);
    std::swap(a.m_nTotalPixel, b.m_nTotalPixel);
}
} // namespace

CChangeBaseDlg::CChangeBaseDlg()
{
    // The caller records the step of the whole change.
    m_bRecordHistory = false;
}

CChangeBaseDlg::~CChangeBaseDlg() = default;

// For a 400 x 300 photo on a 200 x 200 canvas, 400 * 200 is more than 200 * 300, so the height
// becomes 200 and the width 200 * 400 / 300 = 266.
wxSize CChangeBaseDlg::CoverSize(int w, int h, int W, int H)
{
    // 64-bit products: sides up to the document limit would overflow 32 bits.
    const int64_t nw = w, nh = h, NW = W, NH = H;
    // The strict comparison means the exact width is above W here, so the truncated quotient is
    // still at least W. The other return keeps its height at least H in the same way.
    if (nw * NH > NW * nh)
        return wxSize(static_cast<int>(NH * nw / nh), H);
    return wxSize(W, static_cast<int>(NW * nh / nw));
}

// A 400 x 200 photo in a 100 x 100 area leaves 100 - 100 * 200 / 400 = 50 spare rows: the
// rectangle moves down by 25 and is 50 high. A photo or area without size gives rc back unchanged.
wxRect CChangeBaseDlg::FitPreview(const wxRect& rc, int w, int h)
{
    wxRect r = rc;
    if (w <= 0 || h <= 0 || rc.width <= 0 || rc.height <= 0)
        return r;
    const uint64_t W = static_cast<uint64_t>(rc.width), H = static_cast<uint64_t>(rc.height);
    const uint64_t pw = static_cast<uint64_t>(w), ph = static_cast<uint64_t>(h);
    if (ph * W < pw * H)
    {
        // Relatively wider than the area: bands above and below.
        const int a = rc.height - static_cast<int>(W * ph / pw);
        r.y += a / 2;
        // Twice the truncated half is taken off, not a itself, so both bands are equally high. Of
        // 5 spare rows, 4 go and the odd one stays with the picture.
        r.height -= 2 * (a / 2);
    }
    else
    {
        const int a = rc.width - static_cast<int>(H * pw / ph);
        r.x += a / 2;
        r.width -= 2 * (a / 2);
    }
    return r;
}

bool CChangeBaseDlg::OnInitDialog()
{
    if (!CAlgorithmDialog::OnInitDialog() || !m_pDoc)
        return false;
    m_nCanvasType = CANVAS_SMART;
    m_pBtnCanvas = dynamic_cast<CSButton*>(GetDlgItem(IDC_CANVAS));
    if (!m_pBtnCanvas)
        return false;
    m_pBtnCanvas->SetComboMode();
    if (!m_CanvasMenu.Create(nullptr, GetTopWnd(), IDC_CANVAS_MENU, CANVAS_MENU_RECT, CANVAS_MENU_Z_ORDER))
        return false;
    // The chooser opens through the same path as a click on the button. It comes after the menu
    // and the button are ready, and the preview image tells afterwards whether a photo was loaded.
    OnBtnClicked(IDC_BROWSE);
    if (!m_BmpPreview.m_pBits)
        return false;
    UpdateCanvasType();
    ArrangeOKCancel();
    // The bar takes the last PROGRESS_HEIGHT rows of the preview area: an area at y 40 with height
    // 300 puts it at y 334.
    if (const _CTRL_INFO_* pArea = GetCtrlInfo(IDC_PREVIEW))
        m_rectProgress = wxRect(pArea->rect.x, pArea->rect.y + pArea->rect.height - PROGRESS_HEIGHT,
                                pArea->rect.width, PROGRESS_HEIGHT);
    return true;
}

void CChangeBaseDlg::OnBtnClicked(unsigned int nID)
{
    if (nID == IDC_CANVAS)
        OnChangeCanvas();
    else if (nID == IDC_BROWSE)
        OnBrowsePhoto();
    // The base gets the click too, after the dialog's own two buttons have been handled.
    CAlgorithmDialog::OnBtnClicked(nID);
}

void CChangeBaseDlg::OnBrowsePhoto()
{
    std::wstring szPath;
    if (!ChoosePhotoFile(szPath))
        return;
    // The file is outside input: the document reader checks it and bounds its size. Nothing is replaced until both
    // images of the new photo exist.
    COVDoc doc;
    // The photo is read into a document local to this call, so a failed load touches neither
    // m_BmpBack nor m_BmpPreview.
    if (LoadFromFlatFile(&doc, szPath.c_str()) == FLAT_LOAD_FAILED)
        return;
    const CHalvicImage16* pLoaded = doc.GetCurImage();
    CHalvicImage16 back;
    CHalvicImage8 preview;
    if (!pLoaded || !back.DuplicateFrom(pLoaded) || !back.To8Bit(&preview, SRGB))
        return;
    {
        // Only the two exchanges run under the lock, so drawing never pairs one photo with the
        // other's preview and does not wait for the load. The former images go with the locals
        // when the method returns.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        SwapPlanes(m_BmpBack, back);
        SwapImages8(m_BmpPreview, preview);
    }
    SetRedrawFlag();
}

void CChangeBaseDlg::OnChangeCanvas()
{
    if (!m_pBtnCanvas)
        return;
    // The entries are built anew at each opening; without emptying the menu first they would pile
    // up.
    m_CanvasMenu.Free(false);
    for (int nMode = 0; nMode < CANVAS_MODES; nMode++)
        m_CanvasMenu.AddMenuItemI(nullptr, static_cast<uint32_t>(nMode + 1), Str(CANVAS_LABELS[nMode]), nullptr,
                                  nullptr, nullptr, 0);
    const wxRect& rc = m_pBtnCanvas->m_rectInParent;
    const wxPoint ptTopRight = ClientToTop(wxPoint(rc.x + rc.width, rc.y));
    PopupMenu(GetTopWnd(), &m_CanvasMenu, ptTopRight, /*bDown=*/true, /*bRight=*/true, this);
}

void CChangeBaseDlg::UpdateCanvasType()
{
    // A mode outside the table leaves the button's label as it was, instead of reading past
    // CANVAS_LABELS.
    if (m_pBtnCanvas && m_nCanvasType >= 0 && m_nCanvasType < CANVAS_MODES)
        m_pBtnCanvas->SetText(Str(CANVAS_LABELS[m_nCanvasType]));
    SetRedrawFlag();
}

bool CChangeBaseDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_MENU_COMMAND)
    {
        // Undoes the mode + 1 of OnChangeCanvas: command 2 gives mode 1, CANVAS_ORIGINAL. The
        // photo itself is not touched until OK.
        m_nCanvasType = static_cast<int>(pMes->wParam) - 1;
        UpdateCanvasType();
        return true;
    }
    return CAlgorithmDialog::ProcessMessage(pMes);
}

// In smart mode a 1000 x 500 photo on an 800 x 600 canvas is too low, so it is resized to 1200 x
// 600. A 1000 x 700 photo stays as it is in that mode, but CANVAS_ORIGINAL scales it too.
bool CChangeBaseDlg::NeedsResize(wxSize& rCover) const
{
    if (!m_pDoc || !m_BmpBack.m_pBits)
        return false;
    const int w = static_cast<int>(m_BmpBack.m_nWidth), h = static_cast<int>(m_BmpBack.m_nHeight);
    const int W = m_pDoc->m_sizeCavas.width, H = m_pDoc->m_sizeCavas.height;
    const bool bCovers = w >= W && h >= H;
    if (m_nCanvasType == CANVAS_NEW || (m_nCanvasType == CANVAS_SMART && bCovers) || W <= 0 || H <= 0)
        return false;
    rCover = CoverSize(w, h, W, H);
    return true;
}

bool CChangeBaseDlg::StartPrepare()
{
    if (!m_pDoc || !m_BmpBack.m_pBits)
        return false;
    wxSize cover;
    if (!NeedsResize(cover))
    {
        const int W = m_pDoc->m_sizeCavas.width, H = m_pDoc->m_sizeCavas.height;
        // A mode that resizes on a canvas without pixels has nothing to cover.
        if (m_nCanvasType != CANVAS_NEW && (W <= 0 || H <= 0))
            return false;
        // The copy path ends the dialog before this method returns. A failed copy also goes
        // through OnPrepared and still gives true, so that OnOK does not cancel a second time.
        OnPrepared(m_imgPrepared.DuplicateFrom(&m_BmpBack));
        return true;
    }
    // The cubic cover resize of a large photo takes long: it runs on the worker, its progress drawn in the dialog.
    m_ResizeParam = CImageSize::_PARAM_();
    m_ResizeParam.m_nNewWidth = static_cast<uint32_t>(cover.x);
    m_ResizeParam.m_nNewHeight = static_cast<uint32_t>(cover.y);
    m_ResizeParam.m_nMethod = CImageSize::METHOD_BICUBIC;
    m_ResizeParam.m_pDoc = nullptr;
    // Source, target and parameters are members because the worker goes on using the images after
    // this call has returned. OnStepEnd picks up the result.
    return StartJob({m_Resize, m_ResizeParam}, &m_BmpBack, &m_imgPrepared, STEP_PREPARE);
}

void CChangeBaseDlg::OnPrepared(bool bPrepared)
{
    // The base's OnOK is named on purpose: this class's own OnOK would start the preparation
    // again. An unprepared photo never reaches ChangeBaseLayer.
    if (bPrepared && ChangeBaseLayer(&m_imgPrepared))
        CAlgorithmDialog::OnOK();
    else
        CAlgorithmDialog::OnCancel();
}

bool CChangeBaseDlg::ChangeBaseLayer(const CHalvicImage16* pImage)
{
    CSimpleTransform transform;
    return transform.ChangeBaseLayer(m_pDoc, pImage);
}

void CChangeBaseDlg::OnOK()
{
    // A second OK while the resize runs waits for the first one's end.
    if (IsJobPending())
        return;
    // False means OnPrepared was not and will not be called, so the dialog has to be ended here.
    if (!StartPrepare())
        CAlgorithmDialog::OnCancel();
}

void CChangeBaseDlg::OnStepEnd(int nStep, int nOk)
{
    // The base handles the step's end first, because OnPrepared may end the dialog.
    CAlgorithmDialog::OnStepEnd(nStep, nOk);
    if (nStep == STEP_PREPARE)
        OnPrepared(nOk == 1);
}

void CChangeBaseDlg::DrawPreview()
{
    const _CTRL_INFO_* pArea = GetCtrlInfo(IDC_PREVIEW);
    if (!pArea || !m_BmpPreview.m_pBits || !m_bmpCavas.m_pBits)
        return;
    // The whole area is filled, not just the bands, so a former photo of another aspect leaves
    // nothing beside the new one.
    CBasicImageResource::FillSolidRect(&m_bmpCavas, pArea->rect, PREVIEW_BACK, 255);
    // The aspect comes from the full-size photo, while the pixels are sampled from its 8-bit copy.
    const wxRect rc = FitPreview(pArea->rect, static_cast<int>(m_BmpBack.m_nWidth),
                                 static_cast<int>(m_BmpBack.m_nHeight));
    CHalvicImage8 shown;
    if (rc.width <= 0 || rc.height <= 0 ||
        !FastSubSampleResize(&m_BmpPreview, &shown, rc.width, rc.height, PREVIEW_SAMPLES, CRectI()))
        return;
    CBasicImageResource::BlendImage(&m_bmpCavas, &shown, rc.x, rc.y, /*bBlendAlpha=*/false, wxRect(), FULL_OPACITY);
    m_rcPreview = rc;
}

bool CChangeBaseDlg::RenderBaseLayer(unsigned int now)
{
    // The flag is read before the base draws, so the choice below rests on its state at entry.
    const bool bRedraw = m_bRedraw;
    const bool bDrawn = CAlgorithmDialog::RenderBaseLayer(now);
    if (!bRedraw)
        return bDrawn;
    // OnBrowsePhoto exchanges both images under this lock, so they cannot change while the preview
    // is drawn.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    DrawPreview();
    // The preview covers the bar's place: a running resize's bar goes over it again.
    if (GetProgress() > PROGRESS_MIN)
        DrawProgress();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CChangeBaseDlg::Free(bool bAll)
{
    m_CanvasMenu.Free(bAll);
    CAlgorithmDialog::Free(bAll);
}
