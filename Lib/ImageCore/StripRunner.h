// Parallel strips for the image core, which sits below the algorithm framework: work it splits into strips (the
// raster codec's slabs) runs on the framework's helper pool once the framework has installed its runner, so the
// running job's abort and the pool's threads reach it. Without a runner (a tool or test that starts no worker) the
// strips run one after another on the calling thread and nothing aborts them.
#pragma once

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
