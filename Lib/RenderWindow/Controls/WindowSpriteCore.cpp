// The window-level sprites behind the render core's hooks: tip, wait wheel, focus mark, backdrop and effects.
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"

#include <initializer_list>

#include "Lib/RenderWindow/Controls/Effects/ClickWave.h"
#include "Lib/RenderWindow/Controls/Effects/FadeEffect.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Creation rectangles; the real sizes come with the first layout.
const wxRect FRAME_CREATE_RECT(0, 0, 100, 100);
const wxRect PROGRESS_CREATE_RECT(0, 0, 64, 64);
const wxRect TIP_CREATE_RECT(0, 0, 64, 16);
const wxRect LAYER_CREATE_RECT(0, 0, 100, 100);
} // namespace

CWindowSpriteCore::CWindowSpriteCore() = default;

CWindowSpriteCore::~CWindowSpriteCore()
{
    // Lowered before anything is freed, so the tip, wait, focus, backdrop and resize calls that
    // test the flag return early instead of touching a sprite that is being taken down.
    m_bSpritesAlive = false;
    for (CSprite* p : std::initializer_list<CSprite*>{&m_DialogBaseLayer, &m_FocusIndicate, &m_Tip, &m_Progress,
                                                      &m_Frame})
        p->Free(true);
}

// Creates the five lasting sprites from one table and hands each to the window's top-level list.
// The first failure stops the loop and leaves the sprites before it in that list. Only the frame
// starts visible; the others wait hidden until their own show call.
bool CWindowSpriteCore::CreateWindowSprites()
{
    struct ITEM
    {
        CSprite* pSprite;
        unsigned int nID;
        wxRect rect;
        int nZOrder;
        bool bShown;
        // Null writes no log line.
        const wchar_t* pszLog;
    };
    const ITEM rgItems[] = {
        {&m_Frame, CFrame::FRAME_ID, FRAME_CREATE_RECT, FRAME_Z_ORDER, true, L"Frame Created"},
        {&m_Progress, CSProgress::PROGRESS_ID, PROGRESS_CREATE_RECT, PROGRESS_Z_ORDER, false, L"Prog Created"},
        {&m_Tip, WINDOW_SPRITE_ID, TIP_CREATE_RECT, TIP_Z_ORDER, false, L"Tip Created"},
        {&m_FocusIndicate, WINDOW_SPRITE_ID, LAYER_CREATE_RECT, FOCUS_Z_ORDER, false, nullptr},
        {&m_DialogBaseLayer, WINDOW_SPRITE_ID, LAYER_CREATE_RECT, BACKDROP_Z_ORDER, false, nullptr},
    };
    for (const ITEM& item : rgItems)
    {
        if (!item.pSprite->Create(nullptr, this, item.nID, item.rect, item.nZOrder))
            return false;
        AddTopSprite(item.pSprite);
        if (item.pszLog)
            g_App.WriteLog(item.pszLog);
        if (!item.bShown)
            item.pSprite->ShowSprite(false);
    }
    return true;
}

void CWindowSpriteCore::ResizeChild(int nWidth, int nHeight)
{
    if (!m_bSpritesAlive)
        return;
    CRenderLock lock(this);
    // Only the frame and the backdrop span the whole window. The tip and the wait wheel get their
    // place each time they are shown, and the focus mark is moved only when something has the
    // focus.
    m_Frame.MoveSprite(0, 0, nWidth, nHeight);
    m_DialogBaseLayer.MoveSprite(0, 0, nWidth, nHeight);
    if (GetFocus())
        MoveFocusRect(false);
}

// ---------------------------------------------------------------- tip

void CWindowSpriteCore::PlaceTip(int x, int y, int w, int h)
{
    // A tip that would pass the right or bottom edge is pushed back to end on it: on a canvas 800
    // wide, x = 780 with a width of 60 becomes 740. The sprite is moved before it is shown, so it
    // does not appear at its former place.
    const wxSize canvas = GetCanvasSize();
    if (x + w > canvas.x)
        x = canvas.x - w;
    if (y + h > canvas.y)
        y = canvas.y - h;
    m_Tip.MoveSprite(x, y, w, h);
    m_Tip.ShowSprite(true);
}

