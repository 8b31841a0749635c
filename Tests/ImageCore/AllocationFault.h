// A test's way to make one allocation fail: after FailNextAllocationHere(), the next global operator new on the
// calling thread throws std::bad_alloc without allocating; every other allocation, on this thread and on others, is
// the program's usual one. For code whose own bookkeeping allocation must be seen to fail (the code under test runs
// on the calling thread, and the test makes no allocation of its own between arming and the call).
#pragma once

// Arms the fault for the calling thread's next operator new.
void FailNextAllocationHere();
// True while the armed fault has not been taken yet (the code under test allocated nothing).
bool AllocationFaultPending();
