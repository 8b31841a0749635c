// Giving the calling thread the system's lowest CPU and I/O priority, for background work the user does not wait on.
#pragma once

// The calling thread only (the others keep theirs): nice 19, the idle scheduling class, which runs it only on cores
// nothing else wants, and the idle I/O class, whose reads and writes wait while other I/O is queued. Returns false
// when any of the three was refused; the others are still set, and the thread runs on either way.
bool LowerThisThreadToIdle();
