// The installed folder-watch switch.
#include "Src/Batch/FolderWatchSwitch.h"

namespace
{
IFolderWatchSwitch* s_pSwitch = nullptr;
}

IFolderWatchSwitch* GetFolderWatchSwitch()
{
    return s_pSwitch;
}

IFolderWatchSwitch* SetFolderWatchSwitch(IFolderWatchSwitch* pSwitch)
{
    // Read before the overwrite, so the caller gets the earlier switch and can install it again
    // later.
    IFolderWatchSwitch* pOld = s_pSwitch;
    s_pSwitch = pSwitch;
    return pOld;
}
