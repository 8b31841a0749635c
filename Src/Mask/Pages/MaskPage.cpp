// The matting page base: opening, creation and layout, keys, tool selection, the worker protocol of the runs, the
// progress bar, undo and redo, and the return and Cancel roads to the opener's callback.
//
// Keys (also as hotkeys while another sprite has the focus); with Ctrl held only Z and Y count:
//   Ctrl+Z undo, Ctrl+Y redo, Esc puts the tool down, Space the page's default action,
//   A held: the tool page's original item pressed (97, 1) and, on release, let go (97, 0),
//   S D F G: the show-mode items 3001..3004, Z X C V B: the tool items 3020..3024 (96).
#include "Src/Mask/Pages/MaskPage.h"

#include <algorithm>
#include <climits>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"
#include "Src/Dialogs/Framework/AlgorithmDialog.h"
#include "Src/Mask/Tools/MaskTool.h"

const wxRect CMaskPage::RETURN_RECT_FROM_CORNER(245, 85, 154, 80);
const wxRect CMaskPage::CANCEL_RECT_FROM_CORNER(84, 85, 75, 80);

namespace
{
IMaskPageHost* g_pMaskPageHost = nullptr;

// Creation rectangle of the children; LayOut gives them their places.
const wxRect CHILD_CREATE_RECT(0, 0, 100, 100);
const wchar_t* const RETURN_ICON = L"ok.png";

// The page's keys without Ctrl that click a tool-page item.
struct KEY_ITEM
{
    int nKey;
    uint32_t nItem;
};
const KEY_ITEM CLICK_KEYS[] = {
    {'S', CMaskToolPage::ITEM_SHOW_NORMAL},   {'D', CMaskToolPage::ITEM_SHOW_BW},
    {'F', CMaskToolPage::ITEM_SHOW_MASK},     {'G', CMaskToolPage::ITEM_SHOW_COLOR},
    {'Z', CMaskToolPage::ITEM_MODIFY_SELECT}, {'X', CMaskToolPage::ITEM_FREE_PAINT},
    {'C', CMaskToolPage::ITEM_REMATTE},       {'V', CMaskToolPage::ITEM_DESAT},
    {'B', CMaskToolPage::ITEM_FEATHER},
};
// The original item is held while this key is.
constexpr int HOLD_ORIGINAL_KEY = 'A';
constexpr int UNDO_KEY = 'Z';
constexpr int REDO_KEY = 'Y';
// The press message's parameter: the key went down, or came up.
constexpr int64_t KEY_PRESSED = 1;
constexpr int64_t KEY_RELEASED = 0;

// The message box's answer to a yes-no question.
constexpr int ANSWER_YES = 5103;

IAlgorithmWorker* Worker()
{
    return CAlgorithmDialog::GetWorker();
}
} // namespace

CMaskPage::CMaskPage(const wchar_t* pszName) : CSTabPage(pszName), m_ToolPage(L"")
{
    m_nClassID |= SPRITE_KIND_MASK_PAGE;
}

// The child list names member sprites: it is emptied while they still exist. The members then go in reverse order:
// tool list, tool page, view, undo file, document, return button, status line, Cancel, side column.
CMaskPage::~CMaskPage()
{
    Free(true);
}

void CMaskPage::SetHost(IMaskPageHost* pHost)
{
    g_pMaskPageHost = pHost;
}

IMaskPageHost* CMaskPage::GetHost()
{
    return g_pMaskPageHost;
}

// ==================================================================== opening and creation

bool CMaskPage::PreCreate(const CHalvicImage16* pImage, MaskReturnFn pfnCallback)
{
    m_pfnCallback = pfnCallback;
    if (!m_Doc.Create(pImage) || !m_History.Create(&m_Doc))
        return false;
    // The undo file tells the tool page after every recorded, undone or redone step.
    m_History.m_pPage = &m_ToolPage;
    return true;
}

bool CMaskPage::OpenIn(CSTabFrame& frame, const CHalvicImage16* pImage, MaskReturnFn pfnCallback, const wchar_t* pszPath,
                       CSTabPage* pOpener)
{
    if (!PreCreate(pImage, pfnCallback) || frame.AddPage(this) < 0)
        return false;
    m_Doc.SetPath(pszPath);
    m_pOpenerPage = pOpener;
    // The frame lets nobody switch away from a matting page, so the page is made current by force.
    return frame.SetCurPage(this, /*bForce=*/true);
}

