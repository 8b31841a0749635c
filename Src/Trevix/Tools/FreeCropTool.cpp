// The free crop tool's shell.
#include "Src/Trevix/Tools/FreeCropTool.h"

CFreeCropTool::CFreeCropTool() = default;

bool CFreeCropTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
