// The image core's hook to the helper pool, and the inline fallback.
#include "Lib/ImageCore/StripRunner.h"

#include <atomic>

namespace
{
std::atomic<IStripRunner*> g_pRunner{nullptr};
} // namespace

void SetStripRunner(IStripRunner* pRunner)
{
    g_pRunner = pRunner;
}

int StripThreads()
{
    IStripRunner* pRunner = g_pRunner.load();
    return pRunner ? pRunner->StripThreads() : 1;
}

bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip)
{
    if (IStripRunner* pRunner = g_pRunner.load())
        return pRunner->RunStrips(nStrips, fnStrip);
    bool bOk = true;
    for (int i = 0; i < nStrips; ++i)
        bOk = fnStrip(i) && bOk;
    return bOk;
}

bool IsStripWorkAborted()
{
    IStripRunner* pRunner = g_pRunner.load();
    return pRunner && pRunner->IsAborted();
}
