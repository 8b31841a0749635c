// The window frame sprite: painting, caption-button layout, hit zones, and moving and resizing the window.
#include "Lib/RenderWindow/Controls/Frame.h"

#include <mutex>

#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Rectangle and z-order the caption buttons are created with; the first layout moves them into place.
const wxRect CAPTION_CREATE_RECT(100, 10, 21, 15);
constexpr int CAPTION_Z_ORDER = 2;
const wchar_t* const FULL_SCREEN_ICON = L"full_screen_dian.png";
const wchar_t* const RESTORE_ICON = L"recover_dian.png";

bool MovesLeftEdge(int nZone)
{
    return nZone == CFrame::ZONE_TOP_LEFT || nZone == CFrame::ZONE_LEFT || nZone == CFrame::ZONE_BOTTOM_LEFT;
}

bool MovesTopEdge(int nZone)
{
    return nZone == CFrame::ZONE_TOP_LEFT || nZone == CFrame::ZONE_TOP || nZone == CFrame::ZONE_TOP_RIGHT;
}

bool MovesBottomEdge(int nZone)
{
    return nZone == CFrame::ZONE_BOTTOM_LEFT || nZone == CFrame::ZONE_BOTTOM || nZone == CFrame::ZONE_BOTTOM_RIGHT;
}

// The zone a cursor query or a press at pt of a frame of the size acts on. A maximised window is not resized: there
// only the title strip counts.
int ZoneAt(wxPoint pt, wxSize size, const IFrameHost* pHost)
{
    const int nZone = CFrame::GetBorderZone(pt, size.x, size.y);
    const bool bTitle = nZone == CFrame::ZONE_INSIDE && pt.y < CFrame::TITLE_HEIGHT;
    if (pHost && pHost->IsWindowMaximized())
        return bTitle ? CFrame::ZONE_TITLE : CFrame::ZONE_INSIDE;
    return bTitle ? CFrame::ZONE_TITLE : nZone;
}
} // namespace

CFrame::CFrame() = default;

CFrame::~CFrame()
{
    // The caption buttons are members: they must leave the child list before they are destroyed.
    CFrame::Free(true);
}

bool CFrame::OnCreate()
{
    if (!m_imgTitle.LoadFile(g_App.m_BasicRes.GetSkinPath(L"title.png").c_str()))
        return false;
    struct CAPTION
    {
        CSButton* pButton;
        unsigned int nID;
        const wchar_t* pszIcon;
    };
    const CAPTION rgCaptions[] = {
        {&m_btnClose, ID_CLOSE, L"close.png"},
        {&m_btnMaximize, ID_MAXIMIZE, L"cross.png"},
        {&m_btnMinimize, ID_MINIMIZE, L"minimal.png"},
        {&m_btnFullScreen, ID_FULL_SCREEN, FULL_SCREEN_ICON},
    };
    for (const CAPTION& c : rgCaptions)
    {
        if (!c.pButton->Create(this, nullptr, c.nID, CAPTION_CREATE_RECT, CAPTION_Z_ORDER, nullptr, c.pszIcon, false))
            return false;
        AppendChild(c.pButton);
    }
    return CMessageSprite::OnCreate();
}

CSButton& CFrame::GetButton(unsigned int nID)
{
    switch (nID)
    {
    case ID_FULL_SCREEN:
        return m_btnFullScreen;
    case ID_MINIMIZE:
        return m_btnMinimize;
    case ID_MAXIMIZE:
        return m_btnMaximize;
    default:
        return m_btnClose;
    }
}

void CFrame::MoveSprite(int x, int y, int w, int h)
{
    CMessageSprite::MoveSprite(x, y, w, h);
    if (m_bFullScreen)
    {
        m_btnFullScreen.MoveSprite(w - CAPTION_BUTTON, 0, CAPTION_BUTTON, CAPTION_BUTTON);
        return;
    }
    m_btnClose.MoveSprite(w - CAPTION_BUTTON, 0, CAPTION_BUTTON, CAPTION_BUTTON);
    m_btnFullScreen.MoveSprite(w - 2 * CAPTION_BUTTON, 0, CAPTION_BUTTON, CAPTION_BUTTON);
    m_btnMaximize.MoveSprite(w - 3 * CAPTION_BUTTON, 0, CAPTION_BUTTON, CAPTION_BUTTON);
    m_btnMinimize.MoveSprite(w - 4 * CAPTION_BUTTON, 0, CAPTION_BUTTON, CAPTION_BUTTON);
}

