// The photo's segment map made ahead on a thread of its own while the in/out page opens, so that the first segment
// or smart stroke tool finds it ready, or waits only for what is left of it. The segmentation runs its strips on
// the helper pool and cannot be stopped half way: whatever ends the page waits for it.
// Ownership: the map until taken; the photo is not owned and stays unchanged until the run ended (the document's
// source copy). Threads: started, waited for and taken from on one thread (the main thread).
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "Lib/ImageCore/Channel.h"

class CHalvicImage16;

class CSegmentsAhead
{
public:
    CSegmentsAhead() = default;
    // Waits for a run still going.
    ~CSegmentsAhead();
    CSegmentsAhead(const CSegmentsAhead&) = delete;
    CSegmentsAhead& operator=(const CSegmentsAhead&) = delete;

    // Starts segmenting the photo; false (nothing started) when a run was started before or no thread can be had.
    bool Start(const CHalvicImage16& photo);
    // A run was started and its map not taken yet.
    bool IsPending() const { return m_bStarted && !m_bTaken; }
    // The run has ended (well or not).
    bool IsEnded() const { return m_bEnded; }
    // Waits for the run and moves its map into chMap (whose plane it replaces); false when none is pending or the
    // run failed, chMap then unchanged. Either way the run counts as taken.
    bool Take(CChannel16& chMap);

private:
    std::thread m_thread;
    std::atomic<bool> m_bEnded{false};
    bool m_bStarted = false;
    bool m_bTaken = false;
    bool m_bOk = false; // written by the run before it sets m_bEnded
    CChannel16 m_chMap;
};
