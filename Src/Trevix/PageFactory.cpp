// The program's page factory as far as the program is built: no album, no tools, nothing to open yet.
#include "Src/Trevix/PageFactory.h"

CSTabPage* CPageFactory::CreateAlbumPage(const wchar_t* /*pszName*/)
{
    return nullptr;
}

bool CPageFactory::StartAlbum(CSTabPage* /*pAlbum*/, CRenderCore& /*window*/)
{
    return true;
}

bool CPageFactory::IsScanFinished() const
{
    return false;
}

bool CPageFactory::CreateTools()
{
    return true;
}

void CPageFactory::FreeTools()
{
}

bool CPageFactory::DevelopFile(const wxString& /*szPath*/)
{
    return false;
}

bool CPageFactory::LoadProject(const wxString& /*szPath*/)
{
    return false;
}

void CPageFactory::OnEditPlugin(const wxString& /*szInputPath*/)
{
}

void CPageFactory::OnMaskPlugin(const wxString& /*szInputPath*/, int /*nStartMode*/)
{
}

void CPageFactory::CheckCrashFlags()
{
}
