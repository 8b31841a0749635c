// The amount of work a view pass hands to RunRowStrips: while the worker runs an algorithm its helpers are taken,
// so the pass runs on the calling thread (no work counted means one task).
#pragma once

#include <cstdint>

#include "Src/Algorithm/Framework/AlgorithmThread.h"

inline uint64_t ViewStripPixels(uint64_t nPixels)
{
    return IsWorkerBusy() ? 0 : nPixels;
}
