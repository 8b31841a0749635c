// The clone brush tool's shell.
#include "Src/Trevix/Tools/CameraTool.h"

CCameraTool::CCameraTool() = default;

bool CCameraTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CTool::Create(nID, pIcon, pszName);
}
