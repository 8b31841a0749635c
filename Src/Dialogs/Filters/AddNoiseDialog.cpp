// The old-photo dialog and its dark-corner picture.
#include "Src/Dialogs/Filters/AddNoiseDialog.h"

#include <mutex>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/CheckBox.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
const wchar_t* const MARKER_ICONS = L"indicator.png";
constexpr unsigned MARKER_ICON = 0;
constexpr int PICTURE_SAMPLES = 2;
constexpr int TO_8BIT_SRGB = 1;
constexpr int FULL_OPACITY = 256;
} // namespace

CAddSomething::_PARAM_ MakeAddNoiseRecord(const ADD_NOISE_VALUES& values)
{
    CAddSomething::_PARAM_ record;
    record.m_nNoise = values.nNoise;
    record.m_nFading = values.nFading;
    record.m_bFilm = values.bFilm ? 1 : 0;
    record.m_nScratch = values.nScratch;
    record.m_nDarkCorner = values.nDarkCorner;
    record.m_nCenterX = values.nCenterX;
    record.m_nCenterY = values.nCenterY;
    return record;
}

// Compares the two aspect ratios by cross-multiplying in 64 bits, then shortens the side that is
// too long and moves its start by half the loss. A 200 x 100 area with a 300 x 300 photo loses 100
// columns: x grows by 50 and the width becomes 100. A photo without a size leaves the area whole,
// which also keeps the divisions away from zero.
wxRect FitDarkCornerPicture(const wxRect& rcArea, int nPhotoWidth, int nPhotoHeight)
{
    wxRect rc = rcArea;
    if (nPhotoWidth <= 0 || nPhotoHeight <= 0)
        return rc;
    const int64_t W = nPhotoWidth, H = nPhotoHeight;
    if (int64_t(rc.height) * W < int64_t(rc.width) * H)
    {
        const int nLoss = rc.width - static_cast<int>(rc.height * W / H);
        rc.x += nLoss / 2;
        // Takes off twice the rounded half, so both margins stay equal. With an odd loss of 5, x
        // moves by 2 and the width shrinks by 4, one pixel more than the exact fit.
        rc.width -= nLoss / 2 + nLoss / 2;
    }
    else
    {
        const int nLoss = rc.height - static_cast<int>(rc.width * H / W);
        rc.y += nLoss / 2;
        rc.height -= nLoss / 2 + nLoss / 2;
    }
    return rc;
}

// Contains keeps the offset below the width, so the result runs from 0 to 99: in a picture 200
// wide, offset 199 gives 99. Outside the picture the outputs stay untouched.
bool DarkCornerCenterAt(const wxRect& rcPicture, wxPoint pt, int* pnX, int* pnY)
{
    if (rcPicture.width <= 0 || rcPicture.height <= 0 || !rcPicture.Contains(pt))
        return false;
    *pnX = (pt.x - rcPicture.x) * 100 / rcPicture.width;
    *pnY = (pt.y - rcPicture.y) * 100 / rcPicture.height;
    return true;
}

// Inverse of DarkCornerCenterAt, up to integer rounding, shifted so that the marker's middle and
// not its corner lies on the centre: x 10, width 200 and 50 percent give 10 + 100 - 5 = 105.
wxPoint DarkCornerMarker(const wxRect& rcPicture, int nX, int nY)
{
    return wxPoint(rcPicture.x + nX * rcPicture.width / 100 - CAddNoiseDialog::MARKER_HALF,
                   rcPicture.y + nY * rcPicture.height / 100 - CAddNoiseDialog::MARKER_HALF);
}

CAddNoiseDialog::CAddNoiseDialog() : CFilterFamilyMemberDlg(FilterFamilyMember::AddNoise)
{
    m_Record = MakeAddNoiseRecord(m_values);
}

bool CAddNoiseDialog::InitControls()
{
    m_icons.Free();
    // DrawDrakCornerPicture takes the marker cell without a check of its own, so an empty list
    // must stop the dialog here.
    if (!m_icons.Create(g_App.m_BasicRes.GetResourcePath(MARKER_ICONS).c_str(), MARKER_CELL) || m_icons.Size() < 1)
        return false;
    const CDialogControl* pArea = GetDlgItem(IDC_PICTURE);
    if (!pArea || !FindCheckBox(IDC_FILM) || !FindCheckBox(IDC_PHOTO))
        return false;
    for (unsigned int nID : {IDC_NOISE, IDC_SCRATCH, IDC_DARK_CORNER, IDC_FADING})
        if (!FindSlider(nID))
            return false;
    // Binds the sliders to the fields of m_values, which UpdateData(true) in OnPreview then fills.
    // The look and the centre are not bound; the message and mouse handlers write them directly.
    AddUpdateDataPair(IDC_NOISE, &m_values.nNoise, DATA_TYPE_INT, 0, 0);
    AddUpdateDataPair(IDC_FADING, &m_values.nFading, DATA_TYPE_INT, 0, 0);
    AddUpdateDataPair(IDC_SCRATCH, &m_values.nScratch, DATA_TYPE_INT, 0, 0);
    AddUpdateDataPair(IDC_DARK_CORNER, &m_values.nDarkCorner, DATA_TYPE_INT, 0, 0);
    m_rcArea = pArea->m_rectInParent;
    // Must come before MakePicture, which takes the size of the reduced copy from this rectangle.
    m_rcPicture = FitDarkCornerPicture(m_rcArea, static_cast<int>(m_imgInput.m_nWidth),
                                       static_cast<int>(m_imgInput.m_nHeight));
    MakePicture();
    UpdateInterface();
    return true;
}

