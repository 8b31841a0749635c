// The mask tool page: its items and tools, keeping the items in step, and the item messages.
#include "Src/Mask/Pages/MaskToolPage.h"

#include <iterator>
#include <string>

#include "Lib/ImageCore/ColorSpace.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"
#include "Src/Dialogs/General/ColorPickerDlg.h"
#include "Src/Mask/Pages/MaskPage.h"
#include "Src/Settings/GlobalData.h"

// Builds the panel from a table of items and turns its messages into calls on the owning CMaskPage
// and its view. OnCreate loads the icon strip first, because the items and the tools both take
// their pictures from its cells; then come the panel, its items and the tools, which join the
// page's list. An item message enters through ProcessMessage, changes the view, the undo file or
// the current tool, and ends in UpdateInterface, which reads that state back and sets checks, icon
// and enabled buttons from it. m_pPage must be set before OnCreate, which fails without it.
const wxRect CMaskToolPage::PANEL_RECT(10, 10, 230, 110);

namespace
{
// Item kinds of the panel: a push button, and a button that stays pressed while checked.
constexpr uint8_t KIND_PUSH = 1;
constexpr uint8_t KIND_TOGGLE = 2;
// Five columns of this pitch take 175 of the panel's 230 pixels and three rows take 105 of its
// 110, so a fourth row would not fit.
constexpr int ITEM_SIDE = 35;

struct TOOL_ITEM
{
    uint32_t nID;
    int nColumn;
    int nRow;
    uint8_t nKind;
    // Index into the icon strip, given per item because it does not follow the grid: undo and redo
    // use cells 8 and 9, while desaturate and feather, a row above them, use 10 and 11.
    int nCell;
    const char* pszTipKey;
};
const TOOL_ITEM ITEMS[] = {
    {CMaskToolPage::ITEM_ORIGINAL, 0, 0, KIND_TOGGLE, 0, "maskviewOrginal"},
    {CMaskToolPage::ITEM_SHOW_NORMAL, 1, 0, KIND_TOGGLE, 1, "maskviewNormal"},
    {CMaskToolPage::ITEM_SHOW_BW, 2, 0, KIND_TOGGLE, 2, "maskviewBW"},
    {CMaskToolPage::ITEM_SHOW_MASK, 3, 0, KIND_TOGGLE, 3, "maskviewMask"},
    {CMaskToolPage::ITEM_SHOW_COLOR, 4, 0, KIND_TOGGLE, CMaskToolPage::COLOR_ICON_CELL, "maskviewColor"},
    {CMaskToolPage::ITEM_MODIFY_SELECT, 0, 1, KIND_TOGGLE, 5, "maskPolygonTool"},
    {CMaskToolPage::ITEM_FREE_PAINT, 1, 1, KIND_TOGGLE, 6, "maskPaintTool"},
    {CMaskToolPage::ITEM_REMATTE, 2, 1, KIND_TOGGLE, 7, "maskMattingTool"},
    {CMaskToolPage::ITEM_DESAT, 3, 1, KIND_TOGGLE, 10, "maskDesatTool"},
    {CMaskToolPage::ITEM_FEATHER, 4, 1, KIND_TOGGLE, 11, "maskFeatherTool"},
    {CMaskToolPage::ITEM_UNDO, 0, 2, KIND_PUSH, 8, "hisundo"},
    {CMaskToolPage::ITEM_REDO, 1, 2, KIND_PUSH, 9, "hisredo"},
};
// The task request beside redo, when a task service is configured; its icon is a picture of its own.
constexpr int TASK_ITEM_COLUMN = 2;
constexpr int TASK_ITEM_ROW = 2;
const wchar_t* const TASK_ICON = L"masktask.png";

// Reads the configuration anew on each call. AddItems asks once, to decide whether the item
// exists; OnSubmitTask asks again at the click, so an item made earlier does nothing once the host
// is empty.
bool HasTaskService()
{
    return !CSubmitTaskDlg::GetConfiguredService().szHost.empty();
}

// The item of each show mode 1..4.
const uint32_t SHOW_MODE_ITEMS[] = {CMaskToolPage::ITEM_SHOW_NORMAL, CMaskToolPage::ITEM_SHOW_BW,
                                    CMaskToolPage::ITEM_SHOW_MASK, CMaskToolPage::ITEM_SHOW_COLOR};

// The panel's plates start from the grey of this pixel of the round frame picture.
const wchar_t* const ROUND_FRAME = L"roundframe.png";
constexpr int PLATE_SAMPLE_X = 10;
constexpr int PLATE_SAMPLE_Y = 10;

// The exact colour the colour item's icon carries where the background colour goes.
const CPixel8 RECOLOUR_KEY(0, 0, 0, 255);
} // namespace

CMaskToolPage::CMaskToolPage(const wchar_t* pszName) : CSTabPage(pszName)
{
}

// The panel is a member child: the child list is emptied while it still exists.
CMaskToolPage::~CMaskToolPage()
{
    Free(true);
}

