// Parallel strips for the image core, which sits below the algorithm framework: work it splits into strips (the
// raster codec's slabs) runs on the framework's helper pool once the framework has installed its runner, so the
// running job's abort and the pool's threads reach it. Without a runner (a tool or test that starts no worker) the
// strips run one after another on the calling thread and nothing aborts them.
#pragma once

#include <cstdint>
#include <functional>

class IStripRunner
{
public:
    virtual ~IStripRunner() = default;
    // Threads that may run strips at once for the calling thread, at least 1.
    virtual int StripThreads() = 0;
    // Runs fnStrip(0) .. fnStrip(nStrips - 1), each at most once and in any order, and returns when none runs any
    // more. Strips not yet started when the job is aborted are skipped. False when a strip returned false.
    virtual bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) = 0;
    // True when the job the calling thread works for has been asked to stop.
    virtual bool IsAborted() = 0;
};

// Installs the runner the functions below go to (not owned; null: none). Called by the algorithm framework.
void SetStripRunner(IStripRunner* pRunner);
// The installed runner's answers, or those of running inline: 1 thread, every strip in turn, never aborted.
int StripThreads();
bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip);
bool IsStripWorkAborted();

// Rows in bands on the runner above. The rows a band holds when nRows rows (at least 1) carrying nPixels pixels of
// work are cut into bands: all of them when the work is below nMinPixels or there is one row, otherwise about
// nBandPixels pixels' worth, rounded up to a multiple of nAlign rows and at most nRows.
int RowBandRows(int nRows, uint64_t nPixels, int nAlign, uint64_t nMinPixels, uint64_t nBandPixels);

// fnRows(nFrom, nTo) over rows [0, nRows) in bands of nBandRows rows, each band exactly once, for work that must never
// be left half-done (edits in place, passes that cannot be stopped). The bands go to the strip runner when there are
// several and more than one thread; a band the runner skipped (the job is being stopped) or never reached (the
// runner itself failed or threw) runs on the calling thread afterwards, and when the helper cannot set itself up for
// the runner (its own bookkeeping cannot be allocated) every band runs on the calling thread, in order: callers need
// no fallback of their own. A band that throws is not run again: its exception is rethrown once every other band has
// run. False when a band returned false.
bool RunEveryRowBand(int nRows, int nBandRows, const std::function<bool(int, int)>& fnRows);

// fnRows(nFrom, nTo) over rows [0, nRows) in bands of nBandRows rows on the strip runner, for work a stopped job
// drops: bands not started when the job is aborted are skipped. False when a band returned false or the job was
// aborted.
bool RunRowBands(int nRows, int nBandRows, const std::function<bool(int, int)>& fnRows);
