// The editor page: creation, layout, shortcuts and the closing questions.
#include "Src/Trevix/Edit/Page/EditPage.h"

#include <algorithm>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"

namespace
{
// Creation rectangle of the children; LayOut gives them their places.
const wxRect CHILD_CREATE_RECT(0, 0, 100, 100);
} // namespace

CSEditPage::CSEditPage(const wchar_t* pszName, IEditPageHost* pHost)
    : CSTabPage(pszName), m_MetaData(0, 0), m_AdjustPage(L""), m_HistoryPage(L""), m_LayerPage(L""),
      m_MaskPage(L""), m_ToolPage(L""), m_SavedStep(m_History), m_pHost(pHost)
{
    m_nClassID |= SPRITE_KIND_EDIT_PAGE;
}

// The child list names member sprites: it is emptied while they still exist, so the base destructor does not walk
// it. The members then go in reverse order of declaration: tool palette, saved-masks, layers and history panels,
// command strip, side-panel stack, view, undo store, metadata, document.
CSEditPage::~CSEditPage()
{
    Free(true);
}

bool CSEditPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;

    m_View.SetPluginPage(m_bPluginPage);
    if (!m_View.Create(this, nullptr, VIEW_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_View);
    m_View.MoveSprite(STRIP_WIDTH, 0, std::max(w - VIEW_MARGIN, 0), h);
    m_View.SetDoc(&m_Doc);
    m_View.UpdateHistogram();

    m_AdjustPage.SetName(Str("touchup"));
    m_AdjustPage.m_pEditPage = this;
    if (!m_AdjustPage.Create(this, nullptr, ADJUST_PAGE_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_AdjustPage);
    m_AdjustPage.MoveSprite(wxRect(0, 0, STRIP_WIDTH, h));

    if (!m_Frames.Create(this, nullptr, FRAMES_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Frames);

    m_ToolPage.SetName(Str("tools"));
    if (m_Frames.AddPage(&m_ToolPage, TOOLS_PRIORITY, TOOLS_HEIGHT) < 0)
        return false;
    // Only the album's own start edits layered documents; the plug-in modes and a photo given on the command line
    // have no layers panel.
    if (m_pHost && m_pHost->GetStartMode() == LAYERS_START_MODE)
    {
        m_LayerPage.SetDoc(&m_Doc, &m_History);
        m_LayerPage.SetName(Str("layers"));
        if (m_Frames.AddPage(&m_LayerPage, LAYERS_PRIORITY, LAYERS_HEIGHT) < 0)
            return false;
        m_LayerPage.UpdateList();
    }
    m_MaskPage.SetDoc(&m_Doc);
    m_MaskPage.SetName(Str("masks"));
    if (m_Frames.AddPage(&m_MaskPage, MASKS_PRIORITY, MASKS_HEIGHT) < 0)
        return false;
    m_MaskPage.UpdateList();

    if (!m_History.Create(&m_Doc))
        return false;
    m_History.m_pStatus = &m_SavedStep;
    m_HistoryPage.SetDoc(&m_Doc, &m_History);
    m_History.m_pPage = &m_HistoryPage;
    m_HistoryPage.SetName(Str("history"));
    if (m_Frames.AddPage(&m_HistoryPage, HISTORY_PRIORITY, HISTORY_HEIGHT) < 0)
        return false;
    m_Frames.MoveSprite(std::max(w - FRAMES_WIDTH, 0), 0, FRAMES_WIDTH, h);

    RegisterHotkeys();
    return true;
}

void CSEditPage::RegisterHotkeys()
{
    if (!m_pTopWnd)
        return;
    for (unsigned int nKey : {'A', 'D', 'I', 'C', 'V', 'Z', 'Y'})
        m_pTopWnd->RegisterHotkey(this, nKey, /*bShift=*/false, /*bAlt=*/false, /*bCtrl=*/true);
    m_pTopWnd->RegisterHotkey(this, KEY_F2, /*bShift=*/true, /*bAlt=*/false, /*bCtrl=*/true);
}

// ==================================================================== layout and drawing

void CSEditPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    LayOut(rect.width, rect.height);
}

void CSEditPage::MoveSprite(int x, int y, int w, int h)
{
    MoveSprite(wxRect(x, y, w, h));
}

void CSEditPage::LayOut(int w, int h)
{
    // Before creation (and after a failed one) the children have no place to take.
    if (m_View.m_nMemID)
        m_View.MoveSprite(STRIP_WIDTH, 0, std::max(w - VIEW_MARGIN, 0), h);
    if (m_AdjustPage.m_nMemID)
        m_AdjustPage.MoveSprite(wxRect(0, 0, STRIP_WIDTH, h));
    if (m_Frames.m_nMemID)
        m_Frames.MoveSprite(std::max(w - FRAMES_WIDTH, 0), 0, FRAMES_WIDTH, h);
}

bool CSEditPage::RenderBaseLayer(unsigned int now)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return CSTabPage::RenderBaseLayer(now);
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, g_App.m_Skin.m_rgSkinColor[BACKGROUND_SKIN_GREY]);
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSEditPage::Free(bool bAll)
{
    // The writer reads the document until it ends.
    CancelSwapOut();
    if (bAll)
        RemoveMemoryFile();
    m_Doc.Free();
    m_View.Free(bAll);
    CSTabPage::Free(bAll);
}

void CSEditPage::OnDocumentChanged()
{
    ++m_nDocumentChanges;
    m_MaskPage.UpdateList();
    m_MaskPage.UpdateInterface();
    m_LayerPage.UpdateList();
    m_LayerPage.UpdateInterface();
}