bool CMaskPage::OnCreate()
{
    if (!CSTabPage::OnCreate())
        return false;
    const int w = m_rectInParent.width;
    const int h = m_rectInParent.height;

    m_View.SetInterface(&m_Doc, &m_History);
    m_View.SetPageSeam(this);
    m_View.m_pPage = this;
    if (!m_View.Create(this, nullptr, VIEW_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_View);
    m_View.MoveSprite(0, 0, std::max(w - SIDE_WIDTH, 0), std::max(h - STATUS_HEIGHT, 0));
    m_View.FindBestFit();

    if (!m_Frames.Create(this, nullptr, FRAMES_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER))
        return false;
    AppendChild(&m_Frames);
    OnAddPage();
    m_ToolPage.m_pPage = this;
    m_ToolPage.SetName(Str("pagemaskgeneraltool"));
    if (m_Frames.AddPage(&m_ToolPage, TOOL_PAGE_PRIORITY, TOOL_PAGE_HEIGHT) < 0)
        return false;

    if (!m_btnReturn.Create(this, nullptr, RETURN_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER, Str("maskreturn"), RETURN_ICON,
                            /*bIconAbove=*/true) ||
        !m_btnCancel.Create(this, nullptr, CANCEL_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER, Str("Cancel"), nullptr,
                            /*bIconAbove=*/false) ||
        !m_Status.Create(this, nullptr, STATUS_ID, CHILD_CREATE_RECT, CHILD_Z_ORDER, L"", STATUS_STYLE,
                         STATUS_FONT_SIZE))
        return false;
    AppendChild(&m_btnReturn);
    AppendChild(&m_btnCancel);
    AppendChild(&m_Status);
    m_Status.ShowSprite(true);
    // Nothing to return until the alpha changed: the tool page enables the button from then on.
    m_btnReturn.EnableButton(false);
    m_ToolPage.UpdateInterface();

    LayOut(w, h);
    RegisterHotkeys();
    // Step 0, the document as opened, is written in the background from the source copy, which equals the working
    // image now and never changes: a large photo's record takes seconds the user need not wait for.
    if (!m_History.BackupFirstInBackground(m_Doc.m_imgSource))
        return false;
    UpdateInterface();
    return true;
}

void CMaskPage::RegisterHotkeys()
{
    if (!m_pTopWnd)
        return;
    for (int nKey : {UNDO_KEY, REDO_KEY})
        m_pTopWnd->RegisterHotkey(this, static_cast<unsigned int>(nKey), /*bShift=*/false, /*bAlt=*/false,
                                  /*bCtrl=*/true);
    for (int nKey : {int(WXK_SPACE), int('A'), int('S'), int('D'), int('F'), int('G'), int('Z'), int('X'), int('C'),
                      int('V'), int('B'), int(WXK_ESCAPE)})
        m_pTopWnd->RegisterHotkey(this, static_cast<unsigned int>(nKey), /*bShift=*/false, /*bAlt=*/false,
                                  /*bCtrl=*/false);
}

bool CMaskPage::OnClose()
{
    if (m_pTopWnd)
        m_pTopWnd->UnRegisterHotkey(this);
    SelectTool(nullptr);
    if (IAlgorithmWorker* pWorker = Worker())
    {
        pWorker->Abort();
        pWorker->WaitWhileBusy();
        if (pWorker->GetCallSprite() == this)
            pWorker->SetCallSprite(nullptr);
    }
    m_bRunPending = false;
    m_bRePreview = false;
    return true;
}

// ==================================================================== layout and drawing

void CMaskPage::MoveSprite(const wxRect& rect)
{
    CSTabPage::MoveSprite(rect);
    LayOut(rect.width, rect.height);
}

void CMaskPage::MoveSprite(int x, int y, int w, int h)
{
    MoveSprite(wxRect(x, y, w, h));
}

void CMaskPage::LayOut(int w, int h)
{
    const int nLeftWidth = std::max(w - SIDE_WIDTH, 0);
    // Before creation (and after a failed one) the children have no place to take.
    if (m_View.m_nMemID)
        m_View.MoveSprite(0, 0, nLeftWidth, std::max(h - STATUS_HEIGHT, 0));
    if (m_Status.m_nMemID)
        m_Status.MoveSprite(0, h - STATUS_HEIGHT, nLeftWidth, STATUS_HEIGHT);
    if (m_Frames.m_nMemID)
        m_Frames.MoveSprite(nLeftWidth, 0, SIDE_WIDTH, std::max(h - BUTTON_STRIP_HEIGHT, 0));
    for (auto [pButton, rc] : {std::make_pair(&m_btnReturn, RETURN_RECT_FROM_CORNER),
                               std::make_pair(&m_btnCancel, CANCEL_RECT_FROM_CORNER)})
        if (pButton->m_nMemID)
            pButton->MoveSprite(w - rc.x, h - rc.y, rc.width, rc.height);
    m_bProgressDirty = true;
}

bool CMaskPage::RenderBaseLayer(unsigned int now)
{
    if (!m_bmpCavas.m_pBits)
        return CSTabPage::RenderBaseLayer(now);
    bool bDrawn = false;
    if (m_bRedraw)
    {
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, g_App.m_Skin.m_rgSkinColor[SKIN_GROUND]);
        UpdateRectangle(wxRect(), true);
        m_bRedraw = false;
        m_bProgressDirty = true;
        bDrawn = true;
    }
    if (m_bProgressShown && m_bProgressDirty.exchange(false))
    {
        DrawProgress();
        bDrawn = true;
    }
    return bDrawn;
}

