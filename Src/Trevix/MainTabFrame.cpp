// The main tab frame: its picture, wider slots, the Go-Album and close buttons, the switching rule and drops.
#include "Src/Trevix/MainTabFrame.h"

#include <wx/filename.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/TabFrame/FrameLock.h"

namespace
{
// The project file's extension, as the save dialog names the files it writes.
const wchar_t* const PROJECT_EXTENSION = L"ovoc";
} // namespace

CSMainTabFrame::CSMainTabFrame(IMainTabFrameHost* pHost) : m_pHost(pHost)
{
}

CSMainTabFrame::~CSMainTabFrame()
{
    // The buttons end with this object; the base destructor empties the child list it would otherwise walk.
    CFrameLock lock(*this);
    m_rgpChilds.clear();
    m_imgFrame.Free();
}

bool CSMainTabFrame::IsEditPage(const CSprite* pPage)
{
    return pPage && (pPage->m_nClassID & SPRITE_KIND_EDIT_PAGE) != 0;
}

bool CSMainTabFrame::IsMaskPage(const CSprite* pPage)
{
    return pPage && (pPage->m_nClassID & SPRITE_KIND_MASK_PAGE) != 0;
}

bool CSMainTabFrame::IsAlbumPage(const CSprite* pPage)
{
    return pPage && (pPage->m_nClassID & SPRITE_KIND_ALBUM_PAGE) == SPRITE_KIND_ALBUM_PAGE;
}

// ==================================================================== creation and layout

bool CSMainTabFrame::Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder)
{
    if (!CSTabFrame::Create(pParent, pWnd, nID, rect, nZOrder))
        return false;
    CFrameLock lock(*this);
    m_nTitleLeft = MAIN_TITLE_LEFT;
    return m_imgFrame.LoadFile(g_App.m_BasicRes.GetSkinPath(L"maintabframe.png").c_str());
}

bool CSMainTabFrame::OnCreate()
{
    if (!CSTabFrame::OnCreate())
        return false;
    if (!m_btnGoAlbum.Create(this, nullptr, GO_ALBUM_ID, wxRect(GO_ALBUM_X, GO_ALBUM_Y, GO_ALBUM_WIDTH, GO_ALBUM_HEIGHT),
                             BUTTON_Z_ORDER, Str("Go Album"), nullptr, false))
        return false;
    AppendChild(&m_btnGoAlbum);
    // Shown only once the album title has scrolled away.
    m_btnGoAlbum.ShowSprite(false);
    if (!m_btnClose.Create(this, nullptr, CLOSE_ID, wxRect(0, 0, CLOSE_SIZE, CLOSE_SIZE), BUTTON_Z_ORDER, nullptr,
                           L"close.png", false))
        return false;
    m_btnClose.ShowSprite(false);
    AppendChild(&m_btnClose);
    return true;
}

void CSMainTabFrame::MoveSprite(int x, int y, int w, int h)
{
    CFrameLock lock(*this);
    CSTabFrame::MoveSprite(x, y, w, h);
    m_nTitleLeft = MAIN_TITLE_LEFT;
    m_nTitleRight = w - TITLE_RIGHT_MARGIN;
    UpdateButtons();
}

const CHalvicImage8* CSMainTabFrame::GetResFrame()
{
    return &m_imgFrame;
}

void CSMainTabFrame::Free(bool bAll)
{
    {
        CFrameLock lock(*this);
        m_imgFrame.Free();
    }
    CSTabFrame::Free(bAll);
}

// ==================================================================== pages

bool CSMainTabFrame::SetCurPage(CSTabPage* pPage, bool bForce)
{
    if (!CSTabFrame::SetCurPage(pPage, bForce))
        return false;
    EnableSwitch(!IsMaskPage(pPage));
    return true;
}

void CSMainTabFrame::RemovePage(CSTabPage* pPage)
{
    // Closing an editor page goes back to the album rather than to the page current before it; a matting page goes
    // back to the page it was opened from.
    if (GetPageCount() >= 3 && IsAlbumPage(GetPage(0)) && !IsMaskPage(pPage))
        m_nPrevIndex = 0;
    CSTabFrame::RemovePage(pPage);
}

void CSMainTabFrame::RemoveAlbumPageButton()
{
    m_bHasAlbumPage = false;
    m_btnGoAlbum.ShowSprite(false);
}

void CSMainTabFrame::GetPageTitlePos(int nIndex, int* pLeft, int* pRight)
{
    GetPaddedTitlePos(nIndex, MAIN_SLOT_PADDING, pLeft, pRight);
}

