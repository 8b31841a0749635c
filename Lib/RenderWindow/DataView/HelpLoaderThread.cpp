// The thumbnail loaders' thread body, their work steps (quick and precise thumbnails, folder pictures with previews,
// the EXIF summary) and the pair's creation. Files are read and decoded with no lock held; a result is written under
// CHelpLoaderLock and only while its requester is still live, so a list cleared meanwhile costs at most the decoding.
#include "Lib/RenderWindow/DataView/HelpLoaderThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "Lib/ImageCore/Codec/ImageCodec.h"
#include "Lib/ImageCore/CoreAssert.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Lib/RenderWindow/Core/MemIDList.h"
#include "Lib/RenderWindow/DataView/FileModifyTime.h"
#include "Lib/RenderWindow/DataView/HelpLoaderLock.h"
#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/SpriteServices/SpriteServices.h"

std::atomic<CHelpLoaderThread*> g_pHelpLoader{nullptr};
std::atomic<CHelpLoaderThread*> g_pHelpLoader2{nullptr};

namespace
{
// The skin picture folders are drawn on.
const wchar_t* const FOLDER_PICTURE_FILE = L"folderthumb.png";
// Full opacity of CBasicImageResource::BlendImage (the preview's own alpha).
constexpr int FULL_OPACITY = 256;

// The loaders CreateHelpLoaders made; DeleteHelpLoaders ends and frees them.
std::unique_ptr<CHelpLoaderThread> s_pOwnedFirst;
std::unique_ptr<CHelpLoaderThread> s_pOwnedSecond;

// A block that holds no aperture, no exposure time and no height has not been read yet.
bool IsExifBlockUnread(const EXIF_INFO& info)
{
    return info.m_FNumber.nDenominator == 0 && info.m_ExposureTime.nDenominator == 0 && info.m_nHeight == 0;
}

bool IsEmpty(const CHalvicImage8& img)
{
    return img.m_pBits == nullptr;
}

// Exchanges the pixel blocks of two images. The loaders prepare a picture outside the lock and only exchange it with
// the target under it, so the render thread never waits for a copy or an allocation; the target's old block is
// freed after the lock is released, with the local image.
void SwapPixels(CHalvicImage8& a, CHalvicImage8& b)
{
    std::swap(a.m_pBlock, b.m_pBlock);
    std::swap(a.m_pBits, b.m_pBits);
    std::swap(a.m_nWidth, b.m_nWidth);
    std::swap(a.m_nHeight, b.m_nHeight);
    std::swap(a.m_nbyteSize, b.m_nbyteSize);
    std::swap(a.m_nTotalPixel, b.m_nTotalPixel);
}

// Clears pLoader's global (whichever holds it) under the registry, so no reader keeps using it afterwards.
void ForgetGlobal(CHelpLoaderThread* pLoader)
{
    std::unique_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
    CHelpLoaderThread* p = pLoader;
    g_pHelpLoader.compare_exchange_strong(p, nullptr);
    p = pLoader;
    g_pHelpLoader2.compare_exchange_strong(p, nullptr);
}
} // namespace

CHelpLoaderThread::CHelpLoaderThread(CSpriteServices* pServices) : m_pServices(pServices)
{
}

CHelpLoaderThread::~CHelpLoaderThread()
{
    Stop();
}

// ==================================================================== thread

bool CHelpLoaderThread::Start()
{
    if (m_thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_bStop = false;
        m_bRunning = true;
    }
    // Registered before it runs: a close that comes before the thread's first instruction still stops it and
    // clears its global.
    if (m_pServices)
        m_pServices->RegisterThread(this);
    try
    {
        m_thread = std::thread(&CHelpLoaderThread::Entry, this);
    }
    catch (const std::system_error&)
    {
        if (m_pServices)
            m_pServices->UnRegisterThread(this);
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_bRunning = false;
        return false;
    }
    return true;
}

void CHelpLoaderThread::Stop()
{
    CORE_ASSERT(std::this_thread::get_id() != m_thread.get_id());
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_bStop = true;
    }
    m_cvWake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CHelpLoaderThread::SetLowestPriority()
{
    int nThreadID = 0;
    {
        // The body publishes its id as its first step.
        std::unique_lock<std::mutex> lock(m_csQueue);
        m_cvIdle.wait(lock, [this] { return m_nThreadID.load() != 0 || !m_bRunning; });
        nThreadID = m_nThreadID.load();
    }
    return nThreadID != 0 && setpriority(PRIO_PROCESS, id_t(nThreadID), LOWEST_PRIORITY_NICE) == 0;
}

