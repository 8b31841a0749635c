// The polygon selection tool's shell.
#include "Src/Trevix/Tools/PolygonSelTool.h"

CPolygonSelTool::CPolygonSelTool() = default;

bool CPolygonSelTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
