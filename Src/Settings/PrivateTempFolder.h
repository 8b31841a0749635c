// The one lasting per-user temp folder ("Trevix-<uid>" under $TMPDIR) that holds every temp file of the program
// and the crash-recovery status file, so the next run finds what a run that died left behind. Because its name
// is predictable, it is used only when it is really the user's own: a folder (not a symbolic link) owned by the
// user with no access for group or others. No wx here.
#pragma once

#include <string>

// The folder's path for the base folder and the current user: szBase + "/Trevix-" + uid.
std::string PrivateTempFolderPath(const std::string& szBase);
// Makes the folder (mode 0700) when it is missing and checks it. False when it cannot be made, or when it is a
// link, not a folder, another user's or open to group or others; the caller then uses a folder of its own run.
bool PreparePrivateTempFolder(const std::string& szPath);
