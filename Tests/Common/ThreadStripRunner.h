// A strip runner for image-core tests that start no algorithm worker: installed for its lifetime, it runs the strips
// on nThreads threads at once, each taking the next strip, as the helper pool does. bAborted makes it answer that
// the job was stopped after running the strips.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "Lib/ImageCore/StripRunner.h"

class CThreadStripRunner : public IStripRunner
{
public:
    explicit CThreadStripRunner(int nThreads, bool bAborted = false) : m_nThreads(nThreads), m_bAborted(bAborted)
    {
        SetStripRunner(this);
    }
    ~CThreadStripRunner() override { SetStripRunner(nullptr); }
    CThreadStripRunner(const CThreadStripRunner&) = delete;
    CThreadStripRunner& operator=(const CThreadStripRunner&) = delete;

    int StripThreads() override { return m_nThreads; }
    bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) override
    {
        std::atomic<int> nNext{0};
        std::atomic<bool> bOk{true};
        std::vector<std::thread> rgThreads;
        for (int t = 0; t < m_nThreads; ++t)
            rgThreads.emplace_back([&] {
                for (int i = nNext++; i < nStrips; i = nNext++)
                    if (!fnStrip(i))
                        bOk = false;
            });
        for (std::thread& thread : rgThreads)
            thread.join();
        return bOk;
    }
    bool IsAborted() override { return m_bAborted; }

private:
    int m_nThreads;
    bool m_bAborted;
};