void CMaskPage::DrawProgress()
{
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    const wxRect rcBar(w - PROGRESS_RIGHT, h - PROGRESS_BOTTOM, PROGRESS_WIDTH, PROGRESS_HEIGHT);
    const wxRect rcDraw = rcBar.Intersect(wxRect(0, 0, w, h));
    if (rcDraw.IsEmpty())
        return;
    const CPixel8 ground = g_App.m_Skin.m_rgSkinColor[SKIN_GROUND];
    const CPixel8 dash = g_App.m_Skin.m_rgSkinColor[SKIN_DASH];
    const int nProgress = m_nProgress;
    // Dashes from the bar's left edge up to left + width x percent (inclusive), kept inside the bar.
    const int nLastDash = nProgress > 0 ? rcBar.x + PROGRESS_WIDTH * nProgress / 100 : INT_MIN;
    for (int y = rcDraw.y; y < rcDraw.y + rcDraw.height; ++y)
    {
        CPixel8* pRow = m_bmpCavas.GetBuffer(0, y);
        const bool bDashRow = y - rcBar.y < PROGRESS_DASH_ROWS;
        for (int x = rcDraw.x; x < rcDraw.x + rcDraw.width; ++x)
            pRow[x] = bDashRow && x <= nLastDash && x % DASH_PERIOD < DASH_ON ? dash : ground;
    }
    UpdateRectangle(rcDraw, true);
}

void CMaskPage::SetProgress(int nPercent)
{
    const int n = std::clamp(nPercent, 0, 100);
    if (m_nProgress.exchange(n) != n)
    {
        m_bProgressShown = true;
        m_bProgressDirty = true;
    }
}

void CMaskPage::Free(bool bAll)
{
    // The view lets go of its tool first: the tools go with the tool page, before the view.
    if (m_View.m_nMemID && m_View.GetTool())
        m_View.SelectTool(nullptr);
    if (bAll)
        for (CMaskTool* pTool : m_rgpTools)
            if (pTool->m_pOptionBar)
                pTool->m_pOptionBar->Free(true);
    m_rgpTools.clear();
    CSTabPage::Free(bAll);
}

// ==================================================================== tools

void CMaskPage::AddTool(CMaskTool* pTool)
{
    if (pTool)
        m_rgpTools.push_back(pTool);
}

CMaskTool* CMaskPage::FindTool(unsigned int nID) const
{
    for (CMaskTool* pTool : m_rgpTools)
        if (pTool->GetID() == nID)
            return pTool;
    return nullptr;
}

void CMaskPage::ResetToolCheck()
{
    for (CMaskTool* pTool : m_rgpTools)
        pTool->CheckTool(false);
}

