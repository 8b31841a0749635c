// The crop tool's shell.
#include "Src/Trevix/Tools/CropTool.h"

// Adds no setup of its own: creation rests entirely on CTool::Create.
CCropTool::CCropTool() = default;

bool CCropTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
