// The start every dialog benchmark on the tests' headless window shares: the image core's tables, a window core of
// 1280 x 1024 that dialogs open on, and an algorithm worker with nHelpers helpers as g_AThread posting to it; fnBench
// runs with the window, and everything is taken down after it. Header only: only the benchmarks that link the
// dialogs, the window library and the test support include it. Main thread.
#pragma once

#include <cstdio>
#include <functional>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Dialog/DialogSprite.h"
#include "Src/Algorithm/Framework/AlgorithmThread.h"
#include "Tests/Support/SpriteHarness.h"

namespace DialogBenchWindow
{
// main's exit code: 0 when fnBench answered true, 1 when it did not or the window or the worker could not start.
inline int Run(int nHelpers, const std::function<bool(CSpriteHarness&)>& fnBench)
{
    InitImageCore();
    CSpriteHarness h(1280, 1024);
    if (!h.IsReady())
    {
        std::printf("the window core could not be made\n");
        return 1;
    }
    CDialogSprite::SetDialogWindow(&h);
    CAlgorithmThread worker(&h, nHelpers);
    if (!worker.Start())
    {
        std::printf("the worker could not start\n");
        CDialogSprite::SetDialogWindow(nullptr);
        return 1;
    }
    g_AThread = &worker;
    std::printf("helper threads %d\n", worker.HelperCount());
    const bool bOk = fnBench(h);
    worker.WaitWhileBusy();
    worker.SetCallSprite(nullptr);
    worker.Stop();
    g_AThread = nullptr;
    CDialogSprite::SetDialogWindow(nullptr);
    return bOk ? 0 : 1;
}
} // namespace DialogBenchWindow
