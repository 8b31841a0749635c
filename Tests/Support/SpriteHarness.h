// CSpriteHarness: the headless window every interface test drives. It is the window core with its window-level
// sprites (frame, tip, focus mark, busy wheel, backdrop) over a recording stand-in for the native window, with the
// resources loaded and the fixed-width text installed, a render clock the test owns (frame driver), a tap that
// records every posted sprite message, synthetic mouse and key input given in a sprite's own coordinates, and modal
// loops run by scripts: a dialog's modal run asks the window for a nested loop, and the harness answers it by
// carrying out the loop's script; a loop that has not ended after MODAL_TIMEOUT_MS of render time fails the test and
// returns. Render time is the injected clock, so nothing here sleeps or depends on the machine's speed.
// Threads: everything runs on the test's thread; only posting (and so the tap) may come from other threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/WindowSpriteCore.h"
#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Tests/Support/FakeFrameHost.h"
#include "Tests/Support/FrameDriver.h"
#include "Tests/Support/MessageTap.h"
#include "Tests/Support/ModalScript.h"
#include "Tests/Support/TestResources.h"

class CSpriteHarness : public CWindowSpriteCore
{
public:
    // Render time a modal loop may take before it fails the test (200 frames at the render thread's rhythm).
    static constexpr uint32_t MODAL_TIMEOUT_MS = 10000;
    // Batches of messages delivered in a row before a frame is forced, so sprites that keep posting to each other
    // still let render time pass (and the time-out come).
    static constexpr int MAX_BATCHES_PER_FRAME = 1000;
    // Render time one synthetic keystroke takes: above the window's filter of duplicate key-downs, so a test that
    // presses a key twice gets two presses.
    static constexpr uint32_t KEYSTROKE_MS = 20;

    // An active window of the given canvas size with its window-level sprites; IsReady tells whether the resources
    // loaded and the sprites were made (a failure also fails the test).
    explicit CSpriteHarness(int nWidth = 640, int nHeight = 480, SpriteText text = SpriteText::Fixed);
    ~CSpriteHarness() override;

    bool IsReady() const { return m_bReady; }

    // ---------------------------------------------------------------- rendering
    // The sprite's subtree composed as the window would draw it, after OnRender(0) (a full repaint), over a
    // background colour (transparent by default), at the sprite's own size. The sprite need not be on a window.
    // Null when the sprite has no area or the picture cannot be had.
    static std::unique_ptr<CHalvicImage8> RenderNow(CSprite& sprite, CPixel8 background = CPixel8(0, 0, 0, 0));
    // One frame of the whole window (render pass, its messages, dropped sprites; the clock moves a frame on) and
    // what the window then shows. Null before anything could be composed.
    std::unique_ptr<CHalvicImage8> RenderFrame();
    // Writes a picture as PNG into the build tree (<build>/RenderWindow/<szName>.png); the path, empty on failure.
    static std::string WritePng(const CHalvicImage8& image, const std::string& szName);

    // ---------------------------------------------------------------- messages
    // Every message posted since the last ClearMessages.
    const CMessageTap& Messages() const { return m_tap; }
    void ClearMessages() { m_tap.Clear(); }
    // Delivers posted messages until none is left (messages their handlers post included), at most
    // MAX_BATCHES_PER_FRAME batches; returns the number of batches.
    int Pump();

