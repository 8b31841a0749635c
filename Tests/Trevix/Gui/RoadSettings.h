// Settings written into a road test's fresh profile before the program starts, through a settings store of the
// test's own (the test process's own store stays as it is).
#pragma once

#include "Src/Settings/ProfileKeys.h"
#include "Tests/Trevix/ShellFixture.h"

// Writes an int setting into the profile of the folders; false when the store cannot start or the write fails.
bool RoadWriteProfileInt(const CShellFolders& folders, const PROFILE_KEY& key, int nValue);
