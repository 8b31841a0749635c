// The free-hand selection tool's shell.
#include "Src/Trevix/Tools/FreeSelTool.h"

CFreeSelTool::CFreeSelTool() = default;

bool CFreeSelTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
