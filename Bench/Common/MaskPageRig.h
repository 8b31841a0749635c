// A matting page of type TPage opened in a headless window, as the page benchmarks measure it: a render core with a
// tab frame and the page opened in it on the photo, a way to wait for the page's run and handle its end as the window
// would, and the frame after it in which the view composes again from the changed document; with it the benchmarks'
// main and their check that two results are the same. Header only: only the
// benchmarks that link the object-extraction workspace include it. Main thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "Bench/Common/InterfaceBench.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/TabFrame/TabFrame.h"
#include "Src/Algorithm/Framework/AlgorithmWorker.h"

// The main of a page benchmark: the window library's base and the interface resources the page draws with (its undo
// file goes to the temp folder), then fnBench; its result, or 1 when the resources beside the benchmark did not load.
template <class TFn>
int RunPageBench(int argc, char** argv, TFn fnBench)
{
    CBenchInterface ui;
    if (!ui.IsOk())
        return 1;
    InitImageCore();
    const int nResult = fnBench();
    benchmark::Initialize(&argc, argv);
    return nResult;
}

// Whether the two images have the same size and every pixel the same alpha.
inline bool SameAlpha(const CHalvicImage16& a, const CHalvicImage16& b)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
        return false;
    for (uint32_t i = 0; i < a.m_nTotalPixel; ++i)
        if (a.m_pBits[i].a != b.m_pBits[i].a)
            return false;
    return true;
}

template <class TPage>
class CMaskPageRig
{
public:
    static constexpr int WINDOW_WIDTH = 1600;
    static constexpr int WINDOW_HEIGHT = 1000;
    // The render thread's rhythm: the frame clock moves on by this much a frame.
    static constexpr uint32_t FRAME_MS = 50;

    explicit CMaskPageRig(const wchar_t* pszTitle) : m_page(pszTitle) {}
    ~CMaskPageRig()
    {
        m_page.OnClose();
        m_frame.RemovePage(&m_page);
    }
    CMaskPageRig(const CMaskPageRig&) = delete;
    CMaskPageRig& operator=(const CMaskPageRig&) = delete;

    // The page opened on the photo (which it copies) and one frame drawn; false when the page cannot be opened.
    bool Open(CHalvicImage16* pPhoto)
    {
        m_core.OnActivate(true);
        m_core.SetClientSize(WINDOW_WIDTH, WINDOW_HEIGHT);
        if (!m_frame.Create(nullptr, &m_core, 1, wxRect(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT), 10))
            return false;
        m_core.AddTopSprite(&m_frame);
        if (!m_page.OpenIn(m_frame, pPhoto, &AcceptNoReturn, nullptr, nullptr))
            return false;
        Frame();
        return true;
    }
    // Waits for the page's run, delivers its end (and the end of any run the end started), then one frame.
    void FinishRun(IAlgorithmWorker& worker)
    {
        while (m_page.IsRunBusy())
        {
            worker.WaitWhileBusy();
            m_core.DeliverPendingMessages();
        }
        Frame();
    }
    // One frame: the view finds the document changed and asks itself to compose again, which the next delivery does.
    void Frame()
    {
        m_core.RenderOneTime(m_nNow += FRAME_MS);
        m_core.DeliverPendingMessages();
    }

    TPage& Page() { return m_page; }
    CRenderCore& Core() { return m_core; }

private:
    static bool AcceptNoReturn(void*) { return false; }

    CRenderCore m_core;
    CSTabFrame m_frame;
    TPage m_page;
    uint32_t m_nNow = 1;
};