bool CMaskPage::SelectTool(CMaskTool* pTool)
{
    if (!OnSelectTool(pTool))
        return false;
    if (pTool && pTool == m_View.GetTool())
        return SelectTool(nullptr);
    if (!m_View.SelectTool(pTool))
        return false;
    ResetToolCheck();
    if (!pTool)
    {
        m_Status.SetText(L"");
        return true;
    }
    pTool->m_pDoc = &m_Doc;
    pTool->m_pView = &m_View;
    if (!pTool->OnEnterTool())
    {
        SelectTool(nullptr);
        m_Status.SetText(L"");
        return false;
    }
    pTool->CheckTool(true);
    const std::wstring szName(pTool->GetName());
    std::wstring szShown(szName.size() + 1, L'\0');
    RemoveLines(szName.c_str(), szShown.data());
    m_Status.SetText(szShown.c_str());
    return true;
}

wchar_t* CMaskPage::RemoveLines(const wchar_t* pszText, wchar_t* pszOut)
{
    wchar_t* pOut = pszOut;
    for (const wchar_t* p = pszText; p && *p; ++p)
    {
        if (*p != L'\\')
        {
            *pOut++ = *p;
            continue;
        }
        if (!p[1])
            break;
        *pOut++ = L' ';
        ++p;
    }
    *pOut = L'\0';
    return pszOut;
}

// ==================================================================== runs

void CMaskPage::Preview()
{
    // While the page's run is out (running, or ended with its end message still on the way) the request waits for
    // that end: one abort, then one new run. A job of someone else is not cut short: the worker waits for it.
    if (m_bRunPending)
    {
        if (!m_bRePreview)
        {
            m_bRePreview = true;
            IAlgorithmWorker* pWorker = Worker();
            if (pWorker && pWorker->IsBusy() && pWorker->GetCallSprite() == this)
            {
                m_bAbortAsked = true;
                pWorker->Abort();
            }
        }
        return;
    }
    RunPreview();
}

void CMaskPage::RunPreview()
{
    if (IAlgorithmWorker* pWorker = Worker())
        pWorker->SetCallSprite(this);
    OnPreview();
}

bool CMaskPage::StartRun(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID)
{
    IAlgorithmWorker* pWorker = Worker();
    if (!pWorker || job.IsEmpty())
        return false;
    pWorker->SetCallSprite(this);
    if (pWorker->DoAlgorithm(job.GetAlgorithm(), pSrc, pDst, job.GetRecord(), nStepID) != 0)
        return false;
    m_bRunPending = true;
    m_bAbortAsked = false;
    return true;
}

void CMaskPage::OnStepEnd(int /*nStep*/, int nOk)
{
    if (nOk == 0)
    {
        // Whatever the run left in the working image goes: the screen, the document and the undo file agree again.
        // A run aborted for a new one is not restored when that new one is about to overwrite it anyway.
        if (!m_bRePreview)
            RestoreCurrentStep();
        if (!m_bAbortAsked)
            ShowDialogMessage(Str("algorithmerror"), MB_ICON_NOTICE, MB_BUTTONS_OK, false);
    }
    if (m_bRePreview)
    {
        m_bRePreview = false;
        RunPreview();
    }
    m_Doc.SetContentChangedFlag();
    SetRedrawFlag();
    UpdateInterface();
}

void CMaskPage::RestoreCurrentStep()
{
    if (m_History.m_nCurStep >= 0)
        m_History.GotoStep(m_History.m_nCurStep);
}

void CMaskPage::OnPreview()
{
}

void CMaskPage::OnAddPage()
{
}

bool CMaskPage::OnSelectTool(CMaskTool* /*pTool*/)
{
    return true;
}

void CMaskPage::OnDefaultProcess()
{
}

void CMaskPage::UpdateInterface()
{
}

bool CMaskPage::BuildMatteAreaMap(CChannel8* pArea)
{
    const CHalvicImage16& img = m_Doc.m_imgWork;
    if (!pArea || !img.m_pBits || !pArea->Create(img.m_nWidth, img.m_nHeight) || !pArea->m_pBits)
        return false;
    std::fill_n(pArea->m_pBits, size_t(pArea->m_nWidth) * pArea->m_nHeight, uint8_t(255));
    return true;
}

void CMaskPage::OnPictureShown()
{
    g_App.WriteLog("Matting page drawn");
}

bool CMaskPage::GetInOutSwitches(MASK_VIEW_SWITCHES* /*pSwitches*/)
{
    return false;
}

