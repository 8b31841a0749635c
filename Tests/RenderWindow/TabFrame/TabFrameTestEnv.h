// Fixtures of the tab frame tests: a page that records its switch hooks and paints one colour, a window core that
// counts menu-bar clears, and a render loop the test scripts from its own thread (the main thread is blocked in a
// switch meanwhile, so every frame it draws is the test's choice).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Lib/RenderWindow/Core/SpriteMessage.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Lib/RenderWindow/TabFrame/TabPage.h"
#include "Tests/RenderWindow/Core/TestSprites.h"
#include "Tests/Support/SpriteHarness.h"

namespace TabFrameTestEnv
{
// A page that writes "<name>:recover", "<name>:save" and "<name>:after" into a shared log, can refuse to become
// current, and fills its canvas with one colour.
class CRecordingPage : public CSTabPage
{
public:
    CRecordingPage(const wchar_t* pszName, std::vector<std::string>* pLog, CPixel8 px = CPixel8(200, 40, 40, 255))
        : CSTabPage(pszName), m_pLog(pLog), m_px(px)
    {
        const std::wstring sz(pszName);
        m_szTag.assign(sz.begin(), sz.end());
    }
    bool RecoverMemory() override
    {
        Note("recover");
        return m_bAccept;
    }
    void SaveMemory() override { Note("save"); }
    void AfterChangeToCurPage() override
    {
        Note("after");
        CSTabPage::AfterChangeToCurPage();
    }
    bool RenderBaseLayer(unsigned int /*now*/) override
    {
        if (!m_bRedraw || !m_bmpCavas.m_pBits)
            return false;
        std::fill_n(m_bmpCavas.m_pBits, m_bmpCavas.m_nTotalPixel, m_px);
        return true;
    }
    void Note(const char* pszWhat)
    {
        if (m_pLog)
            m_pLog->push_back(m_szTag + ":" + pszWhat);
    }

    std::vector<std::string>* m_pLog;
    CPixel8 m_px;
    std::string m_szTag;
    bool m_bAccept = true;
};

// The sprite harness with a count of the native menu bar clears the pages ask for.
class CTabHarness : public CSpriteHarness
{
public:
    explicit CTabHarness(int nWidth = 640, int nHeight = 480, SpriteText text = SpriteText::Fixed)
        : CSpriteHarness(nWidth, nHeight, text)
    {
    }
    void ClearMenuBar() override { ++m_nMenuBarClears; }
    std::atomic<int> m_nMenuBarClears{0};
};

// A tab frame that records the step of every cross-fade frame it draws.
class CStepFrame : public CSTabFrame
{
public:
    void DrawAnimation(const CHalvicImage8* pA, const CHalvicImage8* pB, wxRect rect) override
    {
        m_rgSteps.push_back(m_nStep);
        CSTabFrame::DrawAnimation(pA, pB, rect);
        if (m_fnAfterFrame)
            m_fnAfterFrame();
    }
    // Test access to the cross-fade's inputs.
    void SetStep(int nStep, bool bBackward)
    {
        m_nStep = nStep;
        m_bBackward = bBackward;
    }
    std::vector<int> m_rgSteps; // written by the render loop, read after it ended
    std::function<void()> m_fnAfterFrame;
};

// A render loop on a thread of its own, as the render thread would be: it tells the core that frames come, waits
// until the frame's page animation has begun, then runs the passes the script asks for (fnPass gets the pass number
// and draws it), and ends when the animation has ended or the script gives up (fnPass answers false).
class CScriptedRenderLoop
{
public:
    CScriptedRenderLoop(CRenderCore& core, CSTabFrame& frame, std::function<bool(int)> fnPass)
        : m_core(core)
    {
        m_core.SetRenderLoopRunning(true);
        m_thread = std::thread([this, &frame, fnPass] {
            while (!(frame.GetAnimationState() & CSTabFrame::ANIMATION_PAGE))
            {
                if (m_bStop)
                    return; // the switch ended without an animation
                std::this_thread::yield();
            }
            for (int n = 0; frame.GetAnimationState() & CSTabFrame::ANIMATION_PAGE; n++)
                if (!fnPass(n))
                    break;
        });
    }
    ~CScriptedRenderLoop() { Join(); }
    // Called once the switch returned: a loop still waiting for an animation gives up.
    void Join()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_core.SetRenderLoopRunning(false);
    }

private:
    CRenderCore& m_core;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
} // namespace TabFrameTestEnv