bool CWindowSpriteCore::ShowTipAt(int x, int y, const wchar_t* pszText, bool bPointer, bool bOpaque,
                                  bool bLeftOfPoint)
{
    if (!m_bSpritesAlive)
        return false;
    // Held from hiding the old tip to showing the new one, so the render pass cannot catch the tip
    // half rebuilt. Because the old tip is hidden first, a text that cannot be rendered leaves no
    // tip on screen.
    CRenderLock lock(this);
    if (m_Tip.IsVisible(false))
        m_Tip.ShowSprite(false);
    if (!m_Tip.CreateFromText(pszText, bPointer))
        return false;
    const CHalvicImage8& text = m_Tip.GetTextPicture();
    // The size follows from the rendered text, so CreateFromText has to come first.
    const int w = static_cast<int>(text.m_nWidth) + TIP_PADDING;
    int h = static_cast<int>(text.m_nHeight) + TIP_PADDING;
    if (bPointer)
    {
        h += TIP_POINTER_HEIGHT;
        x -= TIP_POINTER_OFFSET;
    }
    // Comes after the width is known: for a plain tip 80 wide at x = 300 the left edge moves to
    // 220 and the right edge lies on the point.
    if (bLeftOfPoint)
        x -= w;
    // The one tip sprite is reused, so the setting is written on each call; otherwise the previous
    // tip's value would carry over. Picture tips do not read it.
    m_Tip.m_bOpaque = bOpaque;
    PlaceTip(x, y, w, h);
    return true;
}

bool CWindowSpriteCore::ShowTipAt(int x, int y, const CHalvicImage8* pPicture)
{
    if (!m_bSpritesAlive)
        return false;
    CRenderLock lock(this);
    if (m_Tip.IsVisible(false))
        m_Tip.ShowSprite(false);
    if (!m_Tip.CreateFromImage(pPicture))
        return false;
    // The sprite takes exactly the picture's size, without padding. A null picture has already
    // made CreateFromImage return false, so the pointer can be read here.
    PlaceTip(x, y, static_cast<int>(pPicture->m_nWidth), static_cast<int>(pPicture->m_nHeight));
    return true;
}

void CWindowSpriteCore::HideTip()
{
    if (!m_bSpritesAlive)
        return;
    // Under the render lock, like ShowTipAt, which a button's render step may be running.
    CRenderLock lock(this);
    if (m_Tip.IsVisible(false))
        m_Tip.ShowSprite(false);
}

bool CWindowSpriteCore::GetVisibleTipRect(wxRect* pRect) const
{
    // When no tip shows, the caller's rectangle is left as it was. The pointer may be null for a
    // caller that only asks whether there is one.
    if (!m_bSpritesAlive || !m_Tip.IsVisible(false))
        return false;
    if (pRect)
        *pRect = m_Tip.m_rectInParent;
    return true;
}

// ---------------------------------------------------------------- wait wheel

void CWindowSpriteCore::BeginWaitCursor(const CRectI& rect)
{
    // The base class is told even when the window sprites are gone; only the wheel depends on
    // them.
    CRenderCore::BeginWaitCursor(rect);
    if (!m_bSpritesAlive)
        return;
    CRectI rc = rect;
    // A width of 0 asks for the default place in the middle of the canvas. On 800 x 600 with h =
    // 50 the square starts at (350, 250) and is 101 wide and high.
    if (rc.width == 0)
    {
        // A square with inclusive edges about the centre: its side is 2 h + 1.
        const wxSize canvas = GetCanvasSize();
        const int h = canvas.y / WAIT_SQUARE_DIVISOR;
        rc = CRectI(canvas.x / 2 - h, canvas.y / 2 - h, 2 * h + 1, 2 * h + 1);
    }
    m_Progress.MoveSprite(rc.x, rc.y, rc.width, rc.height);
    m_Progress.ShowSprite(true);
}

void CWindowSpriteCore::EndWaitCursor()
{
    CRenderCore::EndWaitCursor();
    if (m_bSpritesAlive)
        m_Progress.ShowSprite(false);
}

// ---------------------------------------------------------------- focus mark and backdrop

