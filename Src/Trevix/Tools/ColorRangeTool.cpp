// The colour-range tool's shell.
#include "Src/Trevix/Tools/ColorRangeTool.h"

// Adds no behaviour to the base tool: construction is defaulted and Create forwards to CTool.
CColorRangeTool::CColorRangeTool() = default;

bool CColorRangeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
