// The brush dialog.
#include "Src/Brush/BrushDlg.h"

#include <algorithm>
#include <mutex>

#include "Lib/RenderWindow/Controls/SliderSprite.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"

// Lets the user set a brush's size, softness and opacity with three sliders and shows the result
// in a square preview. Initialisation brings the brush into range, loads the sliders from it and
// builds the first icon. After that a slider message copies the slider values back into the brush,
// rebuilds mask and icon under the lock and asks for a redraw, which paints the icon over the
// dialog's base layer.
CBrushDlg::CBrushDlg() = default;

CBrushDlg::~CBrushDlg() = default;

// Trims the longer side and centres the square along it: an area 200 wide and 120 high gives a 120
// square moved right by 40.
wxRect CBrushDlg::SquareIn(const wxRect& rcArea)
{
    wxRect rc = rcArea;
    if (rc.width > rc.height)
    {
        rc.x += (rc.width - rc.height) / 2;
        rc.width = rc.height;
    }
    else
    {
        rc.y += (rc.height - rc.width) / 2;
        rc.height = rc.width;
    }
    return rc;
}

CSliderSprite* CBrushDlg::GetSlider(unsigned int nID) const
{
    // The cast gives null for a missing control and for one that is not a slider, so callers test
    // the result.
    return dynamic_cast<CSliderSprite*>(GetDlgItem(nID));
}

bool CBrushDlg::OnInitDialog()
{
    if (!CDialogSprite::OnInitDialog())
        return false;
    CSliderSprite* pSize = GetSlider(IDC_SIZE);
    CSliderSprite* pSoftness = GetSlider(IDC_SOFTNESS);
    CSliderSprite* pOpacity = GetSlider(IDC_OPACITY);
    const _CTRL_INFO_* pBottom = GetCtrlInfo(IDC_PREVIEW_BOTTOM);
    if (!pSize || !pSoftness || !pOpacity || !pBottom)
        return false;
    // The maximum is bounded first, because the brush settings and the size slider's range are
    // both limited by it.
    m_nMaxSize = std::clamp(m_nMaxSize, CPaintBrush::MIN_SIZE, CPaintBrush::MAX_DIALOG_SIZE);
    m_Brush.ClampSettings(m_nMaxSize);
    // A slider needs two ends: an image so small that its brush can only be 1 pixel still gets a slider, and the
    // size it gives is kept within the maximum when it is read.
    pSize->SetRange(CPaintBrush::MIN_SIZE, std::max(m_nMaxSize, CPaintBrush::MIN_SIZE + 1), m_Brush.m_nBrushSize, 1,
                    L"");
    pSoftness->SetRange(CPaintBrush::MIN_SOFTNESS, CPaintBrush::MAX_SOFTNESS, m_Brush.m_nSoftness, 1, L"");
    pOpacity->SetRange(CPaintBrush::MIN_OPACITY, CPaintBrush::MAX_OPACITY, m_Brush.m_nOpacity, 1, L"");
    // The disabled sliders still hold the brush's own values, which UpdatePreview reads back with
    // the size.
    pSoftness->Enable(!m_bSizeOnly);
    pOpacity->Enable(!m_bSizeOnly);
    // An x of -1 means no position was given and the dialog stays where it is; y is not tested.
    if (m_ptPosition.x != -1)
        MoveSprite(m_ptPosition.x, m_ptPosition.y, m_rectInParent.width, m_rectInParent.height);
    m_rcPreview = SquareIn(wxRect(PREVIEW_MARGIN, PREVIEW_TOP, m_rectInParent.width - 2 * PREVIEW_MARGIN,
                                  pBottom->rect.y - PREVIEW_BOTTOM_GAP));
    {
        // Brush data is rebuilt under the lock here and in UpdatePreview. The mutex is recursive,
        // so a thread already holding it can enter again.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_Brush.UpdateBrush();
        m_Brush.BuildIcon(m_rcPreview.width);
    }
    ArrangeOKCancel();
    return true;
}

void CBrushDlg::UpdatePreview()
{
    CSliderSprite* pSize = GetSlider(IDC_SIZE);
    CSliderSprite* pSoftness = GetSlider(IDC_SOFTNESS);
    CSliderSprite* pOpacity = GetSlider(IDC_OPACITY);
    if (!pSize || !pSoftness || !pOpacity)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_Brush.m_nBrushSize = std::min(pSize->GetRawValue(), m_nMaxSize);
        m_Brush.m_nSoftness = pSoftness->GetRawValue();
        m_Brush.m_nOpacity = pOpacity->GetRawValue();
        // The mask is rebuilt from the new settings before the icon, in the same order as at
        // initialisation.
        m_Brush.UpdateBrush();
        m_Brush.BuildIcon(m_rcPreview.width);
    }
    SetRedrawFlag();
}

bool CBrushDlg::RenderBaseLayer(unsigned int now)
{
    // Read before the base class renders, so the test below does not depend on what that call does
    // to the flag.
    const bool bRedraw = m_bRedraw;
    const bool bResult = CDialogSprite::RenderBaseLayer(now);
    if (bRedraw && m_Brush.m_Icon.m_pBits && m_rcPreview.width > 0)
    {
        // Black is laid down first so that nothing of the previous preview remains under the new
        // icon.
        CBasicImageResource::FillSolidRect(&m_bmpCavas, m_rcPreview, CPixel8(0, 0, 0, 255), 255);
        CBasicImageResource::BlendImage(&m_bmpCavas, &m_Brush.m_Icon, m_rcPreview.x, m_rcPreview.y,
                                        /*bBlendAlpha=*/false, wxRect(), 256);
    }
    return bResult;
}

bool CBrushDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    // The preview is refreshed first and the message still goes on to the base class. Which slider
    // moved does not matter, as all three are read again.
    if (pMes && pMes->nMessage == MSG_SLIDER_CHANGED)
        UpdatePreview();
    return CDialogSprite::ProcessMessage(pMes);
}
