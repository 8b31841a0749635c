// The program's own temp files beside a user's file while it is saved, and their removal when a killed run left
// them behind: ".trevix-save-XXXXXX" (the safe replace of FileIo) and ".trevix-back-XXXXXX" with the photo's
// extension (the save over a photo). XXXXXX is mkstemp's six letters or digits.
#pragma once

#include <ctime>
#include <string>

extern const char* const SAVE_TEMP_PREFIX; // ".trevix-save-"
extern const char* const SAVE_BACK_PREFIX; // ".trevix-back-"

// When this run of the program started (taken as the library loads). A leftover is a temp file older than this:
// a younger one may belong to a save still running in another instance.
time_t ProgramStartTime();

// Whether a file name (no folder) is one of the temp names above.
bool IsSaveLeftoverName(const std::string& szName);

// Removes from the folder (a path in the C library's multibyte encoding, with or without a final slash) the regular
// files, not links, owned by this user, whose names are temp names above and whose modification time lies before
// tBefore. Sub-folders are not entered. The number of files removed; 0 also when the folder cannot be read.
int RemoveSaveLeftovers(const std::string& szFolder, time_t tBefore);
