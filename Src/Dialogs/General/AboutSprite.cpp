// The About box.
#include "Src/Dialogs/General/AboutSprite.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Core/SpriteKind.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

namespace
{
// Shows a picture with one line of text as a modal popup and takes it down again after input.
// OnCreate loads the picture, renders the text into a bitmap of its own and takes the sprite's
// size from the picture; RenderBaseLayer puts the two together when a redraw is due. Popup blocks
// in the window's nested loop until m_bClose is set, either by an input handler through
// CloseOnInput or by RequestClose. Nothing here clears that flag again, so an object serves for
// one popup.
const wchar_t* const PICTURE = L"about.png";
const wchar_t* const VERSION_LINE = L"Trevix 1.0 - photo object extraction and editing";
} // namespace

const wxRect CAboutSprite::INITIAL_RECT(0, 0, 100, 100);

CAboutSprite::CAboutSprite(wxRect rcCentreOn) : m_rcCentreOn(rcCentreOn)
{
    m_nClassID |= SPRITE_KIND_ABOUT;
}

CAboutSprite::~CAboutSprite()
{
    m_imgPicture.Free();
    m_imgText.Free();
}

std::wstring CAboutSprite::GetVersionLine()
{
    return std::wstring(VERSION_LINE).substr(0, MAX_TEXT);
}

bool CAboutSprite::OnCreate()
{
    if (!CPopupSprite::OnCreate())
        return false;
    if (!m_imgPicture.LoadFile(g_App.m_BasicRes.GetSkinPath(PICTURE).c_str()))
        return false;
    if (!g_App.m_BasicRes.StringToBitmap(GetVersionLine().c_str(), &m_imgText, nullptr, 0, 0, nullptr,
                                         /*bBold=*/true))
        return false;
    wxRect rc = m_rcCentreOn;
    if (rc.IsEmpty() && m_pTopWnd)
        rc = wxRect(wxPoint(0, 0), m_pTopWnd->GetCanvasSize());
    const int nWidth = static_cast<int>(m_imgPicture.m_nWidth);
    const int nHeight = static_cast<int>(m_imgPicture.m_nHeight);
    // A 500 x 300 picture centred on a 1000 x 800 rectangle at the origin lands at (250, 250).
    MoveSprite(rc.x + (rc.width - nWidth) / 2, rc.y + (rc.height - nHeight) / 2, nWidth, nHeight);
    return true;
}

bool CAboutSprite::RenderBaseLayer(unsigned int /*now*/)
{
    if (!m_bRedraw || !m_bmpCavas.m_pBits)
        return false;
    CHalvicImage8& canvas = m_bmpCavas;
    // Clearing first matters because both pictures are blended: without it each redraw would add
    // to the previous one.
    std::fill(canvas.m_pBits, canvas.m_pBits + canvas.m_nTotalPixel, CPixel8());
    CBasicImageResource::BlendImage(&canvas, &m_imgPicture, 0, 0, true, wxRect(), 256);
    if (m_imgText.m_pBits)
        CBasicImageResource::BlendText(&canvas, &m_imgText, TEXT_RIGHT - static_cast<int>(m_imgText.m_nWidth), TEXT_Y,
                                       CPixel8(TEXT_GREY, TEXT_GREY, TEXT_GREY, 255), wxRect());
    UpdateRectangle(wxRect(), true);
    return true;
}

void CAboutSprite::Popup()
{
    CRenderCore* pWnd = m_pTopWnd;
    if (!pWnd)
        return;
    pWnd->Popup(this);
    m_dwPopupTime = pWnd->Now();
    SetRedrawFlag();
    pWnd->RunModalLoop(this, [this] { return m_bClose.load(); });

    if (auto* pCore = dynamic_cast<CWindowSpriteCore*>(pWnd); pCore && g_bAnimation)
        pCore->AddFadeEffect(m_rectInParent, &m_imgPicture);
    if (pWnd->IsRenderLoopRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(CLOSE_PAUSE_MS));
    UpdateRectangle(wxRect(), true);
    ShowSprite(false);

    // The window's lock is taken before the sprite's own, and both are held while the popup is
    // unlinked and freed, so the render thread cannot draw from it halfway through.
    CRenderLock lock(pWnd);
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    pWnd->RemovePopup(this);
    g_MemID.InvalidMemory(m_nMemID);
    Free(false);
}

void CAboutSprite::CloseOnInput()
{
    // For a popup shown at 5000, input at 5200 is still ignored and input at 5201 closes it.
    if (!m_pTopWnd || m_pTopWnd->Now() - m_dwPopupTime <= GRACE_MS)
        return;
    m_bClose = true;
}

void CAboutSprite::OnLButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    CloseOnInput();
}

void CAboutSprite::OnRButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    CloseOnInput();
}

void CAboutSprite::OnChar(wxKeyEvent& /*evt*/)
{
    CloseOnInput();
}

void CAboutSprite::OnKeyDown(wxKeyEvent& /*evt*/)
{
    CloseOnInput();
}
