// Posting and delivering sprite messages: 4 worker threads post 1 000 000 messages in all to one sprite through the
// render core while the main thread delivers them, as the window's event loop would. The figure is messages
// delivered per second, wall clock, from the first post to the last delivery; the goal is above 2 M/s.
#include "Bench/Common/BenchMain.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"
#include "Lib/RenderWindow/Core/RenderCore.h"
#include "Lib/RenderWindow/Core/SpriteMessage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr int THREADS = 4;
constexpr int MESSAGES = 1000000;
constexpr uint32_t MSG_BENCH = 4242;

// Counts what it receives and checks each thread's messages arrive in posting order.
class CCounter : public CMessageSprite
{
public:
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override
    {
        if (pMes->nMessage != MSG_BENCH)
            return false;
        const int nThread = static_cast<int>(pMes->lParam);
        if (pMes->wParam != m_rgNext[nThread])
            m_bInOrder = false;
        m_rgNext[nThread] = pMes->wParam + 1;
        m_nCount++;
        return true;
    }
    std::vector<uint64_t> m_rgNext = std::vector<uint64_t>(THREADS, 0);
    int m_nCount = 0;
    bool m_bInOrder = true;
};

void PrintSummary()
{
    CRenderCore core;
    CCounter counter;
    counter.Create(nullptr, &core, 0, wxRect(0, 0, 1, 1), 0);
    std::atomic<bool> bGo{false};
    std::vector<std::thread> rgThreads;
    for (int t = 0; t < THREADS; t++)
        rgThreads.emplace_back([&, t] {
            while (!bGo)
                std::this_thread::yield();
            for (int i = 0; i < MESSAGES / THREADS; i++)
                core.PostMessage(&counter, MSG_BENCH, static_cast<uint64_t>(i), t, nullptr);
        });
    const auto t0 = std::chrono::steady_clock::now();
    bGo = true;
    while (counter.m_nCount < MESSAGES)
        core.DeliverPendingMessages();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (std::thread& th : rgThreads)
        th.join();
    std::printf("Post and deliver %d messages from %d threads: %.2f M messages/s delivered (goal above 2), %s\n",
                MESSAGES, THREADS, MESSAGES / dSeconds / 1e6, counter.m_bInOrder ? "in order" : "OUT OF ORDER");
    std::printf("peer missing (no message queue of another toolkit is measured)\n");
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain::RunCasesThenSummary(argc, argv, PrintSummary);
}
