// CTestRenderWindow: the real render window for the tests that run on an X display (GUI test binaries, run under
// Xvfb one at a time): opened with the build's resources at the screen's origin, its render thread started and a
// first frame painted; a tap of every posted message; nested modal loops that run the window library's loop and
// fail the test when a watchdog of wall-clock time runs out (a real window lives in real time), ending every loop
// around them too. The window library owns the window: Close(true) and PumpUntil its weak reference clears.
// Main thread only, like every window-library call.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Lib/RenderWindow/Core/PopupSprite.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Tests/Support/MessageTap.h"
#include "Tests/Support/WaitScale.h"

class CTestRenderWindow : public CRenderWindow
{
public:
    // Wall-clock time a wait or a modal loop may take before it fails (TEST_WAIT_SCALE times as long in a slow
    // build, as every wait here).
    static constexpr int WATCHDOG_MS = 20000;

    // Creates the window with the client size (not below MIN_WIDTH x MIN_HEIGHT) at display scale dScale, shows it at
    // the screen's origin, starts the render thread and waits until a frame of that size was composed and painted.
    // Null (the window closed) when a step fails.
    static CTestRenderWindow* Open(wxSize sizeClient = wxSize(MIN_WIDTH, MIN_HEIGHT), double dScale = 1.0);
    // Runs the window library's event loop until cond holds; false when nMs (times TEST_WAIT_SCALE) of wall-clock
    // time passed first.
    static bool PumpUntil(const std::function<bool()>& cond, int nMs = WATCHDOG_MS);

    // Asks for nFrames frames of the whole canvas, one after another, and waits until each was composed and
    // painted: a window at rest composes no frame by itself (only a full refresh every so many passes), so a wait
    // for frames that lets what moves settle before a picture is taken must ask for them. False after WATCHDOG_MS.
    bool WaitForRepaints(int nFrames = 1);

    const CMessageTap& Messages() const { return m_tap; }
    void ClearMessages() { m_tap.Clear(); }
    // What the screen shows written as PNG into the build tree (<build>/RenderWindow/<szName>.png); the path, empty
    // on failure.
    std::string WriteScreen(const std::string& szName) const;

    // What to do once the next modal loop runs: fnStart is queued to run inside that loop with its popup (posting
    // clicks, keys, messages). Loops take them in the order given; a loop with none waits for its own end.
    void ExpectModal(std::function<void(CPopupSprite& popup)> fnStart);
    // The watchdog of modal loops, WATCHDOG_MS unless a test shortens it.
    void SetModalWatchdog(int nMs) { m_nModalWatchdogMs = nMs; }
    const std::vector<CPopupSprite*>& GetModalStack() const { return m_rgModalStack; }

    // The window's nested loop under the watchdog.
    bool RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded) override;

protected:
    void AnnounceMessage(const SPRITE_MES* p) override;

private:
    CTestRenderWindow();

    CMessageTap m_tap;
    std::deque<std::function<void(CPopupSprite&)>> m_lstStarts;
    std::vector<CPopupSprite*> m_rgModalStack;
    int m_nModalWatchdogMs = WATCHDOG_MS;
    bool m_bModalAbandoned = false;
};