void CHelpLoaderThread::Entry()
{
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_nThreadID = int(syscall(SYS_gettid));
    }
    m_cvIdle.notify_all();
    for (;;)
    {
        std::vector<HELP_LOAD_TASK> rgBatch;
        const size_t nMost = BatchSize();
        bool bOutOfWork = false;
        {
            std::lock_guard<std::mutex> lock(m_csQueue);
            m_bBusy = false;
            bOutOfWork = m_lstTasks.empty();
            if (bOutOfWork)
                m_cvIdle.notify_all();
        }
        // Told with no lock of this loader held: the second loader's queue lock is taken alone.
        if (bOutOfWork)
            WakeSecondLoader();
        {
            std::unique_lock<std::mutex> lock(m_csQueue);
            m_cvWake.wait(lock, [this] { return m_bStop || !m_lstTasks.empty(); });
            if (m_bStop)
                break;
        }
        YieldToFirstLoader();
        {
            std::unique_lock<std::mutex> lock(m_csQueue);
            if (m_bStop)
                break;
            // The oldest tasks first: the cells drawn first are the ones on screen.
            while (!m_lstTasks.empty() && rgBatch.size() < nMost)
            {
                rgBatch.push_back(std::move(m_lstTasks.front()));
                m_lstTasks.pop_front();
            }
            m_bBusy = true;
        }
        RunBatch(rgBatch);
    }
    {
        // Tasks not started are dropped with the queue.
        std::lock_guard<std::mutex> lock(m_csQueue);
        m_lstTasks.clear();
        m_bBusy = false;
        m_bRunning = false;
        m_nThreadID = 0;
    }
    m_cvIdle.notify_all();
    // A second loader waiting for this one to run out of work would otherwise wait for good.
    WakeSecondLoader();
    ForgetGlobal(this);
    if (m_pServices)
        m_pServices->UnRegisterThread(this);
}

bool CHelpLoaderThread::HasWork()
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    return m_bBusy || !m_lstTasks.empty();
}

void CHelpLoaderThread::YieldToFirstLoader()
{
    for (;;)
    {
        // The count is taken before the first loader is asked: its word that it ran out of work, given after the
        // answer "busy", changes the count and ends the wait below, so it is never missed.
        uint64_t nIdleBefore = 0;
        {
            std::lock_guard<std::mutex> lock(m_csQueue);
            if (m_bStop)
                return;
            nIdleBefore = m_nFirstIdle;
        }
        bool bFirstBusy = false;
        {
            std::shared_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
            CHelpLoaderThread* pFirst = g_pHelpLoader.load();
            bFirstBusy = pFirst && pFirst != this && this == g_pHelpLoader2.load() && pFirst->HasWork();
        }
        if (!bFirstBusy)
            return;
        std::unique_lock<std::mutex> lock(m_csQueue);
        m_cvWake.wait(lock, [&] { return m_bStop || m_nFirstIdle != nIdleBefore; });
    }
}

void CHelpLoaderThread::WakeSecondLoader()
{
    std::shared_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
    CHelpLoaderThread* pSecond = g_pHelpLoader2.load();
    if (pSecond == nullptr || pSecond == this || this != g_pHelpLoader.load())
        return;
    {
        std::lock_guard<std::mutex> lock(pSecond->m_csQueue);
        pSecond->m_nFirstIdle++;
    }
    pSecond->m_cvWake.notify_all();
}

size_t CHelpLoaderThread::BatchSize()
{
    const int nThreads = StripThreads();
    return nThreads > 1 ? size_t(nThreads) * BATCH_TASKS_PER_THREAD : 1;
}

void CHelpLoaderThread::RunTask(HELP_LOAD_TASK& task)
{
    try
    {
        if (IsTaskWanted(task))
            ProcessTask(task);
    }
    catch (...)
    {
        // Memory ran out for a path or a decoder copy: the task is lost, the loader goes on.
    }
}

