// The in/out outline tool: its option bar.
#include "Src/Mask/MaskInOutPolygon.h"

#include "Src/Mask/AutoApplyBar.h"

bool CMaskInOutPolygon::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskSelectTool::Create(nID, pIcon, pszName) && AutoApplyBar::Create(m_Panel, *this, /*bEnabled=*/false);
}
