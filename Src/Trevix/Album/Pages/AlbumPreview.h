// CSAlbumPreview: the album's pop-up photo preview. The album page fills it with the paths of the list's photos and
// lets the chosen one grow out of its thumbnail to a best-fit rectangle over the whole page on a darkened backdrop
// (nine frames driven by the window's clock). Shown, it keeps the mouse and the keyboard: the photo zooms (wheel,
// trackpad) and pans (drag), clicks near the left or right edge, a horizontal swipe, the arrow keys and the horizontal
// wheel step through the photos with a four-frame cross-fade, and Escape, a right click, a click outside the photo's
// area or a click on a photo shown whole close it with a fade. While it shows, the main window's native menu bar is
// taken away.
// States (GetState): 0 shown, 1 popping up, 2 cross-fading, 98 cross-fade finished (one full redraw follows), 99 a
// photo change in progress (nothing is drawn in that frame).
// Threads: every operation runs on the main thread; the render thread draws the canvas (RenderBaseLayer) under the
// sprite's own lock, which the main thread takes while it loads a photo or copies the canvas.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/View/ZoomableView.h"

class CSAlbumPreview : public CZoomableView
{
public:
    // States.
    static constexpr int STATE_SHOWN = 0;
    static constexpr int STATE_POPUP = 1;
    static constexpr int STATE_FADE = 2;
    static constexpr int STATE_FADE_DONE = 98;
    static constexpr int STATE_CHANGING = 99;
    // Hover zones: what a click at the pointer does.
    static constexpr int ZONE_OUTSIDE = -1; // closes at once
    static constexpr int ZONE_PREVIOUS = 0;
    static constexpr int ZONE_NEXT = 1;
    static constexpr int ZONE_PAN = 10;   // the photo is shown in part: a drag pans it
    static constexpr int ZONE_WHOLE = 11; // the photo is shown whole: a click closes
    static constexpr int ZONE_NONE = 99;  // not yet known
    // The pop-up: nine frames of 50 ms.
    static constexpr int POPUP_FRAMES = 9;
    static constexpr unsigned int POPUP_FRAME_MS = 50;
    // The cross-fade's steps, one a frame.
    static constexpr int FADE_STEPS = 4;
    // A release this close to its press (horizontally) is a click; farther than SWIPE_DISTANCE a swipe.
    static constexpr int CLICK_DISTANCE = 5;
    static constexpr int SWIPE_DISTANCE = 80;
    // Paths are kept to this many characters.
    static constexpr size_t PATH_CHARS = 1023;
    // The pause after the closing fade starts, while the render thread draws.
    static constexpr unsigned int HIDE_PAUSE_MS = 50;
    // Message the render thread posts when the pop-up's last frame has been drawn.
    static constexpr uint32_t MSG_POPUP_DRAWN = 10300;

    CSAlbumPreview();
    ~CSAlbumPreview() override;

    // ---------------------------------------------------------------- the photos
    // Empties the list; the current index stays.
    void ResetItems();
    void AddItem(const std::wstring& szPath);
    // Makes the first entry equal to the path (case aside) current and loads it under the wait cursor; a path not in
    // the list leaves the index. A photo that fails to load leaves no photo: the backdrop alone shows, and the failure
    // is logged.
    void SetCurItem(const std::wstring& szPath);
    // Loads the current entry; false for an index outside the list or a photo that does not load (the preview then
    // holds no photo).
    bool LoadPreview();
    // The rectangle the photo fills inside the area: the area less 1 pixel a side; a smaller photo keeps its size, a
    // larger one is fitted; centred either way. Without a photo the shrunk area.
    wxRect CaculateBestFitRect(const wxRect& area) const;

    // ---------------------------------------------------------------- showing and hiding
    // Takes the native menu bar away, shows the sprite over viewRect and lets the photo grow from fromRect to toRect
    // (parent coordinates for the view, the preview's own for the other two). At the end (on the main thread, when
    // the last frame has been drawn): the whole photo fitted, the mouse captured, the keyboard focus here.
    void PopupAnimation(const wxRect& fromRect, const wxRect& toRect, const wxRect& viewRect);
    // Gives the menu bar back, fades the display rectangle out, hides the sprite and releases the mouse.
    void HideMe();
    // The next (or previous) photo of the list, wrapping round; nothing with one photo or when it does not load.
    void ChangePhoto(bool bNext);

