// A job that runs a function as its DoAlgorithm and keeps the result, for code that hands ready work to the worker
// thread (the worker itself only posts the result to its call sprite).
#pragma once

#include <functional>
#include <utility>

#include "Src/Algorithm/Framework/Algorithm.h"

class CFunctionJob : public CAlgorithm
{
public:
    explicit CFunctionJob(std::function<bool()> fn) : m_fn(std::move(fn)) {}
    bool DoAlgorithm() override
    {
        m_bOk = m_fn();
        return m_bOk;
    }
    bool m_bOk = false;

private:
    std::function<bool()> m_fn;
};
