// The free transform tool's shell.
#include "Src/Trevix/Tools/TransTool.h"

CTransTool::CTransTool() = default;

bool CTransTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