void CWindowSpriteCore::PlaceFocusIndicator(const FOCUS_MARK& mark)
{
    if (!m_bSpritesAlive)
        return;
    // No target means no focus: the mark is hidden and also forgets its former target, so it keeps
    // no pointer to a sprite that may go away.
    if (!mark.pTarget)
    {
        m_FocusIndicate.ShowSprite(false);
        m_FocusIndicate.SetTarget(nullptr);
        return;
    }
    m_FocusIndicate.MoveSprite(mark.rect.x, mark.rect.y, mark.rect.width, mark.rect.height);
    if (mark.bShown)
    {
        // The strength is written on each call, but ShowSprite(true) runs only on the change from
        // hidden to visible, so repeated calls with a new strength just alter the alpha.
        m_FocusIndicate.m_nAlpha = mark.nStrength;
        if (!m_FocusIndicate.IsVisible(false))
            m_FocusIndicate.ShowSprite(true);
    }
    else
    {
        // A hidden mark still gets its rectangle above and its target below, so both are current
        // when it is shown again.
        m_FocusIndicate.ShowSprite(false);
    }
    m_FocusIndicate.SetTarget(mark.pTarget);
}

bool CWindowSpriteCore::IsBackdropVisible() const
{
    return m_bSpritesAlive && m_DialogBaseLayer.IsVisible(false);
}

void CWindowSpriteCore::ShowBackdrop()
{
    if (!m_bSpritesAlive)
        return;
    // What the screen shows now, taken from the front canvas under the paint lock.
    CHalvicImage8 front;
    // The copy is made before the backdrop is shown, so the backdrop is not part of its own
    // picture. When the copy fails the backdrop is shown without a new one.
    if (CopyFront(&front))
        m_DialogBaseLayer.Prepare(&front);
    m_DialogBaseLayer.ShowSprite(true);
}

void CWindowSpriteCore::HideBackdrop()
{
    if (m_bSpritesAlive)
        m_DialogBaseLayer.ShowSprite(false);
}

// ---------------------------------------------------------------- effects and button clicks

void CWindowSpriteCore::AddClickWave()
{
    // The mouse position arrives in window pixels; sprites live in canvas pixels.
    const wxPoint pt = CT(GetMousePosition());
    auto* pWave = new CClickWave;
    pWave->m_bAutoDelete = true;
    // Half the size is taken off both coordinates to centre the wave on the mouse: a wave of 64 at
    // x = 100 would start at 68.
    const int nHalf = CClickWave::SIZE / 2;
    if (!pWave->Create(nullptr, this, 0, wxRect(pt.x - nHalf, pt.y - nHalf, CClickWave::SIZE, CClickWave::SIZE),
                       CClickWave::Z_ORDER))
    {
        // AddTopSprite has not taken the wave yet, so it is deleted here.
        delete pWave;
        return;
    }
    AddTopSprite(pWave);
}

void CWindowSpriteCore::AddFadeEffect(wxRect rect, const CHalvicImage8* pPicture)
{
    auto* pFade = new CSFadeEffect;
    pFade->m_bAutoDelete = true;
    // The caller's picture is used only when it has pixels and matches the rectangle exactly;
    // otherwise the effect starts from a crop of what the canvas holds there.
    if (pPicture && pPicture->m_pBits && static_cast<int>(pPicture->m_nWidth) == rect.width &&
        static_cast<int>(pPicture->m_nHeight) == rect.height)
    {
        pFade->SetFadeOriginal(pPicture, false);
    }
    else
    {
        // CropFromCavas clips the rectangle to the canvas: the effect covers only the visible part.
        CHalvicImage8 copy;
        if (CropFromCavas(&rect, &copy))
            pFade->SetFadeOriginal(&copy, true);
    }
    // Done after the size check and the crop, which both need the rectangle without its margin.
    // Inflate grows every side: with a margin of 10, x = 50 and width 100 become 40 and 120.
    rect.Inflate(CSFadeEffect::MARGIN, CSFadeEffect::MARGIN);
    if (!pFade->Create(nullptr, this, 0, rect, CSFadeEffect::Z_ORDER))
    {
        delete pFade;
        return;
    }
    AddTopSprite(pFade);
}

void CWindowSpriteCore::OnButtonClicked(unsigned int nID)
{
    // Without a receiver the click is dropped.
    if (!m_pButtonEvents)
        return;
    auto* pEvent = new wxCommandEvent(WM_SPM_BTNCLICKED, 0);
    pEvent->SetInt(static_cast<int>(nID));
    // QueueEvent takes ownership of the event, so it must not be deleted or used afterwards. The
    // handler runs later from its event loop, not inside this call, and reads the button's id with
    // GetInt.
    m_pButtonEvents->QueueEvent(pEvent);
}
