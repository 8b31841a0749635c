// The check box: toggling by mouse and keys, the data-exchange texts, and its picture and label.
#include "Lib/RenderWindow/Controls/CheckBox.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Label colours (skin greys): enabled and disabled.
constexpr int SKIN_LABEL = 0;
constexpr int SKIN_LABEL_DISABLED = 3;
// Offsets from the first cell: checked, and the disabled pair.
constexpr int CELL_CHECKED = 1;
constexpr int CELL_DISABLED = 2;
} // namespace

CSCheckBox::CSCheckBox() = default;

CSCheckBox::~CSCheckBox() = default;

bool CSCheckBox::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                        const wchar_t* pszLabel)
{
    if (!CSprite::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    if (pszLabel)
        m_szLabel = pszLabel;
    return RenderLabel(rect.width - CREATE_LABEL_MARGIN);
}

bool CSCheckBox::SetText(const wchar_t* pszLabel)
{
    if (!pszLabel)
        return false;
    const std::wstring szOld = m_szLabel;
    m_szLabel = pszLabel;
    if (!RenderLabel(m_rectInParent.width - LABEL_MARGIN))
    {
        m_szLabel = szOld;
        return false;
    }
    // Shown at once, also when the label changes after the dialog was first drawn.
    SetRedrawFlag();
    return true;
}

bool CSCheckBox::RenderLabel(int nMaxWidth)
{
    CHalvicImage8 img;
    // A control too narrow to wrap in keeps the label on one line (clipped by the canvas) rather than one
    // character a line.
    if (!g_App.m_BasicRes.MultiLineStringToBitmap(&img, m_szLabel.c_str(), std::max(nMaxWidth, 0), nullptr, 0))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_imgLabel.DuplicateFrom(&img);
}

void CSCheckBox::SetCheck(bool bCheck)
{
    m_bChecked = bCheck;
    SetRedrawFlag();
}

void CSCheckBox::OnUserToggle()
{
    SetCheck(!m_bChecked);
    PostToParent(MSG_CHECK_CHANGED, m_nID, m_bChecked ? 1 : 0);
}

void CSCheckBox::OnLButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    OnUserToggle();
}

void CSCheckBox::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    if (nKey == WXK_SPACE || nKey == WXK_RETURN)
        OnUserToggle();
}

void CSCheckBox::GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/)
{
    PutValueString(pszBuffer, nLength, m_bChecked ? L"1" : L"0");
}

void CSCheckBox::SetValue(const wchar_t* pszText)
{
    if (!pszText)
        return;
    SetCheck(std::wcstol(pszText, nullptr, 10) != 0);
}

bool CSCheckBox::RenderBaseLayer(unsigned int /*now*/)
{
    return Paint(IconIndex::CHECKBOX_FIRST);
}

bool CSCheckBox::Paint(int nFirstIcon)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const bool bEnabled = IsEnable();
    const int nCell = nFirstIcon + (m_bChecked ? CELL_CHECKED : 0) + (bEnabled ? 0 : CELL_DISABLED);
    const CHalvicImageList& icons = g_App.m_BasicRes.m_listIcons;
    if (nCell < icons.Size())
        CBasicImageResource::BlendImage(&m_bmpCavas, icons[nCell], PICTURE_X, PICTURE_Y, true, wxRect(), 256);
    if (m_imgLabel.m_pBits)
        CBasicImageResource::BlendText(&m_bmpCavas, &m_imgLabel, LABEL_X, LABEL_Y,
                                       g_App.m_Skin.m_rgSkinColor[bEnabled ? SKIN_LABEL : SKIN_LABEL_DISABLED],
                                       wxRect());
    UpdateRectangle(wxRect(), true);
    return true;
}
