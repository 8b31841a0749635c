// The album's pop-up preview: its photos, the pop-up, the drawing, the cross-fade and the input.
#include "Src/Trevix/Album/Pages/AlbumPreview.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <wx/string.h>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/Pixel/FastResample.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/AnimationSprite.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Lib/RenderWindow/View/ZoomedPicture.h"
#include "Lib/RenderWindow/Window/ToolCursor.h"

namespace
{
// The backdrop behind a shown photo and behind the pop-up.
const CPixel8 BACKDROP(0, 0, 0, 192);
// Less opaque than BACKDROP, so the page behind darkens one step further when the pop-up ends.
const CPixel8 POPUP_BACKDROP(0, 0, 0, 160);
// The frame round a shown photo.
const CPixel8 FRAME_COLOUR(230, 230, 230, 255);
constexpr int FRAME_OPACITY = 128;
// The pop-up's easing runs to 256 over its last frame.
constexpr int EASE_FULL = 256;
// Has to stay the base-2 logarithm of EASE_FULL: PopupRect's two weights add up to EASE_FULL and
// the sum is then shifted down by this.
constexpr int EASE_SHIFT = 8;

bool HasPixels(const CHalvicImage8* pImage)
{
    return pImage && pImage->m_pBits && pImage->m_nTotalPixel > 0;
}

// The main window's native menu bar, where the preview shows on the main window.
CRenderWindow* MenuWindow(CRenderCore* pCore)
{
    // The cast gives null for a null core as well as for a core of another type, so callers need
    // just one test before touching the menu bar.
    return dynamic_cast<CRenderWindow*>(pCore);
}
} // namespace

CSAlbumPreview::CSAlbumPreview() = default;

CSAlbumPreview::~CSAlbumPreview() = default;

// ==================================================================== the photos

void CSAlbumPreview::ResetItems()
{
    m_rgItems.clear();
}

void CSAlbumPreview::AddItem(const std::wstring& szPath)
{
    m_rgItems.push_back(szPath.substr(0, PATH_CHARS));
}

void CSAlbumPreview::SetCurItem(const std::wstring& szPath)
{
    for (size_t i = 0; i < m_rgItems.size(); ++i)
        if (wxString(m_rgItems[i]).IsSameAs(wxString(szPath), false))
        {
            m_nCurIndex = static_cast<int>(i);
            break;
        }
    // When the path is not found, the index of an earlier list may lie past the end of a shorter
    // new one, or the list may be empty. Both stop here, before the index is used on m_rgItems
    // below.
    if (m_nCurIndex < 0 || m_nCurIndex >= GetItemCount())
        return;
    if (m_pTopWnd)
        m_pTopWnd->BeginWaitCursor(CRectI());
    const bool bLoaded = LoadPreview();
    if (m_pTopWnd)
        m_pTopWnd->EndWaitCursor();
    if (!bLoaded)
    {
        // No photo of an earlier opening stands in for the one asked for: the backdrop alone shows.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pPhoto.reset();
        m_nSrcWidth = 0;
        m_nSrcHeight = 0;
        m_rectSrcShow = wxRect();
        m_rectPicture = wxRect();
        g_App.WriteLog(wxS("Album preview: cannot load ") + wxString(m_rgItems[static_cast<size_t>(m_nCurIndex)]));
    }
}

bool CSAlbumPreview::LoadPreview()
{
    if (m_nCurIndex < 0 || m_nCurIndex >= GetItemCount())
        return false;
    // Loaded aside (into the block of the photo shown before, when there is one), so a photo that fails leaves the
    // shown one whole; a colour JPEG is decoded straight into it, without the kit's intermediate image.
    if (!m_pSpare)
        m_pSpare = std::make_unique<CHalvicImage8>();
    if (!CImageCodec::LoadImageInto(m_rgItems[static_cast<size_t>(m_nCurIndex)].c_str(), m_pSpare.get()) ||
        !HasPixels(m_pSpare.get()))
        return false;
    // The slow decoding above runs without the lock, so the render thread can go on drawing the
    // old photo. The lock covers the swap together with the sizes, which must describe the same
    // photo. Afterwards m_pSpare holds the old photo's block, or null after the first load.
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    std::swap(m_pPhoto, m_pSpare);
    m_nSrcWidth = m_pPhoto->m_nWidth;
    m_nSrcHeight = m_pPhoto->m_nHeight;
    return true;
}

