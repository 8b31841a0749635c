// The text tool's font thread: fontconfig's families, the tool's list and menu filled in the background.
#include "Src/Trevix/Tools/Text/TextToolHelpThread.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <set>
#include <system_error>

#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Trevix/Tools/Text/TextTool.h"

namespace
{
// Fills the text tool's font list on a worker thread. Start registers the object and launches
// Entry, which takes the face names from the installed lister or from fontconfig and feeds them
// one by one to the tool, testing m_bStop before each. Only a run that was not stopped sorts the
// list, prepares the menu and clears the tool's pointer. Wait and StopAndWait join the thread from
// outside.
std::mutex s_csLister;
CTextToolHelpThread::FaceLister s_fnLister;

// Returns a copy, so the lister runs without the mutex held and SetFaceLister can swap it
// meanwhile.
CTextToolHelpThread::FaceLister CurrentLister()
{
    std::lock_guard<std::mutex> lock(s_csLister);
    return s_fnLister;
}
} // namespace

CTextToolHelpThread::CTextToolHelpThread(CTextTool* pTextTool, CSpriteServices* pServices)
    : m_pTextTool(pTextTool), m_pServices(pServices)
{
}

// A std::thread destroyed while still joinable ends the program, so the body is joined here first.
CTextToolHelpThread::~CTextToolHelpThread()
{
    StopAndWait();
}

void CTextToolHelpThread::SetFaceLister(FaceLister lister)
{
    std::lock_guard<std::mutex> lock(s_csLister);
    s_fnLister = std::move(lister);
}

std::vector<wxString> CTextToolHelpThread::ListSystemFaces()
{
    std::vector<wxString> rgNames;
    FcPattern* pPattern = FcPatternCreate();
    FcObjectSet* pObjects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* pFonts = pPattern && pObjects ? FcFontList(nullptr, pPattern, pObjects) : nullptr;
    if (pFonts)
    {
        std::set<wxString> seen;
        for (int i = 0; i < pFonts->nfont; ++i)
        {
            FcChar8* pFamily = nullptr;
            if (FcPatternGetString(pFonts->fonts[i], FC_FAMILY, 0, &pFamily) != FcResultMatch || !pFamily)
                continue;
            // The string belongs to the font set, so it is copied before FcFontSetDestroy.
            const wxString szName = wxString::FromUTF8(reinterpret_cast<const char*>(pFamily));
            if (seen.insert(szName).second)
                rgNames.push_back(szName);
        }
        FcFontSetDestroy(pFonts);
    }
    if (pObjects)
        FcObjectSetDestroy(pObjects);
    if (pPattern)
        FcPatternDestroy(pPattern);
    return rgNames;
}

bool CTextToolHelpThread::Start()
{
    // A body that has ended stays joinable until Wait joins it, so a second Start before that
    // launches nothing.
    if (m_thread.joinable())
        return true;
    m_bStop = false;
    // Registered before the body runs, so a window closing meanwhile already knows to stop it.
    if (m_pServices)
        m_pServices->RegisterThread(this);
    try
    {
        m_thread = std::thread(&CTextToolHelpThread::Entry, this);
    }
    catch (const std::system_error&)
    {
        if (m_pServices)
            m_pServices->UnRegisterThread(this);
        return false;
    }
    return true;
}

void CTextToolHelpThread::StopAndWait()
{
    m_bStop = true;
    Wait();
}

void CTextToolHelpThread::Wait()
{
    // A thread that joins itself would deadlock, so a call from the body returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CTextToolHelpThread::Entry()
{
    const FaceLister lister = CurrentLister();
    const std::vector<wxString> rgNames = lister ? lister() : ListSystemFaces();
    for (const wxString& szName : rgNames)
    {
        if (TestDestroy())
            break;
        m_pTextTool->AddFont(szName);
    }
    if (!TestDestroy())
    {
        m_pTextTool->SortFont();
        m_pTextTool->PrepareFontMenu();
        std::lock_guard<std::mutex> lock(m_pTextTool->m_Mutex);
        m_pTextTool->m_pThread = nullptr;
    }
    if (m_pServices)
        m_pServices->UnRegisterThread(this);
}
