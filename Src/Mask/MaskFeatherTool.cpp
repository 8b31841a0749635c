// The feather brush: its option bar.
#include "Src/Mask/MaskFeatherTool.h"

#include "Src/Mask/MaskOptionBar.h"

bool CMaskFeatherTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskTool::Create(nID, pIcon, pszName) && MaskOptionBar::CreateBrushBar(m_Panel, *this, /*bEnabled=*/false);
}
