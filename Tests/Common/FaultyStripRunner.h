// A strip runner for tests that misbehaves on purpose, installed for its lifetime: it runs the strips on the calling
// thread in order, leaving out the odd ones as a stopped job's pool does, or throwing bad_alloc before or part way
// through the run as a pool whose task allocation fails would. It answers that the job was stopped when it leaves
// strips out.
#pragma once

#include <functional>
#include <new>

#include "Lib/ImageCore/StripRunner.h"

class CFaultyStripRunner : public IStripRunner
{
public:
    enum class Fault
    {
        SkipOddStrips, // a stopped job: odd strips are never started
        ThrowAtOnce,   // nothing runs, the hand-out fails
        ThrowAfterTwo, // two strips run, then the hand-out fails
    };
    explicit CFaultyStripRunner(Fault fault) : m_fault(fault) { SetStripRunner(this); }
    ~CFaultyStripRunner() override { SetStripRunner(nullptr); }
    CFaultyStripRunner(const CFaultyStripRunner&) = delete;
    CFaultyStripRunner& operator=(const CFaultyStripRunner&) = delete;

    int StripThreads() override { return 4; }
    bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) override
    {
        ++m_nRuns;
        bool bOk = true;
        for (int i = 0; i < nStrips; ++i)
        {
            if ((m_fault == Fault::ThrowAtOnce && i == 0) || (m_fault == Fault::ThrowAfterTwo && i == 2))
                throw std::bad_alloc();
            if (m_fault == Fault::SkipOddStrips && i % 2 == 1)
                continue;
            bOk = fnStrip(i) && bOk;
        }
        return bOk;
    }
    bool IsAborted() override { return m_fault == Fault::SkipOddStrips; }

    int Runs() const { return m_nRuns; }

private:
    Fault m_fault;
    int m_nRuns = 0;
};
