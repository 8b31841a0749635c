// The installed folder-watch switch.
#include "Src/Dialogs/Model/FolderWatchSwitch.h"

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
    IFolderWatchSwitch* pOld = s_pSwitch;
    s_pSwitch = pSwitch;
    return pOld;
}