    // ---------------------------------------------------------------- input, in the sprite's client coordinates
    // Each event goes in through the window's input routing at the point where the sprite lies on the canvas, as the
    // window library would deliver it after the window's next frame (sprites added since take part): the mouse
    // position follows, capture and popups apply. Messages are not
    // delivered: call Pump (a modal loop does it itself). nMods: wxMOD_SHIFT, wxMOD_ALT, wxMOD_CONTROL.
    void MouseMove(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    // A move with the left button held, as during a drag.
    void LeftDrag(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    void LeftDown(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    void LeftUp(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    void RightDown(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    void RightUp(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    // Move there, press, release.
    void Click(CSprite& sprite, wxPoint pt, int nMods = wxMOD_NONE);
    // The same at the sprite's centre.
    void Click(CSprite& sprite);
    // Two clicks as the window library reports them: press, release, double click, release.
    void DoubleClick(CSprite& sprite, wxPoint pt);
    // A wheel turn over the point (120 a notch, positive away from the user).
    void Wheel(CSprite& sprite, wxPoint pt, int nRotation, int nMods = wxMOD_NONE);
    // Keys go to the window (hotkeys, then the focus). Key is a whole keystroke: key down, the character it types
    // (printable keys, Enter, Escape, Backspace, Tab and Delete), key up; the clock moves KEYSTROKE_MS on.
    void Key(int nKeyCode, bool bShift = false, bool bAlt = false, bool bCtrl = false);
    void KeyDown(int nKeyCode, bool bShift = false, bool bAlt = false, bool bCtrl = false);
    void KeyUp(int nKeyCode, bool bShift = false, bool bAlt = false, bool bCtrl = false);
    void Char(wchar_t ch, bool bShift = false, bool bAlt = false, bool bCtrl = false);
    // One keystroke per character (letters with their upper-case key code, Shift for capitals).
    void Type(const std::wstring& szText);
    // Text an input method commits (several characters at once, any script): one character event per character and
    // no key-down or key-up, as the window library reports it on GTK.
    void CommitText(const std::wstring& szText);
    // The canvas point of a client point of the sprite.
    static wxPoint CanvasPoint(const CSprite& sprite, wxPoint pt);
    // The first descendant of root (depth first, in list order) with control id nID; null when none.
    static CSprite* FindControl(const CSprite& root, unsigned int nID);

    // ---------------------------------------------------------------- native menu bar
    // The harness has no bar: it counts the menus put on it (a page puts its full menu there at every rebuild).
    bool AppendToMenuBar(CSMenu* pMenu, const wxString& szTitle, CMessageSprite* pOwner) override;
    int GetMenuBarAppends() const { return m_nMenuBarAppends; }

    // ---------------------------------------------------------------- modal loops
    // Runs the dialog's modal run (DoModal) with the script driving its loop; returns what DoModal returned. A
    // script left unused (OnInitDialog failed, so no loop ran) is dropped.
    template <class TDialog>
    int RunModal(TDialog& dialog, CModalScript script)
    {
        const uint64_t nTicket = QueueScript(std::move(script), /*bFirst=*/true);
        const int nResult = dialog.DoModal();
        DropScript(nTicket);
        return nResult;
    }
    // Gives a modal loop that starts later (opened by a handler, not by RunModal) its script; scripts go to loops
    // in the order they were given. A loop that starts with no script waiting runs an empty one.
    void ExpectModal(CModalScript script);
    // The popups whose loops run now, outermost first.
    const std::vector<CPopupSprite*>& GetModalStack() const { return m_rgModalStack; }
    // Scripts given and not yet taken by a loop.
    size_t GetWaitingScripts() const { return m_lstScripts.size(); }

    // The nested loop: carries out the next script, then keeps the window going until fnEnded answers true or
    // MODAL_TIMEOUT_MS of render time have passed (the test fails, every enclosing loop gives up too).
    bool RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded) override;

    CFakeFrameHost m_host;
    CFrameDriver m_driver;

protected:
    // Every posted message passes through here: the tap records it.
    void AnnounceMessage(const SPRITE_MES* p) override;

private:
    struct QUEUED_SCRIPT
    {
        uint64_t nTicket;
        CModalScript script;
    };
    uint64_t QueueScript(CModalScript script, bool bFirst);
    void DropScript(uint64_t nTicket);
    // The mouse event at a canvas point, with the button state and modifiers, through the core.
    void SendMouse(wxEventType type, wxPoint ptCanvas, int nMods, bool bLeftDown, bool bRightDown);
    wxKeyEvent MakeKey(wxEventType type, int nKeyCode, bool bShift, bool bAlt, bool bCtrl) const;

    bool m_bReady = false;
    CMessageTap m_tap;
    std::deque<QUEUED_SCRIPT> m_lstScripts;
    uint64_t m_nNextTicket = 1;
    std::vector<CPopupSprite*> m_rgModalStack;
    bool m_bModalAbandoned = false;
    int m_nMenuBarAppends = 0;
};
