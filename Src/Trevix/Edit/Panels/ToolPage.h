// CSToolPage: the editor's tool palette, the first side page of an editor page: a 200 x 90 panel of 30-pixel tool
// buttons (three rows of five in start mode 0, the first two rows otherwise) and the no-tool button. SelectTool is the
// one way the current tool of the current editor page's view changes: a click on a button, Escape in the view, the
// page's selection and paste commands, the main window's tool reset and the page's closing all go through it. Every
// 30th render pass asks for UpdateTools, which greys out the buttons the document cannot use; a tool still a shell
// (not built, CToolManagement) keeps its button disabled and is never made current.
// Threads: main thread; RenderBaseLayer runs on the render thread and only counts and posts.
#pragma once

#include <atomic>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Panels/PanelPage.h"

class CSEditPage;
class CSEditView;
class CTool;

class CSToolPage : public CSPanelPage
{
public:
    // The no-tool button: its id and place.
    static constexpr unsigned int NO_TOOL_ID = 99999;
    static const wxRect NO_TOOL_RECT;
    // Button size, the panel's size, and the start mode in which the third row (crop ... text) exists.
    static constexpr int BUTTON_SIZE = 30;
    static constexpr int PANEL_WIDTH = 200;
    static constexpr int PANEL_HEIGHT = 90;
    static constexpr int FULL_PALETTE_START_MODE = 0;
    // Render passes between two button updates, and the message the pass posts for one (parameter: the period).
    static constexpr int UPDATE_PERIOD = 30;
    static constexpr unsigned int MSG_UPDATE_TOOLS = 101;
    // Panel item kinds: the no-tool button and the checkable tool buttons.
    static constexpr uint8_t KIND_BUTTON = 1;
    static constexpr uint8_t KIND_TOOL = 2;

    explicit CSToolPage(const wchar_t* pszName);
    ~CSToolPage() override;

    // The panel, the no-tool button (disabled) and the tool buttons of the registry. False when "no.png" does not
    // load or an item cannot be made.
    bool OnCreate() override;
    // The tool's button at column nCol, row nRow: id and icon from the tool, its name as the tip; disabled while the
    // tool is a shell. False when the panel cannot make it.
    bool AddTool(CTool* pTool, int nCol, int nRow);
    using CSPanelPage::MoveSprite;
    // The page moves; the panel stays at (0, 0) with its own size.
    void MoveSprite(const wxRect& rect) override;
    // Counts the pass; every UPDATE_PERIOD-th posts MSG_UPDATE_TOOLS to the page itself.
    bool RenderBaseLayer(unsigned int now) override;
    // MSG_UPDATE_TOOLS: UpdateTools. The panel's click: the no-tool button selects none; a tool button selects its
    // tool, except the colour-range tool, which runs at once and leaves no tool current. Then the base handling.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Makes the tool current in the current editor page's view (null: none). The current object leaves first
    // unless it must stay (InDisable: then nothing changes at all); a tool that refuses to enter, or a shell, ends
    // with no tool current. The checked button and the no-tool button follow.
    void SelectTool(CTool* pTool);
    // Enables the free crop button for a one-layer document, move and free transform for a floating current layer
    // (each only while its tool is built); the current tool stays current.
    void UpdateTools();
    // The tool this palette made current last, while it still is; null when none.
    CTool* GetCurTool() const { return m_pCurTool; }
    int GetFrameCount() const { return m_nFrameCount; }

private:
    // The editor page the palette belongs to; null before it joined one.
    CSEditPage* GetOwnPage() const;
    // The main window's current editor page (through the palette's own page's host); null when none is current.
    CSEditPage* GetCurEditingPage() const;

    CHalvicImage8 m_imgNoTool;    // "no.png"
    std::atomic<int> m_nFrameCount{0}; // render passes since creation (counted on the render thread)
    CTool* m_pCurTool = nullptr;  // not owned
};
