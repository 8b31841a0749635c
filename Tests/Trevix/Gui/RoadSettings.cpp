// Settings of a road test's fresh profile.
#include "Tests/Trevix/Gui/RoadSettings.h"

#include "Src/Settings/GlobalData.h"

bool RoadWriteProfileInt(const CShellFolders& folders, const PROFILE_KEY& key, int nValue)
{
    CGlobalData data;
    return data.Init(folders.Paths(), /*bSweepTemp=*/false) && data.WriteProfileInt(key, nValue);
}
