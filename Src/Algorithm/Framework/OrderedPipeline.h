// An ordered pipeline of whole jobs on the helper pool: several jobs are prepared at once, one a helper thread, and
// handed over one at a time strictly in job order, so that whatever the hand-over does (write a file, report
// progress, stop at the first failure) happens as if the jobs had run one after another. Jobs start in order and at
// most a fixed number past the last one handed over, which bounds what is alive at once.
//
// Threads: call on the worker (or any thread outside the pool, whose strips then run as the installed strip runner
// runs them). fnPrepare runs on several threads at once, each call on its own job; fnHandOver runs on one thread at
// a time, never together with another fnHandOver, after fnPrepare of its job has returned.
#pragma once

#include <functional>

// Jobs a pipeline starts past the last one handed over: one a thread and two more, so that a thread that finishes
// while the oldest job is still in work can start the next job at once.
int PipelineAhead(int nThreads);

// Prepares jobs 0 .. nJobs - 1 with fnPrepare(nJob) on the strip runner's threads and hands each to fnHandOver(nJob)
// in job order once it and every job before it are prepared. A job starts only while fewer than nAhead (at least 1)
// jobs are started and not handed over. The run stops when fnHandOver returns false or the job is asked to abort:
// no job starts any more, the jobs in work finish, and no job is handed over after that point. True when every job
// was handed over.
bool RunOrderedPipeline(int nJobs, int nAhead, const std::function<void(int)>& fnPrepare,
                        const std::function<bool(int)>& fnHandOver);
