// The editor's side pages made of a list beside a button column.
#include "Src/Trevix/Edit/Panels/ListColumnPage.h"

#include <algorithm>

namespace
{
// Panel items of this kind are push buttons showing an icon.
constexpr uint8_t ICON_BUTTON = 1;
} // namespace

#include "Lib/RenderWindow/DataView/FlatList.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

CSListColumnPage::CSListColumnPage(const wchar_t* pszName, CFlatSimpleList& list) : CSTabPage(pszName), m_rList(list)
{
}

bool CSListColumnPage::CreateListAndColumn(const COLUMN_LAYOUT& layout, const COLUMN_BUTTON* pButtons,
                                           size_t nButtons, const CHalvicImageList& icons)
{
    m_nColumnWidth = layout.nColumnWidth;
    // The side-panel stack creates the page at a placeholder size and then places it: MoveSprite sets the final
    // places of both children.
    const int w = m_rectInParent.width, h = m_rectInParent.height;
    if (!m_rList.Create(this, nullptr, layout.nListID,
                        wxRect(m_nColumnWidth, 0, std::max(w - m_nColumnWidth, 0), h), layout.nZOrder))
        return false;
    AppendChild(&m_rList);
    if (!m_Column.Create(this, nullptr, layout.nColumnID, wxRect(0, 0, m_nColumnWidth, h), layout.nZOrder))
        return false;
    m_Column.SetBackground(false);
    const CHalvicImage8* pFrame = layout.pFrame;
    if (pFrame && pFrame->m_pBits && int(pFrame->m_nWidth) > layout.ptFrameLight.x &&
        int(pFrame->m_nHeight) > layout.ptFrameLight.y)
        m_Column.SetMinBackgroundLight(pFrame->GetPixel(layout.ptFrameLight.x, layout.ptFrameLight.y).GetGray2());
    for (size_t i = 0; i < nButtons; ++i)
    {
        const COLUMN_BUTTON& button = pButtons[i];
        if (!m_Column.AddItem(button.nID, button.rect, ICON_BUTTON, nullptr, Str(button.pszTip),
                              icons.At(button.nIconCell)))
            return false;
    }
    AppendChild(&m_Column);
    return true;
}

void CSListColumnPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    if (m_rList.m_nMemID)
        m_rList.MoveSprite(m_nColumnWidth, 0, std::max(rect.width - m_nColumnWidth, 0), rect.height);
    if (m_Column.m_nMemID)
        m_Column.MoveSprite(wxRect(0, 0, m_nColumnWidth, rect.height));
    SetRedrawFlag();
}

void CSListColumnPage::MoveSprite(int x, int y, int w, int h)
{
    MoveSprite(wxRect(x, y, w, h));
}
