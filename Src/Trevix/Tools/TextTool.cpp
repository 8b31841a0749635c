// The text tool's shell.
#include "Src/Trevix/Tools/TextTool.h"

// Creation goes straight to CTool::Create, which stores id, icon and name.
CTextTool::CTextTool() = default;

bool CTextTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
