// The album's moves and renames on disk. Photos dropped on a folder (a folder row of the folder tree, or the photo
// list showing a folder) are moved into it under their own names, and a file there is never replaced: a name that
// is taken is skipped, a photo already in that folder is left alone, and what was skipped or failed is shown once
// in one message. A folder is renamed only to a free, valid name. Paths are file-system bytes.
// Threads: main thread (messages go through the dialog message box).
#pragma once

#include <string>
#include <vector>

struct MOVE_REPORT
{
    int nMoved = 0;    // now in the folder
    int nTaken = 0;    // left where they were: the folder already holds an entry of that name
    int nInPlace = 0;  // already in the folder: nothing to do
    int nIgnored = 0;  // not a photo (no known image type by name)
    int nFailed = 0;   // missing, not a file, or the move failed (the source is then where it was)
};

// Moves every file of rgFiles whose name has a known image type into szFolder, without replacing anything (across
// file systems by copy, check and removal). Shows one message when anything was taken or failed.
MOVE_REPORT MoveFilesInto(const std::vector<std::string>& rgFiles, const std::string& szFolder);

enum class RenameResult
{
    Renamed,
    BadName, // empty, "." or "..", or holding "/" or a NUL character
    Missing, // the folder to rename is not there (or is no folder)
    Taken,   // an entry of the new name exists
    Failed   // the file system refused
};

// Renames the folder (its path may end in "/") to szNewName in the same parent folder; on success *pNewPath (when
// given) receives the new path with a final "/". A failure is shown in a message; an unchanged name does nothing
// and counts as renamed.
RenameResult RenameFolder(const std::string& szFolder, const std::wstring& szNewName, std::string* pNewPath = nullptr);
