// The program's page factory as far as the program is built: no album, the tool registry, the colour-key and in/out
// matting pages; photos open in editor pages.
#include "Src/Trevix/PageFactory.h"

#include "Src/Mask/Pages/BlueMaskPage.h"
#include "Src/Mask/Pages/InOutMaskPage.h"
#include "Src/Trevix/OrvaneDlg.h"
#include "Src/Trevix/Tools/ToolManagement.h"

CSTabPage* CPageFactory::CreateAlbumPage(const wchar_t* /*pszName*/)
{
    return nullptr;
}

// Having no album to start counts as success, since false would fail the program's start.
bool CPageFactory::StartAlbum(CSTabPage* /*pAlbum*/, CRenderCore& /*window*/)
{
    return true;
}

bool CPageFactory::HideAlbumPreview(CSTabPage* /*pAlbum*/)
{
    return false;
}

bool CPageFactory::IsScanFinished() const
{
    return false;
}

bool CPageFactory::CreateTools()
{
    return g_Tools.Create();
}

void CPageFactory::FreeTools()
{
    g_Tools.Free();
}

// The four-argument overload is needed here: the window's one-argument DevelopFile calls this
// method, so calling that one back would recurse without end.
bool CPageFactory::DevelopFile(const wxString& szPath)
{
    return m_pWindow && m_pWindow->DevelopFile(szPath, 0, nullptr, COrvaneDlg::START_ACTION_DEFAULT);
}

bool CPageFactory::LoadProject(const wxString& szPath)
{
    return m_pWindow && m_pWindow->LoadProject(szPath);
}

CMaskPage* CPageFactory::CreateMaskPage(int nKind, const wchar_t* pszTitle)
{
    // Must come before the branches below, which build an in/out page for whatever is not the
    // colour key; a kind of 3 would otherwise get one.
    if (!CanCreateMaskPage(nKind))
        return nullptr;
    if (nKind == IEditPageHost::MASK_KIND_COLOR_KEY)
        return new CBlueMaskPage(pszTitle);
    auto* pPage = new CInOutMaskPage(pszTitle);
    // Kinds 1 and 2 share one page class and differ only in this flag: 1 gives false, 2 gives
    // true. It is set before the caller opens the page.
    pPage->m_bStartWithStroke = nKind == IEditPageHost::MASK_KIND_INOUT_STROKE;
    pPage->m_bSegmentAhead = true;
    return pPage;
}

// Must accept exactly the kinds CreateMaskPage can build. The window's OnMaskPlugin also asks it
// after a failed MaskImage, to tell a missing page kind from an opening that failed.
bool CPageFactory::CanCreateMaskPage(int nKind) const
{
    return nKind == IEditPageHost::MASK_KIND_COLOR_KEY || nKind == IEditPageHost::MASK_KIND_INOUT ||
           nKind == IEditPageHost::MASK_KIND_INOUT_STROKE;
}

// The path is ignored because the window loads the layer from its own m_szInputPath.
void CPageFactory::OnEditPlugin(const wxString& /*szInputPath*/)
{
    if (m_pWindow)
        m_pWindow->OnEditPlugin();
}

// Both arguments are ignored here too: the window picks the matting kind from its own
// m_nStartMode, 2 for the colour key and otherwise in/out.
void CPageFactory::OnMaskPlugin(const wxString& /*szInputPath*/, int /*nStartMode*/)
{
    if (m_pWindow)
        m_pWindow->OnMaskPlugin();
}

void CPageFactory::CheckCrashFlags()
{
    if (m_pWindow)
        m_pWindow->CheckCrushFlags();
}
