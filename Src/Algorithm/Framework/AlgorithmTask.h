// One horizontal strip of an algorithm's strip run: which source rows (context included) it reads, which
// destination rows it produces, the blocks it works in while it runs and its state. The owning algorithm's task
// lock guards the state and the block pointers.
#pragma once

#include <cstdint>

class CAlgorithm;
class CHalvicImage16;

// Task states.
constexpr uint8_t TASK_WAITING = 0;
constexpr uint8_t TASK_RUNNING = 1;
constexpr uint8_t TASK_DONE = 2;
constexpr uint8_t TASK_FAILED = 255;

struct ALGORITHM_TASK
{
    int nSrcFrom = 0;                     // first source row, context included; may be negative
    int nSrcTo = 0;                       // one past the last source row; may exceed the image height
    int nDstFrom = 0;                     // first destination row this strip produces
    int nDstTo = 0;                       // one past the last destination row
    CHalvicImage16* pSrcBlock = nullptr;  // block row r holds source row nSrcFrom + r (one task: the source image)
    CHalvicImage16* pDstBlock = nullptr;  // written by DoProcess, rows as pSrcBlock (one task: the destination)
    uint8_t nState = TASK_WAITING;        // TASK_WAITING, TASK_RUNNING, TASK_DONE or TASK_FAILED
    CAlgorithm* pOwner = nullptr;         // the algorithm that owns the task

    ALGORITHM_TASK() = default;
    ALGORITHM_TASK(CAlgorithm* pOwnerAlg, int nSrcFromRow, int nSrcToRow, int nDstFromRow, int nDstToRow,
                   CHalvicImage16* pSrc, CHalvicImage16* pDst)
        : nSrcFrom(nSrcFromRow), nSrcTo(nSrcToRow), nDstFrom(nDstFromRow), nDstTo(nDstToRow), pSrcBlock(pSrc),
          pDstBlock(pDst), nState(TASK_WAITING), pOwner(pOwnerAlg)
    {
    }
};
