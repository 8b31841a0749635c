// The one message every caller of an undo store shows when a step could not be written ("errorRecord"). The store
// has logged why; the caller keeps the document as shown, and the steps recorded before stay. Main thread.
#pragma once

// Shows the message when bRecorded is false; returns bRecorded.
bool TellIfNotRecorded(bool bRecorded);