wxRect CSAlbumPreview::CaculateBestFitRect(const wxRect& area) const
{
    // The lower bound of 0 keeps an area narrower than 2 pixels from giving a negative size; the
    // empty result is returned as it is.
    wxRect rc(area.x + 1, area.y + 1, std::max(area.width - 2, 0), std::max(area.height - 2, 0));
    if (!HasPixels(m_pPhoto.get()) || rc.IsEmpty())
        return rc;
    // 64-bit, because the products of photo and area sides below could exceed an int with very
    // large photos.
    const int64_t pw = m_pPhoto->m_nWidth;
    const int64_t ph = m_pPhoto->m_nHeight;
    if (pw <= rc.width && ph <= rc.height)
        return wxRect(rc.x + static_cast<int>((rc.width - pw) / 2), rc.y + static_cast<int>((rc.height - ph) / 2),
                      static_cast<int>(pw), static_cast<int>(ph));
    // Compares the two aspect ratios by cross-multiplying, which avoids rounding. A 4000 x 2000
    // photo in 1000 x 800 gives 3,200,000 against 2,000,000, so it is wide: its height becomes
    // 500, the spare 300 is split, and the rectangle starts 150 lower.
    if (pw * rc.height > ph * rc.width)
    {
        // Wide: the width is filled, the spare height shared above and below.
        const int nSpare = rc.height - static_cast<int>(ph * rc.width / pw);
        rc.y += nSpare / 2;
        // Halving and doubling takes the same whole number of pixels from both sides. An odd spare
        // of 301 removes 300, so the rectangle stays centred and is one pixel higher than the
        // exact fit.
        rc.height -= nSpare / 2 * 2;
    }
    else
    {
        const int nSpare = rc.width - static_cast<int>(pw * rc.height / ph);
        rc.x += nSpare / 2;
        rc.width -= nSpare / 2 * 2;
    }
    return rc;
}

// ==================================================================== showing and hiding

void CSAlbumPreview::PopupAnimation(const wxRect& fromRect, const wxRect& toRect, const wxRect& viewRect)
{
    if (CRenderWindow* pWindow = MenuWindow(m_pTopWnd))
        pWindow->HideMenuBar();
    // Read before EndPopup moves the focus to this sprite, which can happen as early as the end of
    // this call.
    m_pFocusBefore = m_pTopWnd ? m_pTopWnd->GetFocus() : nullptr;
    {
        // The lock keeps the render thread from seeing half of the new set-up. The state comes
        // last, so a frame that finds STATE_POPUP also finds the new rectangles and a clock that
        // has not started.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_rectPopupFrom = fromRect;
        m_rectPopupTo = toRect;
        m_bPopupStarted = false;
        m_nHoverZone = ZONE_NONE;
        m_bPressed = false;
        m_bButtonDown = false;
        m_nState = STATE_POPUP;
    }
    // Sets m_rectShow, on which the fitted drawing and the hover zones rest, before EndPopup can
    // run below.
    MoveSprite(viewRect);
    ShowSprite(true);
    SetRedrawFlag();
    // Without animations (or without a render loop to draw the frames) the photo shows at once.
    if (!g_bAnimation || !m_pTopWnd)
        EndPopup();
}

