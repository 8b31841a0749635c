// The photo scan thread: its life (start, stop, registration, the message) and the pass over the search paths.
#include "Src/Trevix/Album/Index/PhotoScanThread.h"

#include <cstring>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/SpriteServices/SpriteServices.h"
#include "Src/Settings/GlobalData.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoScanList.h"

CPhotoScanThread::CPhotoScanThread(CMessageSprite* pReceiver, CSpriteServices* pServices, CPhotoCache* pCache)
    : m_pReceiver(pReceiver), m_pServices(pServices), m_pCache(pCache ? pCache : &g_PhotoDB)
{
}

CPhotoScanThread::~CPhotoScanThread()
{
    StopAndWait();
}

void CPhotoScanThread::SetSearchPaths(std::vector<std::wstring> rgPaths)
{
    m_rgSearchPaths = std::move(rgPaths);
    m_bPathsGiven = true;
}

bool CPhotoScanThread::Start()
{
    if (m_thread.joinable())
        return false;
    if (!m_bPathsGiven)
    {
        m_rgSearchPaths.clear();
        for (const _SEARCH_PATH_& path : CopySearchPaths())
            m_rgSearchPaths.emplace_back(path.szPath);
    }
    try
    {
        m_thread = std::thread([this] {
            // The lowest priority: the album stays usable while the pass runs.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), LOWEST_PRIORITY_NICE);
            Entry();
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void CPhotoScanThread::StopAndWait()
{
    m_bStop = true;
    Wait();
}

void CPhotoScanThread::Wait()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CPhotoScanThread::Post(uint64_t wParam)
{
    if (m_pServices && m_pReceiver)
        m_pServices->PostMessage(m_pReceiver, MSG_PHOTO_SCAN, wParam, 0, nullptr);
}

int CPhotoScanThread::Entry()
{
    if (m_pServices)
        m_pServices->RegisterThread(this);
    // The folders are listed while the index loads.
    CScanLister lister(TopFolders(), LIST_HELPERS, [this] { return TestDestroy(); });
    const bool bLoaded = m_loader ? m_loader(*m_pCache) : m_pCache->LoadFromFile();
    if (!bLoaded)
    {
        m_pCache->Free();
        m_nState = STATE_IDLE;
        Post(PHOTO_SCAN_LOAD_FAILED);
    }
    else
    {
        ScanPhoto(lister);
        if (!TestDestroy())
            Post(PHOTO_SCAN_ENDED);
    }
    if (m_pServices)
        m_pServices->UnRegisterThread(this);
    m_bFinished = true;
    return 0;
}

std::vector<std::string> CPhotoScanThread::TopFolders() const
{
    std::vector<std::string> rgFolders;
    for (const std::wstring& szPath : m_rgSearchPaths)
    {
        std::string szFolder;
        if (!WideToMultiByte(szPath.c_str(), szFolder))
            continue;
        while (szFolder.size() > 1 && szFolder.back() == '/')
            szFolder.pop_back();
        rgFolders.push_back(szFolder == "/" ? std::string() : szFolder);
    }
    return rgFolders;
}

void CPhotoScanThread::ScanPhoto()
{
    CScanLister lister(TopFolders(), LIST_HELPERS, [this] { return TestDestroy(); });
    ScanPhoto(lister);
}

void CPhotoScanThread::ScanPhoto(CScanLister& lister)
{
    m_nState = STATE_SCANNING;
    if (m_rgSearchPaths.empty())
        return;
    m_pCache->ResetValid(false);
    const size_t nFolders = TopFolders().size();
    for (size_t i = 0; i < nFolders && !TestDestroy(); ++i)
        ScanFolder(lister, int(i));
    if (TestDestroy())
        return; // a pass cut short saves nothing: the file keeps the last complete pass
    m_pCache->Maintance();
    // The index in memory is complete either way; a file that could not be written (logged) is tried again when
    // the program closes.
    m_nState = m_pCache->SaveToFile() ? STATE_DONE : STATE_NOT_SAVED;
}

void CPhotoScanThread::ScanFolder(CScanLister& lister, int nTicket)
{
    if (TestDestroy())
        return;
    CScanLister::LISTING listing;
    lister.Take(nTicket, listing);
    if (!listing.bOpened)
        return;
    std::wstring szPath;
    for (const CScanLister::ENTRY& entry : listing.rgEntries)
    {
        if (entry.nFolder >= 0)
            ScanFolder(lister, entry.nFolder);
        else
        {
            szPath.assign(listing.szFolder).append(1, L'/').append(listing.szNames, entry.nName, entry.nNameChars);
            ScanFile(szPath, entry.tModified);
        }
        if (TestDestroy())
            return;
    }
}

void CPhotoScanThread::ScanFile(const std::wstring& szPath, int64_t tModified)
{
    if (m_pCache->ConfirmUnchanged(szPath.c_str(), tModified) == CPhotoCache::SCAN_LOOKUP::CONFIRMED)
        return;
    // New or changed: read outside the index lock; StoreScanned finds the old record again under it.
    std::vector<uint8_t> rgRecord;
    if (!FillPhotoData(szPath.c_str(), rgRecord, m_reader))
        return; // not indexed; an old record stays invalid and goes at the compaction
    PHOTO_DATA head = PHOTO_DATA::Load(rgRecord.data());
    head.tModified = tModified;
    head.bValid = true;
    head.Store(rgRecord.data());
    m_pCache->StoreScanned(rgRecord);
}