void CHelpLoaderThread::RunBatch(std::vector<HELP_LOAD_TASK>& rgBatch)
{
    // Files are decoded on the helper pool, one task a strip, at the pool's priority: the loader itself keeps the
    // lowest one and only waits. Folder pictures stay on the loader's thread, whose folder picture they share. A
    // task the pool did not run (none there, it skipped the strip, or handing out failed) runs here afterwards, each
    // task exactly once.
    std::vector<uint8_t> rgDone(rgBatch.size(), 0);
    if (rgBatch.size() > 1)
    {
        try
        {
            RunStrips(int(rgBatch.size()), [&](int i) {
                HELP_LOAD_TASK& task = rgBatch[size_t(i)];
                if (CImageCodec::GetImageType(task.szPath.c_str()) == IMAGE_TYPE_NONE)
                    return true;
                rgDone[size_t(i)] = 1;
                RunTask(task);
                return true;
            });
        }
        catch (...)
        {
            // The strips not started are run below.
        }
    }
    for (size_t i = 0; i < rgBatch.size(); i++)
        if (!rgDone[i])
            RunTask(rgBatch[i]);
}

// ==================================================================== queue and settings

void CHelpLoaderThread::HelpLoad(unsigned int nRequesterID, CHalvicImage8* pTarget, unsigned int nKind,
                                 const wchar_t* pszPath, CMessageSprite* pRequester, unsigned int wParam,
                                 EXIF_INFO* pUserData)
{
    const bool bKnownKind = nKind >= HELP_LOAD_QUICK && nKind <= HELP_LOAD_IGNORED;
    CORE_ASSERT(bKnownKind);
    HELP_LOAD_TASK task;
    task.nRequesterID = nRequesterID;
    task.nKind = bKnownKind ? uint8_t(nKind) : 0;
    task.pTarget = bKnownKind ? pTarget : nullptr;
    task.pRequester = pRequester;
    task.pUserData = pUserData;
    task.wParam = wParam;
    task.szPath = pszPath ? pszPath : L"";
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        // A loader that has ended would never take the task.
        if (!m_bRunning || m_bStop)
            return;
        m_lstTasks.push_back(std::move(task));
    }
    m_cvWake.notify_one();
}

void CHelpLoaderThread::Lock(bool bEnter)
{
    if (bEnter)
        m_cs.lock();
    else
        m_cs.unlock();
}

bool CHelpLoaderThread::TryLock()
{
    return m_cs.try_lock();
}

void CHelpLoaderThread::WaitWhileBusy()
{
    std::unique_lock<std::mutex> lock(m_csQueue);
    m_cvIdle.wait(lock, [this] { return !m_bRunning || (m_lstTasks.empty() && !m_bBusy); });
}

size_t CHelpLoaderThread::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    return m_lstTasks.size();
}

void CHelpLoaderThread::SetFolderPicturePath(const std::wstring& szPath)
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    m_szFolderPicturePath = szPath;
}

void CHelpLoaderThread::SetThumbDecoder(ThumbDecoder decoder)
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    m_decoder = std::move(decoder);
}

// ==================================================================== work steps

bool CHelpLoaderThread::IsTaskWanted(const HELP_LOAD_TASK& task)
{
    if (!task.pTarget)
        return false;
    CHelpLoaderLock lock;
    if (!g_MemID.IsMemValid(task.nRequesterID))
        return false;
    // A picture that arrived meanwhile (a cell drawn several times before) makes a first pass superfluous.
    return task.nKind == HELP_LOAD_PRECISE || IsEmpty(*task.pTarget);
}

bool CHelpLoaderThread::ProcessTask(HELP_LOAD_TASK& task)
{
    bool bWritten = false;
    if (task.nKind == HELP_LOAD_QUICK)
        bWritten = HelpLoadThumb(task, false);
    else if (task.nKind == HELP_LOAD_PRECISE)
        bWritten = HelpLoadThumb(task, true);
    else
        return false;
    if (bWritten && task.pRequester && m_pServices && g_MemID.IsMemValid(task.nRequesterID))
        m_pServices->PostMessage(task.pRequester, MSG_THUMBNAIL_READY, task.wParam,
                                 int64_t(reinterpret_cast<intptr_t>(this)), task.pRequester);
    return bWritten;
}

bool CHelpLoaderThread::Decode(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut, bool bPrecise,
                               bool* pbEmbedded, uint16_t* pHeight, uint16_t* pWidth, ExifData** ppExif)
{
    if (ppExif)
        *ppExif = nullptr;
    ThumbDecoder decoder;
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        decoder = m_decoder;
    }
    if (decoder)
        return decoder(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth);
    return CImageCodec::LoadThumb(pszPath, nSize, pOut, bPrecise, pbEmbedded, pHeight, pWidth, ppExif);
}

