// The image core's hook to the helper pool, and the inline fallback.
#include "Lib/ImageCore/StripRunner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <vector>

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

int RowBandRows(int nRows, uint64_t nPixels, int nAlign, uint64_t nMinPixels, uint64_t nBandPixels)
{
    nRows = std::max(nRows, 1);
    if (nPixels < nMinPixels || nRows == 1)
        return nRows;
    const uint64_t nAlignRows = static_cast<uint64_t>(std::max(nAlign, 1));
    const uint64_t nRowPixels = std::max<uint64_t>(1, nPixels / static_cast<uint64_t>(nRows));
    const uint64_t nWant = std::max<uint64_t>(1, nBandPixels / nRowPixels);
    return static_cast<int>(std::min<uint64_t>(nRows, (nWant + nAlignRows - 1) / nAlignRows * nAlignRows));
}

bool RunEveryRowBand(int nRows, int nBandRows, const std::function<bool(int, int)>& fnRows)
{
    if (nRows <= 0)
        return true;
    nBandRows = std::clamp(nBandRows, 1, nRows);
    const int nBands = (nRows - 1) / nBandRows + 1;
    const bool bOnRunner = nBands > 1 && StripThreads() > 1;
    // The runner's bookkeeping: each band marks itself started (one byte a band, written only by its own strip)
    // before it touches a row, so no band is ever run twice, not even one that threw part way. It is made before any
    // band runs; when it cannot be had, no band has started and every band runs on this thread, where none needs it.
    std::vector<uint8_t> rgStarted;
    if (bOnRunner)
    {
        try
        {
            rgStarted.assign(static_cast<size_t>(nBands), 0);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    std::exception_ptr pBandError;
    std::atomic<bool> bFailed{false};
    std::atomic_flag errorTaken = ATOMIC_FLAG_INIT;
    auto runBand = [&](int i) {
        if (!rgStarted.empty())
            rgStarted[static_cast<size_t>(i)] = 1;
        try
        {
            if (!fnRows(i * nBandRows, std::min(nRows, (i + 1) * nBandRows)))
                bFailed = true;
        }
        catch (...)
        {
            bFailed = true;
            if (!errorTaken.test_and_set())
                pBandError = std::current_exception();
        }
        return true;
    };
    if (!rgStarted.empty())
    {
        try
        {
            RunStrips(nBands, runBand);
        }
        catch (...)
        {
            // The runner could not hand out (all of) its strips: the bands it did not start run below.
        }
    }
    for (int i = 0; i < nBands; ++i)
        if (rgStarted.empty() || !rgStarted[static_cast<size_t>(i)])
            runBand(i);
    if (pBandError)
        std::rethrow_exception(pBandError);
    return !bFailed;
}

bool RunRowBands(int nRows, int nBandRows, const std::function<bool(int, int)>& fnRows)
{
    nBandRows = std::max(nBandRows, 1);
    const int nBands = nRows > 0 ? (nRows - 1) / nBandRows + 1 : 0;
    return RunStrips(nBands, [&](int i) { return fnRows(i * nBandRows, std::min(nRows, (i + 1) * nBandRows)); }) &&
           !IsStripWorkAborted();
}
