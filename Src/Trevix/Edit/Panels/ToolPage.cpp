// The editor's tool palette: its buttons, the current tool and the buttons the document decides.
#include "Src/Trevix/Edit/Panels/ToolPage.h"

#include <string>

#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Page/EditPage.h"
#include "Src/Trevix/Tools/ToolManagement.h"

namespace
{
// The buttons by row, left to right: selections, then brushes and repairs, then the whole-picture tools (which exist
// only in the full palette).
constexpr int COLUMNS = 5;
constexpr int ROWS = 3;
// Rows 0 and 1 give ten buttons in every start mode; row 2 brings the full palette to fifteen.
constexpr int FIRST_FULL_ONLY_ROW = 2;
constexpr unsigned int BUTTON_IDS[ROWS][COLUMNS] = {
    {CToolManagement::ID_POLYGON_SEL, CToolManagement::ID_FREE_SEL, CToolManagement::ID_RECT_SEL,
     CToolManagement::ID_ROUND_SEL, CToolManagement::ID_COLOR_RANGE},
    {CToolManagement::ID_FREE_PAINT, CToolManagement::ID_CAMERA, CToolManagement::ID_SHAPE_CHANGE,
     CToolManagement::ID_REPAIR, CToolManagement::ID_REDEYE},
    {CToolManagement::ID_CROP, CToolManagement::ID_FREE_CROP, CToolManagement::ID_MOVE, CToolManagement::ID_TRANS,
     CToolManagement::ID_TEXT},
};
// The pixel of "roundframe.png" whose grey is the panel's least background light.
const wxPoint FRAME_LIGHT_PIXEL(10, 10);
} // namespace

// The five 30-pixel columns end at x 150, so this button at 160 to 190 stands clear of them and
// still fits the 200-pixel panel, level with the second row.
const wxRect CSToolPage::NO_TOOL_RECT(160, 30, BUTTON_SIZE, BUTTON_SIZE);

CSToolPage::CSToolPage(const wchar_t* pszName) : CSPanelPage(pszName)
{
}

CSToolPage::~CSToolPage() = default;

CSEditPage* CSToolPage::GetOwnPage() const
{
    // The class id is tested as a bit mask, and the cast to CSEditPage rests on that bit alone, so
    // the nearest ancestor carrying it must be an editor page.
    for (CSprite* p = GetParent(); p; p = p->GetParent())
        if (p->m_nClassID & SPRITE_KIND_EDIT_PAGE)
            return static_cast<CSEditPage*>(p);
    return nullptr;
}

CSEditPage* CSToolPage::GetCurEditingPage() const
{
    // The palette's own page serves only to reach the host. The page returned may be another one,
    // so callers must not take its view or palette for their own.
    CSEditPage* pOwn = GetOwnPage();
    return pOwn && pOwn->GetHost() ? pOwn->GetHost()->GetCurEditingPage() : nullptr;
}

// ==================================================================== creation

bool CSToolPage::OnCreate()
{
    if (!CSPanelPage::OnCreate())
        return false;
    if (!m_imgNoTool.LoadFile(g_App.m_BasicRes.GetSkinPath(L"no.png").c_str()))
        return false;
    // The base class laid the panel over the whole page; it is cut back to its fixed size here,
    // before the items are placed.
    m_Panel.MoveSprite(wxRect(0, 0, PANEL_WIDTH, PANEL_HEIGHT));
    m_Panel.SetBackground(false);
    const CHalvicImage8& frame = g_App.m_BasicRes.m_imgRoundFrame;
    // A frame picture that is missing or smaller than 11 x 11 has no pixel at (10, 10); the panel
    // then keeps the light it had.
    if (frame.m_pBits && static_cast<int>(frame.m_nWidth) > FRAME_LIGHT_PIXEL.x &&
        static_cast<int>(frame.m_nHeight) > FRAME_LIGHT_PIXEL.y)
        m_Panel.SetMinBackgroundLight(frame.GetPixel(FRAME_LIGHT_PIXEL.x, FRAME_LIGHT_PIXEL.y).GetGray2());
    if (!m_Panel.AddItem(NO_TOOL_ID, NO_TOOL_RECT, KIND_BUTTON, nullptr, Str("notool"), &m_imgNoTool))
        return false;
    m_Panel.EnableItem(NO_TOOL_ID, false);
    const CSEditPage* pPage = GetOwnPage();
    // A page with no owner or no host counts as full, so the third row is left out only when a
    // host names another start mode.
    const bool bFull = !pPage || !pPage->GetHost() || pPage->GetHost()->GetStartMode() == FULL_PALETTE_START_MODE;
    for (int r = 0; r < ROWS; ++r)
    {
        if (r >= FIRST_FULL_ONLY_ROW && !bFull)
            break;
        for (int c = 0; c < COLUMNS; ++c)
            if (!AddTool(g_Tools.GetTool(BUTTON_IDS[r][c]), c, r))
                return false;
    }
    m_nFrameCount = 0;
    return true;
}