bool CHelpLoaderThread::HelpLoadThumb(HELP_LOAD_TASK& task, bool bPrecise)
{
    if (!task.pTarget)
        return false;
    const int nType = CImageCodec::GetImageType(task.szPath.c_str());
    // The file's time goes into the summary with its picture, read before the decoding: a refresh that finds the
    // file changed since then reads the picture again.
    const _SYSTEMTIME tFile =
        task.pUserData && nType != IMAGE_TYPE_NONE ? FileModifyTime(task.szPath) : _SYSTEMTIME();
    CHalvicImage8 picture;
    bool bEmbedded = false;
    // The EXIF block parsed for an embedded thumbnail also gives the summary below: a file's block is parsed once.
    ExifData* pParsedExif = nullptr;
    const bool bMade = nType == IMAGE_TYPE_NONE
                           ? LoadFolderThumbnail(task.szPath.c_str(), &picture)
                           : Decode(task.szPath.c_str(), HELP_THUMB_SIZE, &picture, bPrecise, &bEmbedded,
                                    &task.nSrcHeight, &task.nSrcWidth, &pParsedExif);
    const std::unique_ptr<ExifData, void (*)(ExifData*)> parsedExif(pParsedExif, [](ExifData* p) {
        if (p)
            exif_data_unref(p);
    });
    if (!bMade || IsEmpty(picture))
    {
        StoreFallback(task);
        return false;
    }

    bool bWritten = false, bLive = false, bReadExif = false;
    {
        CHelpLoaderLock lock;
        bLive = g_MemID.IsMemValid(task.nRequesterID);
        if (bLive)
        {
            SwapPixels(*task.pTarget, picture);
            bWritten = true;
            if (tFile.wYear != 0)
                task.pUserData->m_FileTime = tFile;
            bReadExif = nType >= 0 && task.pUserData && IsExifBlockUnread(*task.pUserData);
        }
    }
    if (bReadExif)
    {
        // The metadata is read with no lock held (it is file reading, and the render thread takes these locks for
        // every frame); only the copy into the requester's block happens under the lock.
        CMetaData meta(task.nSrcHeight, task.nSrcWidth);
        if (meta.FromFile(task.szPath.c_str(), parsedExif.get()))
        {
            CHelpLoaderLock lock;
            if (g_MemID.IsMemValid(task.nRequesterID) && IsExifBlockUnread(*task.pUserData))
                task.pUserData->Copy(&meta.m_Info);
        }
    }

    // A picture from the thumbnail embedded in a JPEG is followed by a precise one from the second loader.
    if (bLive && bEmbedded && nType != IMAGE_TYPE_RAW)
    {
        std::shared_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
        CORE_ASSERT(this == g_pHelpLoader.load());
        CHelpLoaderThread* pSecond = g_pHelpLoader2.load();
        if (pSecond && pSecond != this)
            pSecond->HelpLoad(task.nRequesterID, task.pTarget, HELP_LOAD_PRECISE, task.szPath.c_str(),
                              task.pRequester, task.nRequesterID, nullptr);
    }
    return bWritten;
}

void CHelpLoaderThread::StoreFallback(const HELP_LOAD_TASK& task)
{
    CHalvicImage8 picture;
    const CHalvicImage8* pFallback = m_pFallback.load();
    if (pFallback && !IsEmpty(*pFallback))
    {
        if (!picture.DuplicateFrom(pFallback))
            return;
    }
    else
    {
        if (!picture.Create(HELP_THUMB_SIZE, HELP_THUMB_SIZE))
            return;
        std::fill_n(picture.m_pBits, picture.m_nTotalPixel, CPixel8());
    }
    CHelpLoaderLock lock;
    // A failed precise pass keeps the quick picture already shown: it is a true picture of the file, where the
    // fallback is none.
    if (g_MemID.IsMemValid(task.nRequesterID) && IsEmpty(*task.pTarget))
        SwapPixels(*task.pTarget, picture);
}

bool CHelpLoaderThread::LoadFolderPicture()
{
    std::wstring szPath;
    {
        std::lock_guard<std::mutex> lock(m_csQueue);
        szPath = m_szFolderPicturePath;
    }
    if (szPath.empty())
        szPath = g_App.m_BasicRes.GetSkinPath(FOLDER_PICTURE_FILE);
    return m_imgFolder.LoadFile(szPath.c_str()) && !IsEmpty(m_imgFolder);
}