// ==================================================================== shortcuts

void CSEditPage::PostCommand(uint32_t nCommand)
{
    PostMessage(MSG_MENU_COMMAND, nCommand, 0, this);
}

void CSEditPage::OnKeyDown(wxKeyEvent& evt)
{
    if (!evt.ControlDown())
        return;
    const int nKey = evt.GetKeyCode();
    // The selection commands and paste act on the document, not through a tool: the tool is put down first.
    auto dropTool = [this] { m_ToolPage.SelectTool(nullptr); };
    switch (nKey)
    {
    case 'A':
        dropTool();
        PostCommand(CMD_SELECT_ALL);
        break;
    case 'D':
        dropTool();
        PostCommand(CMD_DROP_SELECTION);
        break;
    case 'I':
        dropTool();
        PostCommand(CMD_INVERT_SELECTION);
        break;
    case 'C':
        PostCommand(CMD_COPY);
        break;
    case 'V':
        dropTool();
        PostCommand(CMD_PASTE);
        break;
    case 'Z':
    case 'Y':
        // A tool in the middle of its work owns the document's state; undo and redo wait until it is put down.
        if (!m_View.GetObject() && !m_View.IsToolActive())
            PostCommand(nKey == 'Z' ? CMD_UNDO : CMD_REDO);
        break;
    default:
        if (static_cast<unsigned int>(nKey) == KEY_F2 && evt.ShiftDown())
            PostCommand(CMD_DEBLUR);
        break;
    }
}

// ==================================================================== commands

bool CSEditPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_SWAP_WRITTEN)
        OnSwapOutWritten(pMes->wParam, pMes->lParam == 1);
    if (!pMes || pMes->nMessage != MSG_MENU_COMMAND)
        return CSTabPage::ProcessMessage(pMes);
    const uint32_t nCommand = static_cast<uint32_t>(pMes->wParam);
    // A swapped-out page has no document to work on, and one being written out must not change: only closing,
    // which brings it back first, gets through.
    if ((m_bSwapped || IsSwapOutPending()) && nCommand != CMD_CLOSE_PAGE)
        return CSTabPage::ProcessMessage(pMes);
    // Closing frees and deletes this page: the base handling comes first and nothing touches the page afterwards.
    if (nCommand == CMD_CLOSE_PAGE)
    {
        const bool bResult = CSTabPage::ProcessMessage(pMes);
        CEditCommandRoutes::Run(*this, nCommand);
        return bResult;
    }
    CEditCommandRoutes::Run(*this, nCommand);
    return CSTabPage::ProcessMessage(pMes);
}

void CSEditPage::OnSaveCommand()
{
    // The current tool lets go of the document before the dialog writes it.
    if (m_pHost)
        m_pHost->ResetTool();
    m_View.OnSave();
}

void CSEditPage::StartExtraction(int nKind)
{
    if (!m_pHost)
        return;
    const CHalvicImage16* pImage = m_Doc.GetCurImage();
    if (!pImage || !pImage->m_pBits)
        return;
    // The matting page copies the image, so the layer stays the page's own.
    m_pHost->MaskImage(*pImage, nKind, &OnMaskingOverFromDoc, m_Doc.m_szPath[0] ? m_Doc.m_szPath : nullptr);
}

void CSEditPage::AfterChangeToCurPage()
{
    m_AdjustPage.AfterChangeToCurPage();
}

// ==================================================================== closing

bool CSEditPage::OnClose()
{
    if (m_pHost)
        m_pHost->ResetTool();
    if (m_pTopWnd)
        m_pTopWnd->UnRegisterHotkey(this);
    if (IsUnchanged() || !m_pHost)
        return true;
    // The changes are asked about, and maybe saved or handed back, from the document itself: a swapped-out page
    // whose file cannot be read back stays open rather than lose them.
    if (!RecoverMemory())
        return StayOpen();
    if (!m_bPluginPage && !IsVisible(false))
        m_pHost->ShowPage(this);
    const int nAnswer = m_pHost->AskUser(Str(m_bPluginPage ? "pluginapplyask" : "onclosesave"),
                                         IEditPageHost::ICON_QUESTION, IEditPageHost::BUTTONS_YES_NO_CANCEL);
    // Only Yes and No end the question: Cancel, the box's close button, Escape and a box that could not be shown
    // keep the page open with its changes.
    if (nAnswer != IEditPageHost::ANSWER_YES && nAnswer != IEditPageHost::ANSWER_NO)
        return StayOpen();
    if (m_bPluginPage)
    {
        if (nAnswer == IEditPageHost::ANSWER_YES)
            OnPluginApply();
        return true;
    }
    if (nAnswer == IEditPageHost::ANSWER_NO)
        return true;
    m_View.OnSave();
    // Only a save that went through lets the page close.
    return IsUnchanged() || StayOpen();
}

bool CSEditPage::StayOpen()
{
    RegisterHotkeys();
    return false;
}

void CSEditPage::OnPluginApply()
{
    if (!m_pHost || !RecoverMemory())
        return;
    std::lock_guard<std::recursive_mutex> docLock(m_Doc.m_csLock);
    const std::shared_ptr<COVLayer> pLayer = m_Doc.GetLayer(0);
    if (pLayer && pLayer->m_Bmp.m_pBits)
        m_pHost->SaveResultToPlugin(pLayer->m_Bmp);
}
