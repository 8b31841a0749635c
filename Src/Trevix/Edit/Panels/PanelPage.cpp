// A side page whose body is one button panel.
#include "Src/Trevix/Edit/Panels/PanelPage.h"

CSPanelPage::CSPanelPage(const wchar_t* pszName) : CSTabPage(pszName)
{
}

// The child list names the member panel: it is emptied while the panel still exists.
CSPanelPage::~CSPanelPage()
{
    Free(true);
}

bool CSPanelPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    const wxRect rect(0, 0, m_rectInParent.width, m_rectInParent.height);
    if (!m_Panel.Create(this, nullptr, PANEL_ID, rect, PANEL_Z_ORDER))
        return false;
    AppendChild(&m_Panel);
    return true;
}

void CSPanelPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    if (m_Panel.m_nMemID)
        m_Panel.MoveSprite(wxRect(0, 0, rect.width, rect.height));
}
