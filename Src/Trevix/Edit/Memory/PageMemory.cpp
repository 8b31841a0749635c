// The editor page's page memory: swapping the document out to the page's memory file when the tab frame leaves the
// page, and reading it back when the tab frame returns (CPageMemoryFile does the file work).
#include "Src/Trevix/Edit/Page/EditPage.h"

#include <system_error>

#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/StripsInlineHere.h"
#include "Lib/RenderWindow/Core/RenderLock.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Edit/Memory/PageMemorySwitch.h"

namespace
{
// The prefix of the memory files' names in the private temp folder.
constexpr const wchar_t* MEMORY_FILE_PREFIX = L"pagemem";
constexpr int MEMORY_FILE_PATH_LEN = 1024;
} // namespace

void CSEditPage::SaveMemory()
{
    if (m_bSwapped || IsSwapOutPending())
        return;
    // No tool may keep pointers into the document it frees. The palette acts on the current editing page, which
    // this page is while the tab frame leaves it.
    if (m_View.GetObject() && m_pHost && m_pHost->GetCurEditingPage() == this)
        m_ToolPage.SelectTool(nullptr);
    if (m_View.GetObject())
        return; // a tool that cannot be put down right now holds the document: it stays in memory
    if (!m_szMemFile[0] && !GetTempFileName(m_szMemFile, MEMORY_FILE_PATH_LEN, MEMORY_FILE_PREFIX))
    {
        m_szMemFile[0] = 0;
        return;
    }
    // The document is freed only once its copy is safely in the file. The crash tests' switch may stop this
    // swap-out half way.
    std::shared_ptr<IPageMemoryFileLayer> pStop = CountSwapOut(m_Doc, m_pMemoryFileLayer);
    IPageMemoryFileLayer* pLayer = pStop ? pStop.get() : m_pMemoryFileLayer;
    if (m_bSwapInBackground)
    {
        // The page is hidden and takes no document command until the end message: the writer reads a document
        // nobody changes. Its strips stay on its own thread, so the pool is free for the page now shown.
        const uint64_t nGeneration = ++m_nSwapGeneration;
        try
        {
            m_swapOut = std::thread([this, pStop, pLayer, nGeneration] {
                const CStripsInlineHere inlineHere;
                const bool bWritten = CPageMemoryFile(pLayer).Write(m_Doc, m_szMemFile);
                PostMessage(MSG_SWAP_WRITTEN, nGeneration, bWritten ? 1 : 0, this);
            });
            return;
        }
        catch (const std::system_error&)
        {
            // No thread: the file is written here.
        }
    }
    if (!CPageMemoryFile(pLayer).Write(m_Doc, m_szMemFile))
    {
        g_App.WriteLog(wxS("Page memory: swap-out failed, the document stays in memory"));
        return;
    }
    FreeSwappedDocument();
}

void CSEditPage::FreeSwappedDocument()
{
    {
        // The render thread draws from the view's composite and the canvases: they go under the render lock.
        CRenderLock lock(m_pTopWnd);
        m_Doc.Free();
        m_bSwapped = true;
        m_View.UpdateView(); // without a picture the composite is freed
        {
            std::lock_guard<std::recursive_mutex> own(m_csLock);
            m_bmpCavas.Free();
        }
        m_View.FreeBaseCache();
    }
    // The panels drop their rows of the freed layers and masks.
    OnDocumentChanged();
    g_App.WriteLog(wxS("Page memory: swapped out"));
}

void CSEditPage::OnSwapOutWritten(uint64_t nGeneration, bool bWritten)
{
    // A swap-out called off (the page came back first) has been waited for already.
    if (nGeneration != m_nSwapGeneration || !IsSwapOutPending())
        return;
    m_swapOut.join();
    if (!bWritten)
    {
        g_App.WriteLog(wxS("Page memory: swap-out failed, the document stays in memory"));
        return;
    }
    FreeSwappedDocument();
}

bool CSEditPage::CancelSwapOut()
{
    if (!IsSwapOutPending())
        return false;
    m_swapOut.join();
    ++m_nSwapGeneration;
    g_App.WriteLog(wxS("Page memory: swap-out called off, the document stays in memory"));
    return true;
}

bool CSEditPage::RecoverMemory()
{
    CancelSwapOut();
    if (!m_bSwapped)
        return true;
    // The file is read into a document of its own, so a read that fails halfway leaves nothing half-read here.
    COVDoc docRead;
    if (!CPageMemoryFile(m_pMemoryFileLayer).Read(m_szMemFile, docRead))
    {
        g_App.WriteLog(wxS("Page memory: swap-in failed, the page stays out"));
        return false;
    }
    {
        CRenderLock lock(m_pTopWnd);
        CPageMemoryFile::SwapContent(docRead, m_Doc);
        m_bSwapped = false;
    }
    m_View.UpdateView();
    OnDocumentChanged();
    g_App.WriteLog(wxS("Page memory: swapped in"));
    return true;
}

void CSEditPage::RemoveMemoryFile()
{
    if (!m_szMemFile[0])
        return;
    CPageMemoryFile(m_pMemoryFileLayer).Remove(m_szMemFile);
    m_szMemFile[0] = 0;
    m_bSwapped = false;
}
