// The photo scan thread: its life (start, stop, registration, the message) and the pass over the search paths.
#include "Src/Trevix/Album/PhotoScanThread.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Algorithm/Framework/SpriteServices.h"
#include "Src/Trevix/Album/PhotoIndex.h"
#include "Src/Trevix/Settings/GlobalData.h"

namespace
{
// Closes a folder listing when it goes.
struct DIR_CLOSER
{
    void operator()(DIR* p) const { closedir(p); }
};
using DIR_PTR = std::unique_ptr<DIR, DIR_CLOSER>;
} // namespace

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
        for (const _SEARCH_PATH_& path : g_Data.m_rgSearchPaths)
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
    const bool bLoaded = m_loader ? m_loader(*m_pCache) : m_pCache->LoadFromFile();
    if (!bLoaded)
    {
        m_pCache->Free();
        m_nState = STATE_IDLE;
        Post(PHOTO_SCAN_LOAD_FAILED);
    }
    else
    {
        ScanPhoto();
        if (!TestDestroy())
            Post(PHOTO_SCAN_ENDED);
    }
    if (m_pServices)
        m_pServices->UnRegisterThread(this);
    m_bFinished = true;
    return 0;
}

void CPhotoScanThread::ScanPhoto()
{
    m_nState = STATE_SCANNING;
    if (m_rgSearchPaths.empty())
        return;
    m_pCache->ResetValid(false);
    for (const std::wstring& szPath : m_rgSearchPaths)
    {
        if (TestDestroy())
            break;
        std::string szFolder;
        if (!WideToMultiByte(szPath.c_str(), szFolder))
            continue; // a path the file system cannot be asked about: its photos go at the compaction
        while (szFolder.size() > 1 && szFolder.back() == '/')
            szFolder.pop_back();
        ScanFolder(szFolder == "/" ? std::string() : szFolder);
    }
    if (TestDestroy())
        return; // a pass cut short saves nothing: the file keeps the last complete pass
    m_pCache->Maintance();
    m_pCache->SaveToFile();
    m_nState = STATE_DONE;
}

void CPhotoScanThread::ScanFolder(const std::string& szFolder)
{
    if (TestDestroy())
        return;
    DIR_PTR pDir(opendir(szFolder.empty() ? "/" : szFolder.c_str()));
    if (!pDir)
        return;
    const int fdDir = dirfd(pDir.get());
    // The folder's part of every path is converted once; each entry converts only its name.
    std::wstring szWideFolder, szWideName, szWide;
    if (!MultiByteToWide(szFolder.c_str(), szWideFolder))
        return;
    while (const dirent* pEntry = readdir(pDir.get()))
    {
        // Hidden entries, and the folder itself and its parent.
        if (pEntry->d_name[0] == '.')
            continue;
        // A file, or a link to one, counts as a file; a linked folder is not entered.
        struct stat st;
        const bool bExists = fstatat(fdDir, pEntry->d_name, &st, 0) == 0;
        if (bExists && S_ISREG(st.st_mode))
        {
            if (MultiByteToWide(pEntry->d_name, szWideName))
            {
                szWide.assign(szWideFolder).append(1, L'/').append(szWideName);
                if (GetImageFileType(szWide.c_str()) != IMAGE_TYPE_NONE)
                    ScanFile(szWide, int64_t(st.st_mtime));
            }
        }
        else if (bExists && S_ISDIR(st.st_mode))
        {
            struct stat stLink;
            const bool bLink = pEntry->d_type == DT_LNK ||
                               (pEntry->d_type == DT_UNKNOWN &&
                                (fstatat(fdDir, pEntry->d_name, &stLink, AT_SYMLINK_NOFOLLOW) != 0 ||
                                 S_ISLNK(stLink.st_mode)));
            if (!bLink)
                ScanFolder(szFolder + "/" + pEntry->d_name);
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