bool CMaskToolPage::OnCreate()
{
    if (!CSTabPage::OnCreate() || !m_pPage)
        return false;
    m_imgsIcons.Free();
    if (!m_imgsIcons.Create(g_App.m_BasicRes.GetSkinPath(L"masktool.png").c_str(), ICON_CELL_WIDTH))
        return false;
    if (!m_Panel.Create(this, nullptr, PANEL_ID, PANEL_RECT, PANEL_Z_ORDER))
        return false;
    m_Panel.SetBackground(false);
    // The frame picture is optional: when it does not load or has no pixel at the sample point,
    // the panel keeps its own light value and creation goes on. The size tests come before
    // GetPixel so that it is not asked for a pixel outside the picture.
    CHalvicImage8 frame;
    if (frame.LoadFile(g_App.m_BasicRes.GetResourcePath(ROUND_FRAME).c_str()) &&
        PLATE_SAMPLE_X < int(frame.m_nWidth) && PLATE_SAMPLE_Y < int(frame.m_nHeight))
        m_Panel.SetMinBackgroundLight(frame.GetPixel(PLATE_SAMPLE_X, PLATE_SAMPLE_Y).GetGray2());
    if (!AddItems())
        return false;
    AppendChild(&m_Panel);
    if (!CreateTools())
        return false;
    UpdateInterface();
    return true;
}

bool CMaskToolPage::AddItems()
{
    for (const TOOL_ITEM& item : ITEMS)
    {
        // The highest cell in the table is 11, so the strip must hold at least 12 cells, 288
        // pixels at 24 each; a shorter one fails the creation of the page.
        if (item.nCell >= m_imgsIcons.Size())
            return false;
        const wxRect rc(item.nColumn * ITEM_SIDE, item.nRow * ITEM_SIDE, ITEM_SIDE, ITEM_SIDE);
        if (!m_Panel.AddItem(item.nID, rc, item.nKind, nullptr, Str(item.pszTipKey),
                             m_imgsIcons[static_cast<unsigned>(item.nCell)]))
            return false;
    }
    // Having no service counts as success, but with one configured a missing task icon makes
    // OnCreate fail.
    if (!HasTaskService())
        return true;
    const wxRect rc(TASK_ITEM_COLUMN * ITEM_SIDE, TASK_ITEM_ROW * ITEM_SIDE, ITEM_SIDE, ITEM_SIDE);
    return m_imgTaskIcon.LoadFile(g_App.m_BasicRes.GetSkinPath(TASK_ICON).c_str()) &&
           m_Panel.AddItem(ITEM_SUBMIT_TASK, rc, KIND_PUSH, nullptr, Str("maskSubmitTask"), &m_imgTaskIcon);
}

// Each tool gets the id of its panel item; OnItemClicked relies on this when it hands the clicked
// id to FindTool.
bool CMaskToolPage::CreateTools()
{
    struct TOOL
    {
        CMaskTool* pTool;
        uint32_t nID;
        int nCell;
        const char* pszNameKey;
    };
    const TOOL rgTools[] = {
        {&m_ModifySelect, ITEM_MODIFY_SELECT, 5, "maskModify"}, {&m_FreePaint, ITEM_FREE_PAINT, 6, "maskPaintTool"},
        {&m_ReMatte, ITEM_REMATTE, 7, "maskMattingTool"},       {&m_Desat, ITEM_DESAT, 10, "maskDesatTool"},
        {&m_Feather, ITEM_FEATHER, 11, "maskFeatherTool"},
    };
    for (const TOOL& tool : rgTools)
    {
        tool.pTool->m_nControlKind = CMaskTool::CONTROL_PANEL;
        tool.pTool->m_pToolControl = &m_Panel;
        if (tool.nCell >= m_imgsIcons.Size() ||
            !tool.pTool->Create(tool.nID, m_imgsIcons[static_cast<unsigned>(tool.nCell)], Str(tool.pszNameKey)))
            return false;
        // Reached only after Create succeeded, so a tool that failed is not listed; those before
        // it stay in the list although OnCreate then returns false.
        m_pPage->AddTool(tool.pTool);
    }
    return true;
}

// ==================================================================== keeping the items in step

bool CMaskToolPage::RecolourIcon(const CHalvicImage8& cell, const CPixel16& colour, CHalvicImage8* pIcon)
{
    // Works on a copy, since painting the strip's own cell would use up its black key pixels and
    // the next colour would find nothing to replace.
    if (!pIcon || !pIcon->DuplicateFrom(&cell))
        return false;
    CPixel8 px;
    CColorSpace::PixelToSRGB8(&colour, &px, 1);
    // The icon stays opaque whatever alpha the background colour carries.
    px.a = RECOLOUR_KEY.a;
    for (uint32_t i = 0; i < pIcon->m_nTotalPixel; ++i)
        if (pIcon->m_pBits[i] == RECOLOUR_KEY)
            pIcon->m_pBits[i] = px;
    return true;
}

