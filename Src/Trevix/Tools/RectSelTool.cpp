// The rectangle selection tool's shell.
#include "Src/Trevix/Tools/RectSelTool.h"

CRectSelTool::CRectSelTool() = default;

bool CRectSelTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