bool CFrame::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    g_App.m_BasicRes.ExpandImage(&m_bmpCavas, &g_App.m_BasicRes.m_imgFrame, 0, 0);
    BlendWithTitle();
    UpdateRectangle(wxRect(), true);
    return true;
}

void CFrame::BlendWithTitle()
{
    CBasicImageResource::BlendImage(&m_bmpCavas, &m_imgTitle, -1, -1, false, wxRect(), 256);
}

bool CFrame::InValidRectangle(wxRect rect)
{
    if (!m_bmpCavas.m_pBits)
        return false;
    const int w = static_cast<int>(m_bmpCavas.m_nWidth);
    const int h = static_cast<int>(m_bmpCavas.m_nHeight);
    const bool bInside = rect.x >= INNER_LEFT && rect.y >= INNER_TOP &&
                         rect.x + rect.width <= w - INNER_RIGHT_MARGIN && rect.y + rect.height <= h - INNER_BOTTOM_MARGIN;
    return !bInside;
}

bool CFrame::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_BUTTON_CLICKED)
    {
        switch (pMes->wParam)
        {
        case ID_HELP:
            if (m_pTopWnd)
                m_pTopWnd->RaiseHelp();
            break;
        case ID_FULL_SCREEN:
            if (m_pHost)
            {
                // Set before the window changes size, so the layout that follows the resize already uses it.
                m_bFullScreen = !m_pHost->IsWindowFullScreen();
                m_pHost->SetWindowFullScreen(m_bFullScreen);
                FullScreen(m_bFullScreen);
            }
            break;
        case ID_MINIMIZE:
            if (m_pHost)
                m_pHost->MinimizeWindow();
            break;
        case ID_MAXIMIZE:
            if (m_pHost)
                m_pHost->MaximizeWindow(!m_pHost->IsWindowMaximized());
            break;
        case ID_CLOSE:
            if (m_pHost)
                m_pHost->CloseWindow();
            break;
        default:
            break;
        }
    }
    return CMessageSprite::ProcessMessage(pMes);
}

void CFrame::FullScreen(bool bFullScreen)
{
    m_btnFullScreen.SetIcon(bFullScreen ? RESTORE_ICON : FULL_SCREEN_ICON);
    for (CSButton* pButton : {&m_btnMaximize, &m_btnMinimize, &m_btnClose})
    {
        pButton->ShowSprite(!bFullScreen);
        pButton->EnableButton(!bFullScreen);
    }
}

void CFrame::Maximize(bool /*bMaximize*/)
{
}

void CFrame::Free(bool bAll)
{
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgTitle.Free();
    }
    CMessageSprite::Free(bAll);
}

// ---------------------------------------------------------------- mouse

int CFrame::GetBorderZone(wxPoint pt, int w, int h)
{
    const int nColumn = pt.x < BORDER ? 0 : (pt.x > w - BORDER ? 2 : 1);
    const int nRow = pt.y < BORDER ? 0 : (pt.y > h - BORDER ? 2 : 1);
    return nRow * 4 + nColumn;
}

wxStockCursor CFrame::CursorOfZone(int nZone)
{
    switch (nZone)
    {
    case ZONE_TOP_LEFT:
    case ZONE_BOTTOM_RIGHT:
        return wxCURSOR_SIZENWSE;
    case ZONE_TOP:
    case ZONE_BOTTOM:
        return wxCURSOR_SIZENS;
    case ZONE_TOP_RIGHT:
    case ZONE_BOTTOM_LEFT:
        return wxCURSOR_SIZENESW;
    case ZONE_LEFT:
    case ZONE_RIGHT:
        return wxCURSOR_SIZEWE;
    default:
        return wxCURSOR_NONE;
    }
}

bool CFrame::OnSetCursor(wxPoint pt)
{
    if (m_bDragging)
        return true;
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
        return pChild->OnSetCursor(pChild->ParentToClient(pt));
    m_nHitZone = ZoneAt(pt, m_rectInParent.GetSize(), m_pHost);
    // A maximised window keeps the cursor at its borders.
    if (m_pHost && m_pHost->IsWindowMaximized())
        return false;
    const wxStockCursor nCursor = CursorOfZone(m_nHitZone);
    if (nCursor != wxCURSOR_NONE)
    {
        if (m_pTopWnd)
            m_pTopWnd->SetStandardCursor(nCursor);
        return true;
    }
    if (m_nHitZone == ZONE_TITLE && m_pTopWnd)
        m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
    return false;
}

