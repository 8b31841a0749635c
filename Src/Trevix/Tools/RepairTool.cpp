// The repair tool's shell.
#include "Src/Trevix/Tools/RepairTool.h"

// Creation is left wholly to CTool, whose result goes back unchanged.
CRepairTool::CRepairTool() = default;

bool CRepairTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