bool CAddNoiseDialog::MakePicture()
{
    // The reduction goes into a local image before the lock is taken, so the render thread waits
    // only for the copy and never for the resampling.
    CHalvicImage8 picture;
    const bool bMade = m_imgInput.m_pBits && m_rcPicture.width > 0 && m_rcPicture.height > 0 &&
                       FastSubSampleResize16(&m_imgInput, &picture, m_rcPicture.width, m_rcPicture.height,
                                             PICTURE_SAMPLES, CRectI(), TO_8BIT_SRGB);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    const bool bKept = bMade && m_imgPicture.DuplicateFrom(&picture);
    // Drops the old picture on failure, so that drawing shows the plain black area instead of an
    // outdated photo.
    if (!bKept)
        m_imgPicture.Free();
    SetRedrawFlag();
    return bKept;
}

void CAddNoiseDialog::UpdateInterface()
{
    CheckControl(IDC_FILM, m_values.bFilm);
    CheckControl(IDC_PHOTO, !m_values.bFilm);
}

void CAddNoiseDialog::OnPreview()
{
    if (!UpdateData(true))
        return;
    m_Record = MakeAddNoiseRecord(m_values);
    RunRecord();
}

bool CAddNoiseDialog::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_CHECK_CHANGED && (pMes->wParam == IDC_FILM || pMes->wParam == IDC_PHOTO))
    {
        // The look follows from which box sent the message, not from its new state. A click on the
        // box already checked therefore keeps the look, and UpdateInterface checks that box again.
        m_values.bFilm = pMes->wParam == IDC_FILM;
        UpdateInterface();
        Preview();
    }
    return CFilterFamilyDlg::ProcessMessage(pMes);
}

bool CAddNoiseDialog::RenderBaseLayer(unsigned int now)
{
    // The base draws first, because the picture goes on top of its layer.
    const bool bDrawn = CFilterFamilyDlg::RenderBaseLayer(now);
    if (bDrawn)
        DrawDrakCornerPicture();
    return bDrawn;
}

void CAddNoiseDialog::DrawDrakCornerPicture()
{
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    CBasicImageResource::FillSolidRect(&m_bmpCavas, m_rcArea, CPixel8(0, 0, 0, 255), FULL_OPACITY);
    if (!m_imgPicture.m_pBits)
        return;
    // Clips to the whole canvas and not to the picture, so a marker at 0 percent can reach 5
    // pixels past the picture's edge.
    const wxRect rcClip(0, 0, static_cast<int>(m_bmpCavas.m_nWidth), static_cast<int>(m_bmpCavas.m_nHeight));
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgPicture, m_rcPicture.x, m_rcPicture.y, false, rcClip,
                                    FULL_OPACITY);
    const wxPoint ptMarker = DarkCornerMarker(m_rcPicture, m_values.nCenterX, m_values.nCenterY);
    CBasicImageResource::BlendImage(&m_bmpCavas, m_icons[MARKER_ICON], ptMarker.x, ptMarker.y, true, rcClip,
                                    FULL_OPACITY);
}

void CAddNoiseDialog::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    // The base runs first, so that the cross is the cursor set last while the mouse is over the
    // picture.
    CFilterFamilyDlg::OnMouseMove(pt, evt);
    if (m_rcPicture.Contains(pt))
        OnSetCursor(pt);
}

bool CAddNoiseDialog::OnSetCursor(wxPoint pt)
{
    if (m_rcPicture.Contains(pt) && m_pTopWnd)
    {
        m_pTopWnd->SetStandardCursor(wxCURSOR_CROSS);
        return true;
    }
    return CFilterFamilyDlg::OnSetCursor(pt);
}

void CAddNoiseDialog::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    CFilterFamilyDlg::OnLButtonDown(pt, evt);
    int nX = 0, nY = 0;
    if (!DarkCornerCenterAt(m_rcPicture, pt, &nX, &nY))
        return;
    {
        // The render thread reads both coordinates under this lock to place the marker, so they
        // change together. The redraw and the preview are requested after it is released.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_values.nCenterX = nX;
        m_values.nCenterY = nY;
    }
    SetRedrawFlag();
    Preview();
}

// Rebuilds only the reduced copy. The sliders, the look and the centre keep their values, and
// m_rcPicture is not fitted again.
void CAddNoiseDialog::ResetParameters()
{
    MakePicture();
}
