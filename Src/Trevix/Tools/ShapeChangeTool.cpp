// The shape change tool's shell.
#include "Src/Trevix/Tools/ShapeChangeTool.h"

CShapeChangeTool::CShapeChangeTool() = default;

bool CShapeChangeTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