void CSAlbumPreview::EndPopup()
{
    // The render thread repeats the last frame, and its message, until the state changes, so this
    // can be called several times for one pop-up. The first call does the work. Later ones, and
    // one that arrives after HideMe has reset the state, stop here.
    if (m_nState != STATE_POPUP)
        return;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The whole photo becomes the shown part. With no photo loaded both sizes are 0, the
        // rectangle is empty, and DrawBitmap declines, which makes RenderBaseLayer paint the plain
        // backdrop.
        m_rectSrcShow = wxRect(0, 0, static_cast<int>(m_nSrcWidth), static_cast<int>(m_nSrcHeight));
        FindBestFit();
        m_bButtonDown = false;
        m_nFadeStep = 0;
        m_nState = STATE_SHOWN;
    }
    SetRedrawFlag();
    if (m_pTopWnd)
    {
        m_pTopWnd->SetMouseCaptureSprite(this);
        m_pTopWnd->Focus(this, false);
    }
    LogShown();
}

void CSAlbumPreview::HideMe()
{
    if (!m_bVisible)
        return;
    if (CRenderWindow* pWindow = MenuWindow(m_pTopWnd))
        pWindow->ShowMenuBar();
    // The fade covers just the rectangle DrawBitmap last recorded, converted from the view's
    // coordinates. After a failed load that rectangle is empty and there is nothing to fade.
    auto* pCore = dynamic_cast<CWindowSpriteCore*>(m_pTopWnd);
    if (pCore && g_bAnimation && !m_rectPicture.IsEmpty())
        pCore->AddFadeEffect(ClientToTop(m_rectPicture), nullptr);
    if (m_pTopWnd && m_pTopWnd->IsRenderLoopRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(HIDE_PAUSE_MS));
    m_bPressed = false;
    m_bButtonDown = false;
    // Also breaks off a pop-up or cross-fade that was still running, so the next frame no longer
    // animates.
    m_nState = STATE_SHOWN;
    ShowSprite(false);
    ReleaseCapture();
    m_pSpare.reset();
    // The keyboard goes back where it was (the photo list), when that sprite still lives.
    if (m_pTopWnd && m_pFocusBefore && m_pFocusBefore != this && g_MemID.IsMemValid(m_pFocusBefore))
        m_pTopWnd->Focus(m_pFocusBefore, false);
    m_pFocusBefore = nullptr;
    g_App.WriteLog(L"Album preview closed");
}

void CSAlbumPreview::ChangePhoto(bool bNext)
{
    const int nCount = GetItemCount();
    // Not while the photo pops up or is being changed.
    if (nCount < 2 || m_nState == STATE_POPUP || m_nState == STATE_CHANGING)
        return;
    const int nOld = m_nCurIndex;
    // Adding nCount before the remainder keeps the step back from going negative: with 5 photos,
    // previous from 0 is (0 + 5 - 1) % 5 = 4, and next from 4 is 0.
    m_nCurIndex = bNext ? (nOld + 1) % nCount : (nOld + nCount - 1) % nCount;
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        // The canvas as it stands is the starting picture. A change asked for during a cross-fade
        // is allowed, and so continues from the blended frame instead of jumping back to a whole
        // photo.
        m_imgFadeFrom.DuplicateFrom(&m_bmpCavas);
    }
    if (!LoadPreview())
    {
        // LoadPreview has left the shown photo whole, so restoring the index is enough to make
        // both agree again. Freeing the start picture also ends a cross-fade that was running:
        // BlockBlending finds no pixels and draws the photo directly.
        m_nCurIndex = nOld;
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_imgFadeFrom.Free();
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_nState = STATE_CHANGING;
        FindBestFit();
        // The copy gives the end picture the size of the start picture, so the two can be blended
        // pixel by pixel. DrawBitmap then overwrites it with the new photo, and records the new
        // display rectangle even before the first blended frame.
        m_imgFadeTo.DuplicateFrom(&m_imgFadeFrom);
        DrawBitmap(&m_imgFadeTo);
        m_nFadeStep = 0;
        // Without a canvas to copy there is nothing to blend, and the photo is drawn whole on the
        // next redraw.
        if (HasPixels(&m_imgFadeFrom) && HasPixels(&m_imgFadeTo))
            m_nState = STATE_FADE;
        else
        {
            m_imgFadeFrom.Free();
            m_imgFadeTo.Free();
            m_nState = STATE_SHOWN;
        }
    }
    // Raised after the final state is set: a frame that fell into STATE_CHANGING has used up an
    // earlier request without drawing.
    SetRedrawFlag();
    LogShown();
}

