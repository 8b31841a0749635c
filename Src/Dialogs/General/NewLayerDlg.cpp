// The new-layer dialog.
#include "Src/Dialogs/General/NewLayerDlg.h"

#include <mutex>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"

// Asks for a name and a colour, showing the colour in a swatch over a checkerboard so that
// transparency can be seen. OnInitDialog binds the name, resets the colour and makes a bitmap the
// size of the swatch control. UpdateBmpIcon fills that bitmap from m_pxColor and asks for a
// redraw; RenderBaseLayer only copies it to the canvas. A change of colour therefore shows only
// after UpdateBmpIcon has run.
CNewLayerDlg::CNewLayerDlg() = default;

CNewLayerDlg::~CNewLayerDlg() = default;

bool CNewLayerDlg::OnInitDialog()
{
    AddUpdateDataPair(IDC_NAME, &m_strName, DATA_TYPE_TEXT, 0, 0);
    if (!CDialogSprite::OnInitDialog())
        return false;
    UpdateData(false);
    m_pxColor = CPixel16(0, 0, 0, 0);
    const _CTRL_INFO_* pSwatch = GetCtrlInfo(IDC_SWATCH);
    // An empty swatch control would leave no bitmap to paint, so the dialog refuses to open.
    if (!pSwatch || pSwatch->rect.width <= 0 || pSwatch->rect.height <= 0)
        return false;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        if (!m_bmpSwatch.Create(static_cast<uint32_t>(pSwatch->rect.width), static_cast<uint32_t>(pSwatch->rect.height)))
            return false;
    }
    UpdateBmpIcon();
    ArrangeOKCancel();
    return true;
}

void CNewLayerDlg::UpdateBmpIcon()
{
    // The render thread blends this bitmap, so it is rewritten under the sprite's lock.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    if (!m_bmpSwatch.m_pBits)
        return;
    CPixel8 colour;
    CColorSpace::PixelToSRGB8(&m_pxColor, &colour, 1);
    const int a = colour.a;
    for (uint32_t y = 0; y < m_bmpSwatch.m_nHeight; ++y)
    {
        CPixel8* p = m_bmpSwatch.GetBuffer(0, static_cast<int>(y));
        for (uint32_t x = 0; x < m_bmpSwatch.m_nWidth; ++x, ++p)
        {
            const int board = (x / CHECKER + y / CHECKER) % 2 == 0 ? CHECKER_LIGHT : CHECKER_DARK;
            // Weighs colour against board by alpha: red 200 at alpha 128 over a board of 100 gives
            // (25600 + 12700) / 255 = 150. Alpha 0 leaves the plain board.
            p->r = static_cast<uint8_t>((colour.r * a + board * (255 - a)) / 255);
            p->g = static_cast<uint8_t>((colour.g * a + board * (255 - a)) / 255);
            p->b = static_cast<uint8_t>((colour.b * a + board * (255 - a)) / 255);
            p->a = 255;
        }
    }
    SetRedrawFlag();
}

bool CNewLayerDlg::RenderBaseLayer(unsigned int now)
{
    // Taken before the base class draws; the swatch then goes on top of what it drew.
    const bool bRedraw = m_bRedraw;
    const bool bResult = CDialogSprite::RenderBaseLayer(now);
    if (bResult && bRedraw && m_bmpSwatch.m_pBits)
        if (const _CTRL_INFO_* pSwatch = GetCtrlInfo(IDC_SWATCH))
            CBasicImageResource::BlendImage(&m_bmpCavas, &m_bmpSwatch, pSwatch->rect.x, pSwatch->rect.y, true, wxRect(),
                                            256);
    return bResult;
}

bool CNewLayerDlg::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->wParam == IDC_CHOOSE_COLOR)
    {
        // Runs a second modal dialog and returns once that has closed. No lock is held here
        // meanwhile.
        const CPixel16 picked = HalvicPickAColor(m_pxColor);
        // A cancelled choice keeps the colour chosen before, rather than turning it transparent.
        if (picked.a != 0)
            m_pxColor = picked;
        UpdateBmpIcon();
    }
    return CDialogSprite::ProcessMessage(pMes);
}

void CNewLayerDlg::OnSetDefaultFocus()
{
    if (CDialogControl* pName = GetDlgItem(IDC_NAME))
        GetTopWnd()->Focus(pName, false);
}
