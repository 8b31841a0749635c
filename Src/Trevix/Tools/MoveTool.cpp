// The move tool's shell.
#include "Src/Trevix/Tools/MoveTool.h"

// Hands creation straight to CTool::Create, whose result decides success or failure.
CMoveTool::CMoveTool() = default;

bool CMoveTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
