// Steps a window test does inside the modal loops a flow opens, in order: each waits until its condition holds (looked
// at on a timer, which runs in every nested loop), then acts. A step that cannot go on within the watchdog fails the
// test; from then on every dialog still open is cancelled (questions answered yes), so the loops end. Main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/timer.h>

#include "Lib/RenderWindow/Dialog/DialogMessageBox.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Tests/Support/TestRenderWindow.h"

class CModalSteps : public wxTimer
{
public:
    // How often the steps look whether they can go on.
    static constexpr int POLL_MS = 30;

    struct STEP
    {
        std::string szName;
        std::function<bool()> fnReady;
        std::function<void()> fnAct;
    };
    explicit CModalSteps(CRenderWindow& window) : m_window(window) {}
    ~CModalSteps() override
    {
        Stop();
        if (m_bFailed)
            SetDialogMessageBox(m_fnOldBox);
    }

    CModalSteps& Then(const std::string& szName, std::function<bool()> fnReady, std::function<void()> fnAct)
    {
        m_rgSteps.push_back({szName, std::move(fnReady), std::move(fnAct)});
        return *this;
    }
    void Begin()
    {
        m_since = std::chrono::steady_clock::now();
        Start(POLL_MS);
    }
    bool IsDone() const { return m_nNext >= m_rgSteps.size(); }

    void Notify() override
    {
        if (m_bFailed)
        {
            CancelDialogs();
            return;
        }
        if (m_bBusy || IsDone())
            return;
        m_bBusy = true; // an action may run a nested loop in which the timer fires again
        const STEP& step = m_rgSteps[m_nNext];
        if (step.fnReady())
        {
            ++m_nNext;
            m_since = std::chrono::steady_clock::now();
            step.fnAct();
        }
        else if (std::chrono::steady_clock::now() - m_since > std::chrono::milliseconds(CTestRenderWindow::WATCHDOG_MS))
        {
            ADD_FAILURE() << "step \"" << step.szName << "\" could not go on";
            m_nNext = m_rgSteps.size();
            m_bFailed = true;
            m_fnOldBox = SetDialogMessageBox([](const std::wstring&, int, int, bool) { return int(CDialogSprite::ID_YES); });
        }
        m_bBusy = false;
    }

private:
    void CancelDialogs()
    {
        for (CSprite* pSprite : m_window.GetTopSprites())
            if (auto* pDialog = dynamic_cast<CDialogSprite*>(pSprite); pDialog && pDialog->GetEndCode() == 0)
                pDialog->OnCancel();
    }

    CRenderWindow& m_window;
    std::vector<STEP> m_rgSteps;
    size_t m_nNext = 0;
    bool m_bBusy = false;
    bool m_bFailed = false;
    DialogMessageBoxFn m_fnOldBox;
    std::chrono::steady_clock::time_point m_since;
};
