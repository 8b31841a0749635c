// The ellipse selection tool's shell.
#include "Src/Trevix/Tools/RoundSelTool.h"

CRoundSelTool::CRoundSelTool() = default;

bool CRoundSelTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
