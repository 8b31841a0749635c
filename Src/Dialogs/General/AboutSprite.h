// CAboutSprite: the About box. A borderless popup showing the skin picture "about.png" with the version line, centred
// over a given rectangle (the main tab frame's), that closes on the first click or key press after a short grace time
// (so the click or key that opened it cannot close it at once). It is not a dialog: no layout, no buttons, no end
// code; Popup runs the window's nested loop until it closes. Usage: construct with the rectangle, Create(no parent,
// the window, ID, INITIAL_RECT, Z_ORDER), Popup, then destroy. The sprite kind bit SPRITE_KIND_ABOUT lets the main
// window's start-up timer close one left open (RequestClose).
// Threads: OnCreate, Popup and the input handlers on the main thread; the drawing on the render thread under the
// sprite's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"

class CAboutSprite : public CPopupSprite
{
public:
    static constexpr unsigned int ID = 9999;
    static constexpr int Z_ORDER = 170;
    static const wxRect INITIAL_RECT;
    // Input this soon (ms) after the popup was shown, or sooner, is ignored.
    static constexpr uint32_t GRACE_MS = 200;
    // The version line ends at this x of the picture, on this row.
    static constexpr int TEXT_RIGHT = 529;
    static constexpr int TEXT_Y = 279;
    static constexpr uint8_t TEXT_GREY = 220;
    // The fade effect's first frame reaches the screen in this time after the loop.
    static constexpr int CLOSE_PAUSE_MS = 50;
    static constexpr size_t MAX_TEXT = 511;

    // rcCentreOn: where the popup is centred, in canvas coordinates; empty: the whole canvas.
    explicit CAboutSprite(wxRect rcCentreOn = wxRect());
    ~CAboutSprite() override;

    // The version line the popup shows.
    static std::wstring GetVersionLine();

    // Shows the popup and returns once it has closed and been taken off the window.
    void Popup();
    bool IsClosing() const { return m_bClose; }
    uint32_t GetPopupTime() const { return m_dwPopupTime; }
    const CHalvicImage8& GetPicture() const { return m_imgPicture; }

    bool OnCreate() override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnRButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    void OnChar(wxKeyEvent& evt) override;
    void OnKeyDown(wxKeyEvent& evt) override;
    bool AcceptFocus() override { return true; }
    void RequestClose() override { m_bClose = true; }

private:
    // Closes unless the popup was shown GRACE_MS or less ago.
    void CloseOnInput();

    wxRect m_rcCentreOn;
    CHalvicImage8 m_imgPicture;
    CHalvicImage8 m_imgText;
    uint32_t m_dwPopupTime = 0;
    std::atomic<bool> m_bClose{false};
};