void CSAlbumPreview::LogShown() const
{
    g_App.WriteLog(wxString::Format(wxS("Album preview: %d of %d, ratio %.4f"), m_nCurIndex + 1, GetItemCount(),
                                    m_dRatio));
}

void CSAlbumPreview::ReleaseCapture()
{
    if (m_pTopWnd)
        m_pTopWnd->ReleaseMouseCaptureSprite(this);
}

// ==================================================================== drawing

int CSAlbumPreview::PopupEase(int nFrame)
{
    const int i = std::clamp(nFrame, 0, POPUP_FRAMES - 1);
    const int n = POPUP_FRAMES - 1;
    // floor((i / 8)^3 x 256) in whole numbers: i^3 x 256 / 512.
    return i * i * i * EASE_FULL / (n * n * n);
}

wxRect CSAlbumPreview::PopupRect(const wxRect& from, const wxRect& to, int nEase)
{
    // The four sides are moved separately and the size is taken from the results. Going from x
    // 100, width 80 to x 0, width 800 at ease 32, the left side is 22400 >> 8 = 87 and the right
    // 65920 >> 8 = 257, so the width is 170.
    const auto side = [nEase](int a, int b) { return (a * (EASE_FULL - nEase) + b * nEase) >> EASE_SHIFT; };
    const int nLeft = side(from.x, to.x);
    const int nTop = side(from.y, to.y);
    const int nRight = side(from.x + from.width, to.x + to.width);
    const int nBottom = side(from.y + from.height, to.y + to.height);
    return wxRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

int CSAlbumPreview::PopupPhotoOpacity(int nEase)
{
    // Grows from 76 at ease 0 to 246 at the end, so the photo is visible from the first frame and
    // turns fully solid when the normal drawing takes over.
    return (2 * std::clamp(nEase, 0, 255) + 230) / 3;
}

bool CSAlbumPreview::DrawBitmap(CHalvicImage8* pTarget)
{
    if (!HasPixels(pTarget) || !HasPixels(m_pPhoto.get()) || m_rectSrcShow.IsEmpty())
        return false;
    // Every pixel is reset first, since the photo covers just part of the target and the previous
    // picture would stay visible round it.
    std::fill_n(pTarget->m_pBits, pTarget->m_nTotalPixel, BACKDROP);
    wxRect rcDisplay;
    // The shown part scaled (2 x 2 samples a pixel below ratio 1) and centred in the view.
    if (!DrawZoomedPart(*m_pPhoto, m_rectSrcShow, m_dRatio, m_rectShow, pTarget, &rcDisplay))
        return false;
    // Inflate changes the rectangle it is called on, so it works on a copy: rcDisplay must remain
    // the photo's own area for the line below.
    CBasicImageResource::Rectangle(pTarget, wxRect(rcDisplay).Inflate(1), FRAME_COLOUR, FRAME_OPACITY);
    // Pointer conversion, hover zones and the closing fade all read this, so it must match the
    // latest drawing, also when the target is a cross-fade picture and not the canvas.
    m_rectPicture = rcDisplay;
    return true;
}

void CSAlbumPreview::BlendStep(const CHalvicImage8& from, const CHalvicImage8& to, int nStep, CHalvicImage8* pCanvas)
{
    // The smallest of the three counts bounds the loop, so a canvas resized during a cross-fade is
    // not overrun.
    const size_t n = std::min({from.m_nTotalPixel, to.m_nTotalPixel, pCanvas->m_nTotalPixel});
    const int nFrom = FADE_STEPS - nStep;
    for (size_t i = 0; i < n; ++i)
    {
        const CPixel8 a = from.m_pBits[i];
        const CPixel8 b = to.m_pBits[i];
        CPixel8& px = pCanvas->m_pBits[i];
        // The weights add up to FADE_STEPS, so the result stays within a byte: from 200 to 100 at
        // step 1 it is (200 x 3 + 100 x 1) / 4 = 175.
        px.b = static_cast<uint8_t>((a.b * nFrom + b.b * nStep) / FADE_STEPS);
        px.g = static_cast<uint8_t>((a.g * nFrom + b.g * nStep) / FADE_STEPS);
        px.r = static_cast<uint8_t>((a.r * nFrom + b.r * nStep) / FADE_STEPS);
    }
}

void CSAlbumPreview::BlockBlending()
{
    if (!HasPixels(&m_imgFadeFrom) || !HasPixels(&m_imgFadeTo))
    {
        m_nState = STATE_SHOWN;
        DrawBitmap(&m_bmpCavas);
        return;
    }
    BlendStep(m_imgFadeFrom, m_imgFadeTo, m_nFadeStep, &m_bmpCavas);
    // Steps 0 to 3 are blended: the first frame repeats the old picture and the last holds three
    // quarters of the new one. The redraw that STATE_FADE_DONE brings supplies the rest.
    if (++m_nFadeStep >= FADE_STEPS)
    {
        m_imgFadeFrom.Free();
        m_imgFadeTo.Free();
        m_nFadeStep = 0;
        m_nState = STATE_FADE_DONE;
    }
}

void CSAlbumPreview::DrawPopupFrame(unsigned int now)
{
    if (!m_bPopupStarted)
    {
        // The clock starts with the first frame drawn, not with the request, so a delay before
        // that frame skips none of the animation.
        m_nPopupStart = now;
        m_bPopupStarted = true;
    }
    // A full repaint asked with time 0 draws the first frame again.
    const unsigned int nElapsed = now >= m_nPopupStart ? now - m_nPopupStart : 0;
    // The frame follows from elapsed time, so a slow loop skips frames instead of lengthening the
    // pop-up. 130 ms gives frame 2, and from 400 ms on it stays at 8.
    const int nFrame = static_cast<int>(std::min<unsigned int>(nElapsed / POPUP_FRAME_MS, POPUP_FRAMES - 1));
    const int e = PopupEase(nFrame);
    std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, POPUP_BACKDROP);
    const wxRect rc = PopupRect(m_rectPopupFrom, m_rectPopupTo, e);
    CHalvicImage8 scaled;
    if (rc.width > 0 && rc.height > 0 && HasPixels(m_pPhoto.get()) &&
        FastSubSampleResize(m_pPhoto.get(), &scaled, rc.width, rc.height, 1, CRectI()))
        CBasicImageResource::BlendImage(&m_bmpCavas, &scaled, rc.x, rc.y, true, wxRect(), PopupPhotoOpacity(e));
    // The last frame is on the canvas: the main thread ends the pop-up.
    if (nFrame == POPUP_FRAMES - 1)
        PostMessage(MSG_POPUP_DRAWN, 0, 0, this);
}