bool CMaskPage::HaveModified() const
{
    const CHalvicImage16& work = m_Doc.m_imgWork;
    const CHalvicImage16& source = m_Doc.m_imgSource;
    if (!work.m_pBits)
        return false;
    if (!source.m_pBits || source.m_nWidth != work.m_nWidth || source.m_nHeight != work.m_nHeight)
        return true;
    for (uint32_t i = 0; i < work.m_nTotalPixel; ++i)
        if (work.m_pBits[i].a != source.m_pBits[i].a)
            return true;
    return false;
}

// ==================================================================== undo and redo

void CMaskPage::Undo()
{
    if (m_bRunPending || !m_History.CanUndo())
        return;
    if (!m_History.Undo())
        ShowDialogMessage(Str("maskundofail"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}

void CMaskPage::Redo()
{
    if (m_bRunPending || !m_History.CanRedo())
        return;
    if (!m_History.Redo())
        ShowDialogMessage(Str("maskundofail"), MB_ICON_ERROR, MB_BUTTONS_OK, false);
}

// ==================================================================== input and messages

void CMaskPage::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    CMessageSprite::OnMouseMove(pt, evt);
}

void CMaskPage::PostToToolPage(uint32_t nMessage, uint32_t nItem, int64_t lParam)
{
    m_ToolPage.PostMessage(nMessage, nItem, lParam, this);
}

void CMaskPage::OnKeyDown(wxKeyEvent& evt)
{
    const int nKey = evt.GetKeyCode();
    if (evt.ControlDown())
    {
        if (nKey == UNDO_KEY)
            Undo();
        else if (nKey == REDO_KEY)
            Redo();
        return;
    }
    switch (nKey)
    {
    case WXK_ESCAPE:
        SelectTool(nullptr);
        return;
    case WXK_SPACE:
        OnDefaultProcess();
        return;
    case HOLD_ORIGINAL_KEY:
        PostToToolPage(MSG_PANEL_PRESSED, CMaskToolPage::ITEM_ORIGINAL, KEY_PRESSED);
        return;
    default:
        break;
    }
    for (const KEY_ITEM& key : CLICK_KEYS)
        if (key.nKey == nKey)
            PostToToolPage(MSG_PANEL_CLICKED, key.nItem, 0);
}

void CMaskPage::OnKeyUp(wxKeyEvent& evt)
{
    if (!evt.ControlDown() && evt.GetKeyCode() == HOLD_ORIGINAL_KEY)
        PostToToolPage(MSG_PANEL_PRESSED, CMaskToolPage::ITEM_ORIGINAL, KEY_RELEASED);
}

bool CMaskPage::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_ALGORITHM_PROGRESS)
    {
        if (pMes->wParam < ALGORITHM_END_BASE)
        {
            SetProgress(static_cast<int>(pMes->wParam));
        }
        else
        {
            const int nStep = static_cast<int>(std::min<uint64_t>(pMes->wParam - ALGORITHM_END_BASE, INT_MAX));
            m_bRunPending = false;
            OnStepEnd(nStep, pMes->lParam == 1 ? 1 : 0);
            // The abort belonged to the run that just ended, unless OnStepEnd started the next one.
            if (!m_bRunPending)
                m_bAbortAsked = false;
            SetProgress(0);
            m_View.SetOrgOpacity(0);
        }
    }
    else if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED && pMes->pFrom &&
             (pMes->pFrom == &m_btnReturn || pMes->pFrom == &m_btnCancel))
    {
        // A page that closed is gone: nothing of it may be touched any more.
        if (pMes->wParam == RETURN_ID ? OnReturn() : OnCancelPage())
            return true;
    }
    return CSTabPage::ProcessMessage(pMes);
}

bool CMaskPage::OnReturn()
{
    g_App.WriteLog("Matting page returns its result");
    return m_pfnCallback && m_pfnCallback(this) && ClosePage();
}

bool CMaskPage::OnCancelPage()
{
    if (!m_pfnCallback)
        return false;
    if (ShowDialogMessage(Str("cancelmatwar"), MB_ICON_QUESTION, MB_BUTTONS_YES_NO, false) != ANSWER_YES)
        return false;
    return m_pfnCallback(nullptr) && ClosePage();
}

bool CMaskPage::ClosePage()
{
    return g_pMaskPageHost && g_pMaskPageHost->OnClosePage(this);
}