void CFrame::OnLButtonDown(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonDown(pChild->ParentToClient(pt), evt);
        return;
    }
    // The press's own point names the zone: the cursor query before it reads the pointer where it is when the query
    // is handled, which after a quick press and drag lies already outside the window. A press inside starts a drag
    // that changes nothing.
    m_nHitZone = ZoneAt(pt, m_rectInParent.GetSize(), m_pHost);
    SetMouseCapture();
    m_bDragging = true;
    m_ptPress = pt;
    // The drag starts where the press was, not where the pointer is when the press is handled: on a busy machine
    // the whole drag may be over by then, and measured from there it would move nothing.
    if (m_pHost)
        m_ptLastMouse = m_pHost->CanvasToScreen(pt);
}

wxRect CFrame::DragRect(const wxRect& rectWindow, wxPoint M) const
{
    const wxSize sizeMin = m_pHost->GetMinWindowSize();
    const wxPoint L = m_ptLastMouse;
    // Edges with inclusive right and bottom, as the window's own rectangle arithmetic has them.
    int nLeft = rectWindow.x;
    int nTop = rectWindow.y;
    int nRight = rectWindow.x + rectWindow.width - 1;
    int nBottom = rectWindow.y + rectWindow.height - 1;
    const int nZone = m_nHitZone;
    if (nZone == ZONE_TITLE)
    {
        nLeft = M.x - m_ptPress.x;
        nTop = M.y - m_ptPress.y;
        return wxRect(nLeft, nTop, rectWindow.width, rectWindow.height);
    }
    if (MovesLeftEdge(nZone) && nRight - M.x > sizeMin.x)
        nLeft += M.x - L.x;
    if (MovesTopEdge(nZone) && nBottom - M.y > sizeMin.y)
        nTop += M.y - L.y;
    if ((nZone == ZONE_RIGHT || nZone == ZONE_BOTTOM_RIGHT) && M.x - nLeft > sizeMin.x)
        nRight += M.x - L.x;
    // The top-right corner puts the right edge at the mouse rather than moving it by the mouse's motion.
    if (nZone == ZONE_TOP_RIGHT && M.x - nLeft > sizeMin.x)
        nRight = M.x;
    if (MovesBottomEdge(nZone) && M.y - nTop > sizeMin.y)
        nBottom += M.y - L.y;
    return wxRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

void CFrame::OnMouseMove(wxPoint pt, wxMouseEvent& evt)
{
    if (!m_bDragging)
    {
        if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
            pChild->OnMouseMove(pChild->ParentToClient(pt), evt);
        return;
    }
    if (!m_pHost)
        return;
    const wxPoint M = m_pHost->GetScreenMousePosition();
    const wxRect rect = DragRect(m_pHost->GetWindowRect(), M);
    // No sprite lock is held here: resizing takes the window's render lock, which the render thread holds while it
    // merges this frame and then waits for the frame's own lock; holding that lock first would lock both threads.
    m_pHost->SetWindowRect(rect);
    m_ptLastMouse = M;
}

void CFrame::OnLButtonUp(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bDragging)
    {
        ReleaseMouseCapture();
        m_bDragging = false;
        return;
    }
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
        pChild->OnLButtonUp(pChild->ParentToClient(pt), evt);
}

void CFrame::OnLossMouseCapture()
{
    m_bDragging = false;
    CMessageSprite::OnLossMouseCapture();
}

void CFrame::OnEnterWindow(wxPoint pt, wxMouseEvent& evt)
{
    if (m_bDragging)
    {
        ReleaseMouseCapture();
        m_bDragging = false;
        return;
    }
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
        pChild->OnEnterWindow(pChild->ParentToClient(pt), evt);
}

void CFrame::OnLButtonDbClk(wxPoint pt, wxMouseEvent& evt)
{
    if (CMessageSprite* pChild = GetSpriteUnderCursor(pt))
    {
        pChild->OnLButtonUp(pChild->ParentToClient(pt), evt);
        return;
    }
    if (m_nHitZone == ZONE_TITLE && m_pHost && !m_pHost->IsWindowFullScreen())
        m_pHost->MaximizeWindow(!m_pHost->IsWindowMaximized());
}