void CMaskToolPage::UpdateInterface()
{
    // Can be called before the panel is created; m_nMemID is still zero then.
    if (!m_pPage || !m_Panel.m_nMemID)
        return;
    CMaskView& view = m_pPage->GetView();
    // This item is of the toggle kind but acts only while held, so its check is dropped at every
    // update.
    m_Panel.CheckItem(ITEM_ORIGINAL, false);
    // Mode 1 belongs to index 0, so mode 3 checks ITEM_SHOW_MASK; a mode outside 1..4 leaves all
    // four unchecked.
    const int nMode = view.GetShowMode();
    for (int i = 0; i < int(std::size(SHOW_MODE_ITEMS)); ++i)
        m_Panel.CheckItem(SHOW_MODE_ITEMS[i], nMode == i + 1);

    CHalvicImage8 icon;
    if (COLOR_ICON_CELL < m_imgsIcons.Size() &&
        RecolourIcon(*m_imgsIcons[COLOR_ICON_CELL], view.GetBackgroundColour(), &icon))
        m_Panel.SetItemIcon(ITEM_SHOW_COLOR, &icon);

    CMaskHistory& history = m_pPage->GetHistory();
    m_Panel.EnableItem(ITEM_UNDO, history.CanUndo());
    m_Panel.EnableItem(ITEM_REDO, history.CanRedo());

    CSButton& btnReturn = m_pPage->GetReturnButton();
    // The button may not exist yet when OnCreate makes its first update. HaveModified runs only
    // once it does. Nothing here disables the button again, even after an undo back to the photo's
    // alpha.
    if (btnReturn.m_nMemID && m_pPage->HaveModified())
    {
        btnReturn.EnableButton(true);
        btnReturn.Check(true);
    }
}

// ==================================================================== item messages

void CMaskToolPage::OnItemClicked(uint32_t nItem)
{
    // Show modes come from the id's distance to ITEM_ORIGINAL: 3003 - 3000 gives mode 3. The show
    // ids must therefore stay consecutive and directly after it, and the tool ids must stay within
    // their own range.
    CMaskView& view = m_pPage->GetView();
    if (nItem == ITEM_ORIGINAL)
        view.SetOrgOpacity(0);
    else if (nItem >= ITEM_SHOW_NORMAL && nItem <= ITEM_SHOW_COLOR)
        view.SetShowMode(int(nItem - ITEM_ORIGINAL));
    else if (nItem >= ITEM_MODIFY_SELECT && nItem <= ITEM_FEATHER)
        m_pPage->SelectTool(m_pPage->FindTool(nItem));
    else if (nItem == ITEM_UNDO)
        m_pPage->Undo();
    else if (nItem == ITEM_REDO)
        m_pPage->Redo();
    else if (nItem == ITEM_SUBMIT_TASK)
        OnSubmitTask();
    UpdateInterface();
}

void CMaskToolPage::OnSubmitTask()
{
    if (!HasTaskService())
        return;
    CSubmitTaskDlg dlg;
    if (!dlg.Create(L"IDD_DLG_TASK", wxRect()))
        return;
    dlg.m_pImage = &m_pPage->GetDoc().m_imgSource;
    dlg.DoModal();
}

void CMaskToolPage::OnChooseColor()
{
    CMaskView& view = m_pPage->GetView();
    const CPixel16 colour = HalvicPickAColor(view.GetBackgroundColour());
    view.SetBackgroundColour(colour);
    view.SetShowMode(MV_SM_COLOR);
    // Keeps the 16-bit components as they are, not the sRGB bytes painted into the icon; alpha is
    // not stored.
    g_Data.WriteProfileInt(Profile::MaskBkColorR, colour.r);
    g_Data.WriteProfileInt(Profile::MaskBkColorG, colour.g);
    g_Data.WriteProfileInt(Profile::MaskBkColorB, colour.b);
    UpdateInterface();
}

bool CMaskToolPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && m_pPage)
    {
        const uint32_t nItem = static_cast<uint32_t>(pMes->wParam);
        if (pMes->nMessage == MSG_PANEL_CLICKED)
        {
            OnItemClicked(nItem);
        }
        else if (pMes->nMessage == MSG_PANEL_DOUBLE_CLICKED && nItem == ITEM_SHOW_COLOR)
        {
            OnChooseColor();
        }
        else if (pMes->nMessage == MSG_PANEL_PRESSED && nItem == ITEM_ORIGINAL)
        {
            // A panel press carries the item (never 0), its end 0; the page's key sends 1 and 0 the same way.
            m_pPage->GetView().SetOrgOpacity(pMes->lParam != 0 ? ORIGINAL_SHOWN : 0);
            UpdateInterface();
        }
    }
    // The result is the base's alone and does not tell whether an item message was handled above.
    return CSTabPage::ProcessMessage(pMes);
}
