// The helper pool behind the image core's strips (Lib/ImageCore/StripRunner.h): each strip is one task of a strip
// run on the pool of the calling thread's worker (or g_AThread), so the job's abort skips the strips not yet started
// and reaches the running ones through IsAborted. Installed by CAlgorithmThread::Start; stateless, any thread.
#pragma once

#include "Lib/ImageCore/StripRunner.h"

class CPoolStripRunner : public IStripRunner
{
public:
    // The helper count of the pool a strip run started here would use, or 1 without one.
    int StripThreads() override;
    bool RunStrips(int nStrips, const std::function<bool(int)>& fnStrip) override;
    // CAlgorithm::AssertAbort.
    bool IsAborted() override;

    // The one runner the framework installs.
    static CPoolStripRunner& Instance();
};
