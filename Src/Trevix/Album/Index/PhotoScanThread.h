// CPhotoScanThread: the background pass that brings the photo index (g_PhotoDB) up to date with the photos in the
// user's search paths, once each time the album starts. It loads the index, clears every valid bit, walks each
// search path (hidden entries and linked folders left out), confirms photos whose modification time is unchanged
// without opening them, reads new and changed ones (FillPhotoData) and writes their records, then compacts the index,
// saves it and posts MSG_PHOTO_SCAN to the receiver.
//
// Threads: Start is called on the main thread, which is also where the search paths are copied (g_Data is the main
// thread's), so the pass works on the list as it was when it started. The folders are listed on a few helper
// threads ahead of the pass (CScanLister), from the start of the load on; the pass itself handles the photos in the
// order one walk of the folders meets them. The index is changed only through CPhotoCache's
// locked operations, and files are read outside its lock. The state is read by the main thread after the thread was
// asked to stop or has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Lib/SpriteServices/RegisteredThread.h"

class CMetaData;
class CMessageSprite;
class CPhotoCache;
class CScanLister;
class CSpriteServices;

// Posted to the receiver with no sender and lParam 0; wParam PHOTO_SCAN_LOAD_FAILED or PHOTO_SCAN_ENDED.
constexpr unsigned MSG_PHOTO_SCAN = 10011;
constexpr uint64_t PHOTO_SCAN_LOAD_FAILED = 1; // the index could not be loaded; it is empty and no scan ran
constexpr uint64_t PHOTO_SCAN_ENDED = 2;       // the pass ended (complete, or with no search path)

class CPhotoScanThread : public CRegisteredThread
{
public:
    // Reads a photo's metadata into a fresh object; CMetaData::FromFile by default. Tests count or fake the reads.
    using MetaReader = std::function<bool(const wchar_t* pszPath, CMetaData& meta)>;

    // m_nState values.
    static constexpr int STATE_IDLE = 0;     // before the pass, and after a failed load
    static constexpr int STATE_SCANNING = 1; // while the pass runs; kept when it was cut short or had no search path
    static constexpr int STATE_DONE = 2;     // the pass completed, compacted and saved the index
    static constexpr int STATE_NOT_SAVED = 3; // the pass completed and compacted, but the index file was not written
    // Nice value of the lowest thread priority.
    static constexpr int LOWEST_PRIORITY_NICE = 19;
    // Threads that list folders ahead of the pass (they take its priority).
    static constexpr int LIST_HELPERS = 3;

    // pReceiver gets MSG_PHOTO_SCAN (null: nothing is posted); pServices posts it and registers the thread with the
    // window (null: neither); pCache is the index the pass works on.
    explicit CPhotoScanThread(CMessageSprite* pReceiver, CSpriteServices* pServices = nullptr,
                              CPhotoCache* pCache = nullptr);
    ~CPhotoScanThread() override;
    CPhotoScanThread(const CPhotoScanThread&) = delete;
    CPhotoScanThread& operator=(const CPhotoScanThread&) = delete;

    // Copies the search paths (g_Data's, unless SetSearchPaths gave a list) and starts the pass at the lowest
    // priority; false when the thread cannot start. Main thread; once.
    bool Start();
    // Asks the pass to stop and waits for the thread; safe to call again and when it never started.
    void StopAndWait() override;
    // Waits for the thread body to end without asking it to stop (tests and benchmarks). Not on the scan thread.
    void Wait();
    // Asks the pass to stop at its next check (before each search path, when a folder starts, after each entry).
    void RequestStop() { m_bStop = true; }
    // True when the thread was asked to stop.
    bool TestDestroy() const { return m_bStop.load(); }
    // True once the thread body has ended.
    bool IsFinished() const { return m_bFinished.load(); }
    int GetState() const { return m_nState.load(); }

    // The search paths of the pass instead of g_Data's; before Start.
    void SetSearchPaths(std::vector<std::wstring> rgPaths);
    // Loads the index at the start of the pass instead of CPhotoCache::LoadFromFile() (tests name another file, or
    // make the load fail); before Start.
    void SetIndexLoader(std::function<bool(CPhotoCache&)> loader) { m_loader = std::move(loader); }
    // The metadata reader of the pass (null: CMetaData::FromFile); before Start.
    void SetMetaReader(MetaReader reader) { m_reader = std::move(reader); }

    // The thread body: registration, load, pass, message. Returns 0. Start runs it on the new thread; tests may run
    // it on their own.
    int Entry();
    // One pass over the search paths.
    void ScanPhoto();

    // Builds the index record of one photo file into rgRecord, sized to the record: head, path and keyword tags.
    // tModified stays 0 (the scanner sets it). False, rgRecord empty, when the metadata cannot be read, the picture
    // has no size, or the record would pass the 32,767 bytes its size field can hold.
    static bool FillPhotoData(const wchar_t* pszPath, std::vector<uint8_t>& rgRecord, const MetaReader& reader = {});

private:
    void Post(uint64_t wParam);
    // The search paths as the file system names them, without a final slash ("" for the root); paths it cannot be
    // asked about are left out (their photos go at the compaction).
    std::vector<std::string> TopFolders() const;
    // The pass over the folders the lister lists, ticket i for TopFolders()[i].
    void ScanPhoto(CScanLister& lister);
    // Indexes the ticket's folder and, recursively, its sub-folders.
    void ScanFolder(CScanLister& lister, int nTicket);
    // Indexes one photo file found by the pass.
    void ScanFile(const std::wstring& szPath, int64_t tModified);

    CMessageSprite* m_pReceiver;
    CSpriteServices* m_pServices;
    CPhotoCache* m_pCache;
    std::vector<std::wstring> m_rgSearchPaths;
    bool m_bPathsGiven = false;
    std::function<bool(CPhotoCache&)> m_loader;
    MetaReader m_reader;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFinished{false};
    std::atomic<int> m_nState{STATE_IDLE};
};