bool CHelpLoaderThread::LoadFolderThumbnail(const wchar_t* pszFolder, CHalvicImage8* pOut)
{
    namespace fs = std::filesystem;
    if (!pszFolder || !pOut || (IsEmpty(m_imgFolder) && !LoadFolderPicture()) || !pOut->DuplicateFrom(&m_imgFolder))
        return false;
    std::string szFolder;
    if (!WideToMultiByte(pszFolder, szFolder))
        return false;
    std::error_code ec;
    fs::directory_iterator it(szFolder, ec);
    if (ec)
        return false;
    int nSlot = 0;
    for (; it != fs::directory_iterator() && nSlot < HELP_FOLDER_PREVIEWS; it.increment(ec))
    {
        const std::string szName = it->path().filename().string();
        // Files only: hidden ones are left out and symbolic links are not followed.
        if (szName.empty() || szName[0] == '.' || !fs::is_regular_file(it->symlink_status(ec)) || ec)
            continue;
        std::wstring szWideName;
        if (!MultiByteToWide(szName.c_str(), szWideName))
            continue;
        const std::wstring szPath = std::wstring(pszFolder) + L"/" + szWideName;
        const int nType = CImageCodec::GetImageType(szPath.c_str());
        if (nType < 0 || nType == IMAGE_TYPE_RAW)
            continue;
        CHalvicImage8 preview;
        if (Decode(szPath.c_str(), HELP_FOLDER_PREVIEW_SIZE, &preview, false, nullptr, nullptr, nullptr) &&
            PasteThumbTo(nSlot, &preview, pOut, HELP_FOLDER_PREVIEW_SIZE))
            ++nSlot;
    }
    return true;
}

bool CHelpLoaderThread::PasteThumbTo(int nSlot, const CHalvicImage8* pThumb, CHalvicImage8* pDest,
                                     unsigned int nSize)
{
    if (!pThumb || IsEmpty(*pThumb))
        return false;
    // The preview counts as placed on a destination too small to show it.
    if (!pDest || IsEmpty(*pDest) || pDest->m_nWidth < FOLDER_MIN_SIDE || pDest->m_nHeight < FOLDER_MIN_SIDE)
        return true;
    const uint64_t w = pThumb->m_nWidth, h = pThumb->m_nHeight;
    if (w > nSize || h > nSize || w > 3 * h || h > 3 * w)
        return false;
    if (nSlot > HELP_FOLDER_PREVIEWS)
        return true;
    int x = FOLDER_SLOT_X + FOLDER_SLOT_STEP_X * nSlot;
    int y = FOLDER_SLOT_Y + FOLDER_SLOT_STEP_Y * nSlot;
    // The slot's square shrinks to the preview's shape, centred.
    if (w > h)
        y += int((nSize - h) / 2);
    else
        x += int((nSize - w) / 2);
    CBasicImageResource::BlendImage(pDest, pThumb, x, y, true, wxRect(), FULL_OPACITY);
    return true;
}

// ==================================================================== the pair

bool CreateHelpLoaders(CSpriteServices* pServices, bool bLowestPriority)
{
    CORE_ASSERT(nullptr == g_pHelpLoader.load());
    CORE_ASSERT(nullptr == g_pHelpLoader2.load());
    if (g_pHelpLoader.load() || g_pHelpLoader2.load())
        return false;
    s_pOwnedFirst = std::make_unique<CHelpLoaderThread>(pServices);
    s_pOwnedSecond = std::make_unique<CHelpLoaderThread>(pServices);
    {
        std::unique_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
        g_pHelpLoader = s_pOwnedFirst.get();
        g_pHelpLoader2 = s_pOwnedSecond.get();
    }
    if (!s_pOwnedFirst->Start() || !s_pOwnedSecond->Start())
    {
        DeleteHelpLoaders();
        return false;
    }
    if (bLowestPriority)
    {
        s_pOwnedFirst->SetLowestPriority();
        s_pOwnedSecond->SetLowestPriority();
    }
    return true;
}

void DeleteHelpLoaders()
{
    // The first loader ends first: it is the one that queues on the second.
    if (s_pOwnedFirst)
        s_pOwnedFirst->Stop();
    if (s_pOwnedSecond)
        s_pOwnedSecond->Stop();
    {
        // Loaders that never ran still stand in the globals.
        std::unique_lock<std::shared_mutex> registry(CHelpLoaderLock::Registry());
        g_pHelpLoader = nullptr;
        g_pHelpLoader2 = nullptr;
    }
    s_pOwnedFirst.reset();
    s_pOwnedSecond.reset();
}
