// The static text: its text picture, the separator form, and the data-exchange texts.
#include "Lib/RenderWindow/Controls/Text/StaticText.h"

#include <algorithm>
#include <mutex>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
constexpr int SKIN_TEXT = 2;
// The separator: two one-pixel lines (widths in tenths of a pixel) in a fixed grey.
const CPixel8 SEPARATOR_COLOUR(80, 80, 80, 255);
constexpr int SEPARATOR_LINE_WIDTH = 10;
constexpr int SOLID = 0;
constexpr int OPAQUE = 255;
} // namespace

CSStaticText::CSStaticText() = default;

CSStaticText::~CSStaticText() = default;

bool CSStaticText::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder,
                          const wchar_t* pszText, int nStyle, int nFontSize)
{
    m_szText = pszText ? pszText : L"";
    m_nStyle = nStyle;
    m_nFontSize = nFontSize;
    if (!RenderText(m_szText, rect.width))
        return false;
    return CSprite::Create(pParent, pWnd, nID, rect, nZOrder);
}

bool CSStaticText::SetText(const wchar_t* pszText)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_szText = pszText ? pszText : L"";
    }
    if (!RenderText(m_szText, m_rectInParent.width))
        return false;
    SetRedrawFlag();
    return true;
}

void CSStaticText::SetValue(const wchar_t* pszText)
{
    SetText(pszText);
}

void CSStaticText::GetValueString(wchar_t* pszBuffer, int nLength, int /*nOption*/)
{
    PutValueString(pszBuffer, nLength, m_szText.c_str());
}

bool CSStaticText::RenderText(const std::wstring& szText, int nWidth)
{
    CHalvicImage8 img;
    // A width of 0 or less would wrap after every character: such a control shows its text on one line, clipped.
    if (!g_App.m_BasicRes.MultiLineStringToBitmap(&img, szText.c_str(), std::max(nWidth, 0), nullptr, m_nFontSize))
        return false;
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    return m_imgText.DuplicateFrom(&img);
}

bool CSStaticText::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, CPixel8(0, 0, 0, 0));
    const int nWidth = static_cast<int>(m_bmpCavas.m_nWidth);
    const int nHeight = static_cast<int>(m_bmpCavas.m_nHeight);
    if (nHeight < SEPARATOR_LIMIT || nWidth < SEPARATOR_LIMIT)
    {
        DrawSeparator(nWidth, nHeight);
    }
    else if (m_imgText.m_pBits && !m_szText.empty())
    {
        // A block taller than the control starts at its top rather than above it.
        const int y = std::max(0, (nHeight - static_cast<int>(m_imgText.m_nHeight)) / 2);
        CBasicImageResource::BlendText(&m_bmpCavas, &m_imgText, 0, y, g_App.m_Skin.m_rgSkinColor[SKIN_TEXT],
                                       wxRect(0, 0, nWidth, nHeight));
    }
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSStaticText::DrawSeparator(int nWidth, int nHeight)
{
    CImagePen pen;
    auto line = [&](wxPoint from, wxPoint to) {
        pen.MoveTo(from);
        pen.LineTo(&m_bmpCavas, to, SEPARATOR_COLOUR, SEPARATOR_LINE_WIDTH, SOLID, OPAQUE);
    };
    if (nHeight < SEPARATOR_LIMIT)
    {
        line(wxPoint(0, 0), wxPoint(nWidth, 0));
        if (nHeight > 1)
            line(wxPoint(0, 1), wxPoint(nWidth, 1));
    }
    else
    {
        line(wxPoint(0, 0), wxPoint(0, nHeight));
        if (nWidth > 1)
            line(wxPoint(1, 0), wxPoint(1, nHeight));
    }
}
