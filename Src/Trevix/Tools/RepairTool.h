// CRepairTool: the repair tool, registry id 8.
// So far a shell: created with its id, icon and name, without a panel or any behaviour of its own. The registry
// marks it not built, so its palette button stays disabled and the palette never makes it current. Main thread.
#pragma once

#include "Src/Trevix/Tools/Tool.h"

class CRepairTool : public CTool
{
public:
    CRepairTool();

    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
};
