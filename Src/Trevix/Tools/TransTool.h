// CTransTool: the free transform tool, registry id 11.
// So far a shell: created with its id, icon and name, without a panel or any behaviour of its own. The registry
// marks it not built, so its palette button stays disabled and the palette never makes it current. Main thread.
#pragma once

#include "Src/Trevix/Tools/Tool.h"

class CTransTool : public CTool
{
public:
    CTransTool();

    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
};