    // ---------------------------------------------------------------- drawing
    // The photo's shown part scaled by the ratio and centred on a backdrop of black at alpha 192, with a frame of
    // (230, 230, 230) at opacity 128 round it (on the pixels just outside the photo); the target is left alone
    // without a photo or a shown part.
    bool DrawBitmap(CHalvicImage8* pTarget);
    // One cross-fade step into the canvas: colour = (from x (4 - step) + to x step) / 4, alpha untouched.
    static void BlendStep(const CHalvicImage8& from, const CHalvicImage8& to, int nStep, CHalvicImage8* pCanvas);
    // The pop-up's frame i (0..8): e = floor((i / 8)^3 x 256).
    static int PopupEase(int nFrame);
    // The pop-up rectangle at e: each side (from x (256 - e) + to x e) >> 8.
    static wxRect PopupRect(const wxRect& from, const wxRect& to, int nEase);
    // The photo's opacity in a pop-up frame at e: (2 x min(e, 255) + 230) / 3.
    static int PopupPhotoOpacity(int nEase);
    // The hover zone of a view point (see the file comment); the edge zones only with two photos or more.
    int ZoneAt(wxPoint pt) const;

    // ---------------------------------------------------------------- state
    int GetState() const { return m_nState.load(); }
    int GetCurIndex() const { return m_nCurIndex; }
    int GetItemCount() const { return static_cast<int>(m_rgItems.size()); }
    const std::wstring& GetItem(int nIndex) const { return m_rgItems[static_cast<size_t>(nIndex)]; }
    int GetHoverZone() const { return m_nHoverZone; }
    bool IsPanning() const { return m_bButtonDown; }
    // The current photo; null when none is loaded.
    const CHalvicImage8* GetPhoto() const { return m_pPhoto.get(); }
    // Where the photo was last drawn (view coordinates).
    wxRect GetDisplayRect() const { return m_rectPicture; }

    // ---------------------------------------------------------------- the view
    void MoveSprite(int x, int y, int w, int h);
    void MoveSprite(const wxRect& rect) override;
    bool RenderBaseLayer(unsigned int now) override;
    void Free(bool bAll) override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void OnHorizontalWheel(wxPoint pt, short delta) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonUp(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    bool AcceptFocus() override { return true; }
    bool ShowFocus() override { return false; }
    void OnLossMouseCapture() override;
    bool HasBitmap() override;
    bool ZoomCheck() override;
    void CaculateRect(wxPoint topLeft) override;
    bool Zoom(bool bIn, wxPoint s) override;

private:
    // The end of the pop-up, on the main thread.
    void EndPopup();
    // The pop-up frame into the canvas (render thread).
    void DrawPopupFrame(unsigned int now);
    // One cross-fade step into the canvas (render thread).
    void BlockBlending();
    void ReleaseCapture();
    // Logs the shown photo: its index, the count and the ratio.
    void LogShown() const;

    std::vector<std::wstring> m_rgItems;
    int m_nCurIndex = 0;
    std::unique_ptr<CHalvicImage8> m_pPhoto;
    // The block the next photo is loaded into while the preview shows (the photo shown before), so stepping through
    // large photos allocates nothing; released when the preview hides.
    std::unique_ptr<CHalvicImage8> m_pSpare;
    CHalvicImage8 m_imgFadeFrom;
    CHalvicImage8 m_imgFadeTo;
    int m_nFadeStep = 0;
    std::atomic<int> m_nState{STATE_SHOWN};
    // The pop-up: from and to rectangles, the frame clock's start, the last frame drawn.
    wxRect m_rectPopupFrom;
    wxRect m_rectPopupTo;
    unsigned int m_nPopupStart = 0;
    bool m_bPopupStarted = false;
    int m_nHoverZone = ZONE_NONE;
    bool m_bPressed = false;
    wxPoint m_ptPress;
    wxPoint m_ptPanAnchor;
    // The sprite that had the keyboard focus before the pop-up; it gets it back when the preview hides.
    CMessageSprite* m_pFocusBefore = nullptr;
};
