// The tool's identity and its defaults.
#include "Src/Trevix/Tools/Tool.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

CTool* CTool::FromObject(CPreviewObject* pObject)
{
    return pObject && pObject->GetToolType() >= TYPE_TOOL ? static_cast<CTool*>(pObject) : nullptr;
}

unsigned int CTool::GetToolType()
{
    return TYPE_TOOL;
}

bool CTool::OnEnterTool()
{
    return true;
}

void CTool::OnLeaveTool()
{
}

bool CTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!pIcon || !pIcon->m_pBits)
        return false;
    m_nID = nID;
    m_pIcon = pIcon;
    sscpy(m_szName, NAME_CHARS, pszName ? pszName : L"");
    return true;
}

void CTool::ProcessMessage(wxSharedPtr<SPRITE_MES> /*pMes*/)
{
}