// ==================================================================== the view

void CSAlbumPreview::MoveSprite(int x, int y, int w, int h)
{
    CZoomableView::MoveSprite(wxRect(x, y, w, h));
    std::lock_guard<std::recursive_mutex> own(m_csLock);
    // Starts at (0, 0) wherever the sprite lies, because drawing and pointer positions use the
    // sprite's own coordinates.
    m_rectShow = wxRect(0, 0, w, h);
}

void CSAlbumPreview::MoveSprite(const wxRect& rect)
{
    MoveSprite(rect.x, rect.y, rect.width, rect.height);
}

bool CSAlbumPreview::RenderBaseLayer(unsigned int now)
{
    if (!m_bmpCavas.m_pBits)
        return false;
    int nState = m_nState;
    // The request is taken and cleared in one step before drawing, so one made by the main thread
    // meanwhile survives for the next frame.
    bool bRedraw = m_bRedraw.exchange(false);
    // The animated states draw on every call, as nobody raises the flag for their single frames.
    if (nState == STATE_FADE || nState == STATE_POPUP)
        bRedraw = true;
    else if (nState == STATE_FADE_DONE)
    {
        bRedraw = true;
        nState = STATE_SHOWN;
        m_nState = STATE_SHOWN;
    }
    if (!bRedraw)
        return false;
    switch (nState)
    {
    case STATE_SHOWN:
        // Without a photo (one that did not load) the backdrop alone shows.
        if (!DrawBitmap(&m_bmpCavas))
            std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, BACKDROP);
        break;
    case STATE_FADE:
        BlockBlending();
        break;
    case STATE_POPUP:
        DrawPopupFrame(now);
        break;
    default:
        break;
    }
    UpdateRectangle(wxRect(), true);
    return true;
}

