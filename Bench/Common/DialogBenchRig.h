// What a benchmark of a modal dialog stands on: a headless window (1280 x 1024 unless asked) that the dialogs open on,
// and the algorithm worker with its helper threads started as g_AThread; both undone in reverse when the rig ends.
// Header only: only the benchmarks that link the dialogs, the window library and the test support include it. Main
// thread.
#pragma once

#include <cstdio>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Support/SpriteHarness.h"

class CDialogBenchRig
{
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 1024;

    // A window of another size for a dialog that fills the main window.
    explicit CDialogBenchRig(int nHelpers, int nWidth = WIDTH, int nHeight = HEIGHT)
        : m_h(nWidth, nHeight), m_worker(&m_h, nHelpers)
    {
        if (!m_h.IsReady())
        {
            std::printf("the window core could not be made\n");
            return;
        }
        CDialogSprite::SetDialogWindow(&m_h);
        if (!m_worker.Start())
        {
            std::printf("the worker could not start\n");
            return;
        }
        g_AThread = &m_worker;
        m_bReady = true;
        std::printf("helper threads %d\n", m_worker.HelperCount());
    }
    ~CDialogBenchRig()
    {
        if (m_bReady)
        {
            m_worker.WaitWhileBusy();
            m_worker.SetCallSprite(nullptr);
            m_worker.Stop();
            g_AThread = nullptr;
        }
        CDialogSprite::SetDialogWindow(nullptr);
    }
    CDialogBenchRig(const CDialogBenchRig&) = delete;
    CDialogBenchRig& operator=(const CDialogBenchRig&) = delete;

    bool IsReady() const { return m_bReady; }
    CSpriteHarness& Window() { return m_h; }

private:
    CSpriteHarness m_h;
    CAlgorithmThread m_worker;
    bool m_bReady = false;
};
