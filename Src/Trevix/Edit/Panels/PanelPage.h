// CSPanelPage: a side page of the editor whose body is one button panel covering the whole page (child id 1). The
// tools, layers, saved-masks and history pages derive from it and fill the panel with their own items.
// Threads: main thread; the panel draws on the render thread.
#pragma once

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"

class CSPanelPage : public CSTabPage
{
public:
    static constexpr unsigned int PANEL_ID = 1;
    static constexpr int PANEL_Z_ORDER = 2;

    explicit CSPanelPage(const wchar_t* pszName);
    ~CSPanelPage() override;

    // The panel, laid over the whole page; false when it cannot be made.
    bool OnCreate() override;
    using CSTabPage::MoveSprite;
    // The panel follows the page's size.
    void MoveSprite(const wxRect& rect) override;

    CPanelSprite& GetPanel() { return m_Panel; }

protected:
    CPanelSprite m_Panel;
};