void CSAlbumPreview::Free(bool bAll)
{
    {
        // The pictures go whatever bAll says, under the lock because the render thread may be
        // drawing from them.
        std::lock_guard<std::recursive_mutex> own(m_csLock);
        m_pPhoto.reset();
        m_pSpare.reset();
        m_imgFadeFrom.Free();
        m_imgFadeTo.Free();
    }
    if (bAll)
        m_rgItems.clear();
    m_pFocusBefore = nullptr;
    CZoomableView::Free(bAll);
}

bool CSAlbumPreview::ProcessMessage(wxSharedPtr<SPRITE_MES> pMes)
{
    if (pMes && pMes->nMessage == MSG_POPUP_DRAWN)
    {
        // The message carries the end of the pop-up from the render thread to the main thread,
        // where mouse capture and focus are changed.
        EndPopup();
        return true;
    }
    return CZoomableView::ProcessMessage(pMes);
}

bool CSAlbumPreview::HasBitmap()
{
    return HasPixels(m_pPhoto.get());
}

bool CSAlbumPreview::ZoomCheck()
{
    return CanDrag();
}

void CSAlbumPreview::CaculateRect(wxPoint topLeft)
{
    CZoomableView::CaculateRect(topLeft);
    SetRedrawFlag();
}

bool CSAlbumPreview::Zoom(bool bIn, wxPoint s)
{
    if (CZoomableView::Zoom(bIn, s))
    {
        SetRedrawFlag();
        g_App.WriteLog(wxString::Format(wxS("Album preview zoom: ratio %.4f"), m_dRatio));
    }
    return true;
}

int CSAlbumPreview::ZoneAt(wxPoint pt) const
{
    if (!m_rectShow.Contains(pt))
        return ZONE_OUTSIDE;
    // The edge zones are a fifth of the view wide, or as wide as the margin beside the photo if
    // that is more. In a view of 1000, a photo 400 wide gives 300, so the zones end at the photo.
    // One 900 wide gives 200, and they overlap it.
    const int nEdge = std::max(m_rectShow.width / 5, (m_rectShow.width - m_rectPicture.width) / 2);
    if (GetItemCount() >= 2)
    {
        if (pt.x - m_rectShow.x < nEdge)
            return ZONE_PREVIOUS;
        if (m_rectShow.x + m_rectShow.width - nEdge < pt.x)
            return ZONE_NEXT;
    }
    // Reached after the edge test, so even a zoomed photo pans just from the middle when there are
    // others to step to.
    return CanDrag() ? ZONE_PAN : ZONE_WHOLE;
}

// ==================================================================== input

void CSAlbumPreview::OnMouseMove(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (m_bButtonDown)
    {
        // The source point under the pointer keeps the anchor: the shown part's corner follows.
        if (m_dRatio > 0)
        {
            // The distance from the photo's left edge, divided by the ratio, is the pointer's
            // offset in source pixels. With ratio 0.5, the photo at x 10 and the pointer at 110 it
            // is 200; an anchor of 600 puts the corner at 400. Moving right to 160 gives 300, and
            // the photo follows the pointer.
            const int sx = static_cast<int>((pt.x - m_rectPicture.x) / m_dRatio + 0.5);
            const int sy = static_cast<int>((pt.y - m_rectPicture.y) / m_dRatio + 0.5);
            CaculateRect(wxPoint(m_ptPanAnchor.x - sx, m_ptPanAnchor.y - sy));
        }
        return;
    }
    // During an animation the zone is frozen, so quick clicks at one edge keep stepping the same
    // way through the cross-fades.
    if (m_nState != STATE_SHOWN)
        return;
    m_nHoverZone = ZoneAt(pt);
    OnSetCursor(pt);
}

