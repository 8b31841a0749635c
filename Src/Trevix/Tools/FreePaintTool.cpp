// The free paint tool's shell.
#include "Src/Trevix/Tools/FreePaintTool.h"

CFreePaintTool::CFreePaintTool() = default;

bool CFreePaintTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
