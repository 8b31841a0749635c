// The seed tool: its option bar.
#include "Src/Mask/InjectTool.h"

#include "Src/Mask/AutoApplyBar.h"

// Moving over the photo with the seed tool shows the original, so the seeds land on what the photo shows.
CInjectTool::CInjectTool()
{
    m_bShowOrgOnMove = true;
}

bool CInjectTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskTool::Create(nID, pIcon, pszName) && AutoApplyBar::Create(m_Panel, *this, /*bEnabled=*/false);
}