bool CSToolPage::AddTool(CTool* pTool, int nCol, int nRow)
{
    // A tool id the registry does not know ends here, and through OnCreate makes the creation of
    // the whole page fail.
    if (!pTool)
        return false;
    // Column 4, row 2 gives (120, 60, 30, 30), whose lower edge at 90 is the panel's height.
    const wxRect rc(BUTTON_SIZE * nCol, BUTTON_SIZE * nRow, BUTTON_SIZE, BUTTON_SIZE);
    if (!m_Panel.AddItem(pTool->m_nID, rc, KIND_TOOL, nullptr, pTool->m_szName, pTool->m_pIcon))
        return false;
    m_Panel.EnableItem(pTool->m_nID, !g_Tools.IsShell(pTool));
    return true;
}

void CSToolPage::MoveSprite(const wxRect& rect)
{
    // The base stretches the panel to the page's size, so the fixed size has to be set after this
    // call.
    CSPanelPage::MoveSprite(rect);
    if (m_Panel.m_nMemID)
        m_Panel.MoveSprite(wxRect(0, 0, PANEL_WIDTH, PANEL_HEIGHT));
}

// ==================================================================== messages

bool CSToolPage::RenderBaseLayer(unsigned int now)
{
    // The count goes up before the test, so the first request comes with pass 30, not with the
    // first pass. The work is posted because this runs on the render thread.
    if (++m_nFrameCount % UPDATE_PERIOD == 0)
        PostMessage(MSG_UPDATE_TOOLS, UPDATE_PERIOD, 0, this);
    return CSPanelPage::RenderBaseLayer(now);
}

bool CSToolPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes->nMessage == MSG_UPDATE_TOOLS)
        UpdateTools();
    else if (pMes->nMessage == MSG_PANEL_CLICKED && pMes->pFrom == &m_Panel)
    {
        const auto nID = static_cast<unsigned int>(pMes->wParam);
        CTool* pTool = g_Tools.GetTool(nID);
        if (nID == NO_TOOL_ID)
            SelectTool(nullptr);
        else if (pTool && !g_Tools.IsShell(pTool) && nID == CToolManagement::ID_COLOR_RANGE)
        {
            // The colour-range tool is a command, not a mode: it runs its dialog on entering and is put away at once.
            pTool->OnEnterTool();
            // The colour-range tool was entered without being set in the view, so this call makes
            // whatever was current before the click leave.
            SelectTool(nullptr);
        }
        else if (pTool && !g_Tools.IsShell(pTool))
            SelectTool(pTool);
    }
    return CSPanelPage::ProcessMessage(pMes);
}

// ==================================================================== the current tool

void CSToolPage::SelectTool(CTool* pTool)
{
    // Everything below acts on the current page's view and palette, so a call on another page's
    // palette moves the check mark there and not here.
    CSEditPage* pPage = GetCurEditingPage();
    // A shell has nothing to do: it never becomes current, and the current tool stays.
    if (!pPage || g_Tools.IsShell(pTool))
        return;
    CSEditView& view = pPage->GetView();
    CSToolPage& palette = pPage->GetToolPage();
    if (CPreviewObject* pCurrent = view.GetObject())
    {
        // Asked before anything changes: an object that must stay keeps the view, the checked
        // button and the no-tool button as they are, even when pTool is null.
        if (pCurrent->InDisable())
            return;
        if (CTool* pLeaving = CTool::FromObject(pCurrent))
            pLeaving->OnLeaveTool();
    }
    // View and palette both name the tool before it is asked to enter; the null call below finds
    // it there when the tool refuses.
    view.SetObject(pTool);
    palette.m_pCurTool = pTool;
    palette.m_Panel.ResetCheck();
    if (pTool)
    {
        // The inner call passes null and so cannot come back into this branch: the nesting ends
        // after one level.
        if (!pTool->OnEnterTool())
        {
            // The refused tool is current for the moment, so putting it away runs its leave hook once.
            SelectTool(nullptr);
            return;
        }
        palette.m_Panel.CheckItem(pTool->m_nID, true);
        palette.m_Panel.EnableItem(NO_TOOL_ID, true);
    }
    else
        palette.m_Panel.EnableItem(NO_TOOL_ID, false);
}

void CSToolPage::UpdateTools()
{
    CSEditPage* pPage = GetCurEditingPage();
    if (!pPage)
        return;
    COVDoc& doc = pPage->GetDoc();
    bool bSingleLayer = false;
    bool bFloating = false;
    {
        // Both facts are read under one hold of the document's lock, so they describe the same
        // state; the panel is touched after the lock is released.
        std::lock_guard<std::recursive_mutex> docLock(doc.m_csLock);
        bSingleLayer = doc.GetLayerCount() == 1;
        const std::shared_ptr<COVLayer> pLayer = doc.GetCurLayer();
        bFloating = pLayer && pLayer->m_bFloating;
    }
    // The document's answer alone is not enough: without IsBuilt a one-layer document would switch
    // on the button of a tool that AddTool had disabled as a shell.
    m_Panel.EnableItem(CToolManagement::ID_FREE_CROP, bSingleLayer && g_Tools.IsBuilt(CToolManagement::ID_FREE_CROP));
    for (unsigned int nID : {CToolManagement::ID_MOVE, CToolManagement::ID_TRANS})
        m_Panel.EnableItem(nID, bFloating && g_Tools.IsBuilt(nID));
}
