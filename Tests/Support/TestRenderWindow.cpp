// The real render window of the GUI tests: open, wait, tap, screenshots and watched modal loops.
#include "Tests/Support/TestRenderWindow.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>

#include "Tests/Support/FrameDriver.h"

// Runs a real window on the calling thread, so a wait here is a loop that dispatches events itself
// until a condition holds or a deadline passes. Open and WaitForRepaints both wait through
// PumpUntil, comparing the window's frame and paint counters. Modal loops instead nest inside the
// base class's loop, with a wrapped end condition. The stack of running popups and the abandoned
// flag tie nested loops together, so a timeout in one unwinds those around it.
CTestRenderWindow::CTestRenderWindow() : CRenderWindow(nullptr, "Trevix test window")
{
}

CTestRenderWindow* CTestRenderWindow::Open(wxSize sizeClient, double dScale)
{
    auto* pWindow = new CTestRenderWindow();
    if (!pWindow->Create())
    {
        pWindow->Destroy();
        return nullptr;
    }
    pWindow->SetDisplayScale(dScale);
    // Frameless: the window's size is its client size (at least the window's minimum).
    pWindow->SetSize(0, 0, sizeClient.x, sizeClient.y);
    pWindow->Show();
    pWindow->OnInitDialog();
    pWindow->SetReady();
    // The canvas is the client size divided by the scale, with the fraction cut off: 801 pixels at
    // scale 2.0 give 400. The wait below needs exactly this size, so a frame composed at an
    // earlier size does not end it.
    const wxSize sizeCanvas(static_cast<int>(sizeClient.x / dScale), static_cast<int>(sizeClient.y / dScale));
    const bool bShown = PumpUntil([&] {
        return pWindow->GetFrameCount() > 0 && pWindow->GetCanvasSize() == sizeCanvas && pWindow->GetPaintCount() > 0;
    });
    if (!bShown)
    {
        ADD_FAILURE() << "the test window showed no frame of " << sizeCanvas.x << " x " << sizeCanvas.y << " (frames "
                      << pWindow->GetFrameCount() << ", paints " << pWindow->GetPaintCount() << ", canvas "
                      << pWindow->GetCanvasSize().x << " x " << pWindow->GetCanvasSize().y << ")";
        pWindow->Close(true);
        return nullptr;
    }
    return pWindow;
}

bool CTestRenderWindow::PumpUntil(const std::function<bool()>& cond, int nMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs) * TEST_WAIT_SCALE;
    while (!cond())
    {
        // Checked only after cond has failed, so a condition that already holds succeeds even with
        // nMs 0.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Waits for the next event (the render thread's repaint requests, the X server) rather than spinning.
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return true;
}

bool CTestRenderWindow::WaitForRepaints(int nFrames)
{
    for (int i = 0; i < nFrames; i++)
    {
        // Read before the refresh is requested, and anew each round, so a frame finished right
        // after the request still counts and earlier ones do not.
        const uint64_t nFramesBefore = GetFrameCount(), nPaintsBefore = GetPaintCount();
        const wxSize sizeCanvas = GetCanvasSize();
        UpdateRect(wxRect(0, 0, sizeCanvas.x, sizeCanvas.y));
        if (!PumpUntil([&] { return GetFrameCount() > nFramesBefore && GetPaintCount() > nPaintsBefore; }))
            return false;
    }
    return true;
}

std::string CTestRenderWindow::WriteScreen(const std::string& szName) const
{
    CHalvicImage8 img;
    if (!CopyScreen(&img))
        return std::string();
    // The screen has no alpha: the canvas's own is left from composing and would hide what the window shows.
    for (uint32_t i = 0; i < img.m_nTotalPixel; i++)
        img.m_pBits[i].a = 255;
    return CFrameDriver::WritePng(img, szName);
}

void CTestRenderWindow::AnnounceMessage(const SPRITE_MES* p)
{
    // Recorded before the base class sees it; a null message is forwarded but not recorded.
    if (p)
        m_tap.Record(*p);
    CRenderWindow::AnnounceMessage(p);
}

void CTestRenderWindow::ExpectModal(std::function<void(CPopupSprite&)> fnStart)
{
    m_lstStarts.push_back(std::move(fnStart));
}

bool CTestRenderWindow::RunModalLoop(CPopupSprite* pPopup, const std::function<bool()>& fnEnded)
{
    if (!pPopup || !fnEnded)
    {
        ADD_FAILURE() << "a modal loop was started without its popup or its end condition";
        return false;
    }
    m_rgModalStack.push_back(pPopup);
    if (!m_lstStarts.empty())
    {
        std::function<void(CPopupSprite&)> fnStart = std::move(m_lstStarts.front());
        // Taken off the queue before the loop starts, so a modal loop opened inside this one gets
        // the next entry.
        m_lstStarts.pop_front();
        // Runs from inside the loop, and only while this popup's loop still runs.
        CallAfter([this, pPopup, fnStart] {
            if (std::find(m_rgModalStack.begin(), m_rgModalStack.end(), pPopup) != m_rgModalStack.end())
                fnStart(*pPopup);
        });
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nModalWatchdogMs) * TEST_WAIT_SCALE;
    bool bGaveUp = false;
    const bool bEnded = CRenderWindow::RunModalLoop(pPopup, [&] {
        // Asked before the deadline, so a loop that ends just as time runs out still counts as
        // ended.
        if (fnEnded())
            return true;
        bGaveUp = m_bModalAbandoned || std::chrono::steady_clock::now() > deadline;
        return bGaveUp;
    });
    if (bGaveUp && !m_bModalAbandoned)
    {
        ADD_FAILURE() << "the modal loop of popup " << pPopup->m_nID << " (depth " << m_rgModalStack.size()
                      << ") did not end within " << m_nModalWatchdogMs << " ms";
        // Makes each enclosing loop give up at its next check without a second failure: if the
        // inner of two expires, only depth 2 is reported.
        m_bModalAbandoned = true;
    }
    m_rgModalStack.pop_back();
    // Cleared only once the outermost loop has left, so the next modal loop starts fresh.
    if (m_rgModalStack.empty())
        m_bModalAbandoned = false;
    return bEnded && !bGaveUp;
}
