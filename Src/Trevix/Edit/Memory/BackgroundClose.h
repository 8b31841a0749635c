// Closing a descriptor on a thread of its own. The last close of a file that is no longer linked frees its blocks
// and drops its cached pages: for a memory file of hundreds of megabytes a tenth of a second that the page switch
// that replaced or removed the file need not wait for.
#pragma once

// Hands the descriptor to the closing thread, which closes descriptors in the order given; closes it at once when
// the thread cannot be started. The thread lives as long as the program; descriptors still waiting when it ends
// are closed by the system.
void CloseInBackground(int fd);

// Returns once every descriptor handed over before the call is closed.
void WaitForBackgroundCloses();
