// The red-eye tool's shell.
#include "Src/Trevix/Tools/RedeyeTool.h"

// Passes the id, icon and name to CTool, whose answer stands.
CRedeyeTool::CRedeyeTool() = default;

bool CRedeyeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