void CSAlbumPreview::OnLButtonDown(wxPoint pt, wxMouseEvent& /*evt*/)
{
    if (!HasBitmap())
    {
        // A photo that did not load leaves the backdrop, which a click closes.
        if (m_nState == STATE_SHOWN)
            HideMe();
        return;
    }
    if (m_nState == STATE_SHOWN)
        m_nHoverZone = ZoneAt(pt);
    switch (m_nHoverZone)
    {
    case ZONE_OUTSIDE:
        HideMe();
        return;
    // The value PopupAnimation sets: a click is ignored until the photo has finished growing.
    case ZONE_NONE:
        return;
    default:
        break;
    }
    if (m_pTopWnd)
        m_pTopWnd->SetMouseCaptureSprite(this);
    // During a cross-fade the zone can still be that of the previous photo, so the new one is
    // asked too. If it cannot be dragged, the press is kept as a possible swipe.
    if (m_nHoverZone == ZONE_PAN && CanDrag())
    {
        m_bButtonDown = true;
        m_ptPanAnchor = ClientToSrc(pt, true);
        return;
    }
    m_bPressed = true;
    m_ptPress = pt;
}

void CSAlbumPreview::OnLButtonUp(wxPoint pt, wxMouseEvent& /*evt*/)
{
    // A pan never sets this flag, so its release counts as neither click nor swipe, however far it
    // went.
    const bool bPressed = m_bPressed;
    m_bPressed = false;
    m_bButtonDown = false;
    if (bPressed)
    {
        const int dx = pt.x - m_ptPress.x;
        // Only the horizontal distance counts: 0 to 4 pixels is a click, 5 to 80 does nothing, and
        // from 81 on it is a swipe.
        if (std::abs(dx) < CLICK_DISTANCE)
        {
            switch (m_nHoverZone)
            {
            case ZONE_WHOLE:
                HideMe();
                return;
            case ZONE_NEXT:
                ChangePhoto(true);
                break;
            case ZONE_PREVIOUS:
                ChangePhoto(false);
                break;
            default:
                break;
            }
        }
        else if (std::abs(dx) > SWIPE_DISTANCE)
            ChangePhoto(dx < 0); // a swipe to the left brings the next photo
    }
    // The preview keeps the mouse while it shows, so a click outside its area still reaches it and closes it.
    if (!m_bVisible)
        ReleaseCapture();
}

void CSAlbumPreview::OnRButtonDown(wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    HideMe();
}

void CSAlbumPreview::OnLossMouseCapture()
{
    // The release may now go elsewhere, and without this reset later moves would go on panning
    // with no button held.
    m_bPressed = false;
    m_bButtonDown = false;
}

void CSAlbumPreview::OnKeyDown(wxKeyEvent& evt)
{
    switch (evt.GetKeyCode())
    {
    case WXK_ESCAPE:
        HideMe();
        break;
    case WXK_LEFT:
        ChangePhoto(false);
        break;
    case WXK_RIGHT:
        ChangePhoto(true);
        break;
    default:
        break;
    }
}

void CSAlbumPreview::OnHorizontalWheel(wxPoint /*pt*/, short delta)
{
    // Without this test a delta of 0 would count as a step to the previous photo.
    if (delta != 0)
        ChangePhoto(delta > 0);
}

bool CSAlbumPreview::OnSetCursor(wxPoint /*pt*/)
{
    // The cursor follows the stored zone and not the point passed in, so OnMouseMove must update
    // the zone before it calls this.
    switch (m_nHoverZone)
    {
    case ZONE_PAN:
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_PAN);
        break;
    case ZONE_NEXT:
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_NEXT);
        break;
    case ZONE_PREVIOUS:
        ToolSetCursor(m_pTopWnd, TOOL_CURSOR_PREVIOUS);
        break;
    default:
        if (m_pTopWnd)
            m_pTopWnd->SetStandardCursor(wxCURSOR_ARROW);
        break;
    }
    return true;
}
