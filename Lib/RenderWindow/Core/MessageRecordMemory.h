// Memory for the records of posted messages, shared by every message queue of the process. Records are cut from
// 2 MB blocks that the system may back with one large page, each thread taking a run of records at a time, so a
// burst of posts costs a handful of page faults and one lock per run rather than a fault per few dozen records and an
// allocator call per record. A block that holds no record any more is kept for the next burst (a few of them) or
// given back to the system. Any thread allocates and frees.
#pragma once

#include <cstddef>

namespace MessageRecordMemory
{
// The size of every record handed out.
constexpr size_t RECORD_BYTES = 80;

// Memory for one record, aligned for any object of RECORD_BYTES; throws std::bad_alloc when the system has none.
void* Allocate();
// Gives back a record from Allocate.
void Free(void* p);
} // namespace MessageRecordMemory