void CSMainTabFrame::UpdateButtons()
{
    CSTabFrame::UpdateButtons();
    if (GetPageCount() == 0 || !m_bHasAlbumPage)
        return;
    int nAlbumRight = 0;
    GetPageTitlePos(0, nullptr, &nAlbumRight);
    const bool bShow = m_nTitleScroll >= nAlbumRight;
    if (m_btnGoAlbum.m_bVisible != bShow)
        m_btnGoAlbum.ShowSprite(bShow);
}

// ==================================================================== input

void CSMainTabFrame::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    const int nOldHover = m_nHoverTab;
    CSTabFrame::OnMouseMove(pt, evt);
    if (m_nHoverTab == nOldHover)
        return;
    if (m_btnClose.m_bVisible)
    {
        m_btnClose.ShowSprite(false);
        if (m_pTopWnd)
            m_pTopWnd->HideTip();
    }
    CSTabPage* pPage = GetPage(m_nHoverTab);
    if (!IsEditPage(pPage))
        return;
    int nLeft = 0;
    int nRight = 0;
    GetPageTitlePos(m_nHoverTab, &nLeft, &nRight);
    m_btnClose.MoveSprite(m_nTitleLeft + nRight - m_nTitleScroll - CLOSE_RIGHT, CLOSE_Y, CLOSE_SIZE, CLOSE_SIZE);
    m_btnClose.ShowSprite(true);
    if (m_nHoverTab == m_nCurIndex || !m_pHost || !m_pTopWnd)
        return;
    if (const CHalvicImage8* pPreview = m_pHost->GetPagePreview(pPage))
        if (pPreview->m_pBits)
        {
            // Picture tips are the window-level tip sprite's, which the window core with its sprites has.
            const wxPoint ptTip = ClientToTop(wxPoint(m_nTitleLeft + nLeft - m_nTitleScroll, PREVIEW_Y));
            if (auto* pWindow = dynamic_cast<CWindowSpriteCore*>(m_pTopWnd))
                pWindow->ShowTipAt(ptTip.x, ptTip.y, pPreview);
        }
}

bool CSMainTabFrame::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
    {
        if (pMes->wParam == CLOSE_ID && pMes->pFrom == &m_btnClose)
        {
            CSTabPage* pPage = GetPage(m_nHoverTab);
            if (pPage && !IsAlbumPage(pPage) && m_pHost)
            {
                m_pHost->OnClosePage(pPage);
                m_pHost->OnEditPageChanged();
                if (m_pTopWnd)
                    m_pTopWnd->HideTip();
            }
            m_btnClose.ShowSprite(false);
            m_nHoverTab = -1;
        }
        else if (pMes->wParam == GO_ALBUM_ID && pMes->pFrom == &m_btnGoAlbum)
        {
            if (GetPageCount() > 0 && m_nCurIndex != 0)
            {
                SetCurPage(GetPage(0), false);
                m_nTitleScroll = 0;
                UpdateTitleBar();
            }
        }
    }
    return CSTabFrame::ProcessMessage(pMes);
}

bool CSMainTabFrame::IsOpenedOnDrop(const wxString& szPath)
{
    return GetImageFileType(szPath.wc_str()) != IMAGE_TYPE_NONE ||
           wxFileName(szPath).GetExt().IsSameAs(PROJECT_EXTENSION, /*caseSensitive=*/false);
}

bool CSMainTabFrame::OnDropFile(wxPoint pt, const wxArrayString& files)
{
    // The pages (an editor, the album) do not take drops themselves: what lands on them opens as it does on the
    // strip, instead of being dropped without a word.
    if (GetSpriteUnderCursor(pt) && CSTabFrame::OnDropFile(pt, files))
        return true;
    // A current matting page keeps the frame where it is: nothing dropped opens.
    if (!IsSwitchEnabled())
        return false;
    for (const wxString& szFile : files)
        if (IsOpenedOnDrop(szFile) && m_pHost)
            m_pHost->DevelopFile(szFile);
    return true;
}

bool CSMainTabFrame::OnDragOver(wxPoint pt)
{
    if (GetSpriteUnderCursor(pt) && CSTabFrame::OnDragOver(pt))
        return true;
    return IsSwitchEnabled();
}

bool CSMainTabFrame::InValidRectangle(wxRect rect)
{
    if (IsSwitching())
        return true;
    if (!m_bmpCavas.m_pBits)
        return false;
    // The interior is a page's to draw; with no page shown (a start without album, before the first photo opens)
    // the frame's own picture fills it, instead of leaving the window's canvas unpainted there.
    const CSTabPage* pCur = GetCurPage();
    if (!pCur || !pCur->m_bVisible)
        return true;
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    const int nTop = m_nStripBottom + BORDER_MARGIN;
    const wxRect inner(BORDER_MARGIN, nTop, w - 2 * BORDER_MARGIN, h - BORDER_MARGIN - nTop);
    return !inner.Contains(rect);
}
