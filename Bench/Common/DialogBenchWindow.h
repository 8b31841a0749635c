// What a benchmark of a real dialog stands on: the headless window the dialogs open on (its resources loaded) and the
// algorithm worker with its helper threads as g_AThread, started together and stopped together. Header only: only
// the benchmarks that link the dialogs, the window library and the test support include it. Main thread.
#pragma once

#include <cstdio>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Support/SpriteHarness.h"

class CDialogBenchWindow
{
public:
    CDialogBenchWindow(int nWidth, int nHeight, int nHelpers) : m_h(nWidth, nHeight), m_worker(&m_h, nHelpers)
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
    ~CDialogBenchWindow()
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
    CDialogBenchWindow(const CDialogBenchWindow&) = delete;
    CDialogBenchWindow& operator=(const CDialogBenchWindow&) = delete;

    bool IsReady() const { return m_bReady; }
    CSpriteHarness& Harness() { return m_h; }

private:
    CSpriteHarness m_h;
    CAlgorithmThread m_worker;
    bool m_bReady = false;
};
