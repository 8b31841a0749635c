// Deleting the album's selected files and folders: after one question they go to the user's trash (the desktop's
// freedesktop.org trash through GIO), folders included, and a symbolic link is trashed itself, never its target.
// Entries that cannot go to the trash where they lie (a volume without a usable trash folder) are deleted for
// good only after a second question that names them; failures are shown together in one message at the end.
// Threads: main thread (questions and messages go through the dialog message box).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TrashResult
{
    Trashed,
    NotSupported, // there is no trash for this entry's place: only a permanent delete can remove it
    Failed        // missing, no permission or another error
};

// Moves one file, folder or link to the user's trash with GIO.
TrashResult TrashWithGio(const std::string& szPath);
// Removes a file or link, or a folder with everything in it; links are removed, never followed. False when
// anything stayed.
bool DeletePermanently(const std::string& szPath);

struct DELETE_REPORT
{
    int nTrashed = 0;  // in the trash
    int nDeleted = 0;  // deleted for good after the second question
    int nKept = 0;     // could not go to the trash, and the second question was answered No
    int nFailed = 0;   // trashing or deleting failed
    bool bAsked = false;      // the first question was shown
    bool bConfirmed = false;  // and answered Yes
};

using TrashFn = std::function<TrashResult(const std::string& szPath)>;

// Asks once whether the entries go to the trash, then trashes them (fnTrash: TrashWithGio unless a test gives
// another); the entries without a trash are deleted after their own question. Nothing for an empty list.
DELETE_REPORT DeleteToTrash(const std::vector<std::string>& rgPaths, const TrashFn& fnTrash = TrashWithGio);
