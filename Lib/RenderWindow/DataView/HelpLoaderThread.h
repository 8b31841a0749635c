// CHelpLoaderThread: the two background threads that make the photo list's thumbnails. A requester queues a task
// naming a file (or folder) and a target picture; the loader decodes a picture of at most 200 pixels, writes it into
// the target, fills the requester's EXIF summary block (the file's modification time with the picture, read before
// the decoding) and posts MSG_THUMBNAIL_READY to the requester. The first loader (g_pHelpLoader) makes a quick
// picture, from the thumbnail embedded in a JPEG when there is one, and then hands the target to the second loader
// (g_pHelpLoader2), which decodes the file itself for a precise picture. The second loader starts a batch only while
// the first one is idle (the first wakes it when it runs out of work): precise pictures never hold up quick ones.
// Threads and locks: HelpLoad may be called from any thread. A target and its EXIF block are written only while the
// loader holds CHelpLoaderLock (the first loader's lock, then the second's) and the requester id is still live in
// g_MemID; whoever reads, copies or frees such a picture holds that lock too. File reading and decoding (the EXIF
// read included) happen outside every lock. Objects are named across threads by their g_MemID id, never trusted by
// address alone. A loader takes the queued tasks in batches and has the files of a batch decoded in parallel on the
// algorithm framework's helper pool (through the image core's strip runner), so whoever holds CHelpLoaderLock must
// never wait for that pool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/SpriteServices/RegisteredThread.h"

struct EXIF_INFO;
struct _ExifData;
class CMessageSprite;
class CSpriteServices;

// Posted to the requester when a thumbnail was written: wParam the task's wParam, lParam the loader that did it.
constexpr uint32_t MSG_THUMBNAIL_READY = 2369;

// Kinds of HELP_LOAD_TASK.
constexpr uint8_t HELP_LOAD_QUICK = 1;   // first pass: an embedded thumbnail may serve
constexpr uint8_t HELP_LOAD_PRECISE = 2; // second pass: the file itself is decoded
constexpr uint8_t HELP_LOAD_IGNORED = 3; // accepted and ignored

// Long side of a list thumbnail and of a folder preview, in pixels.
constexpr unsigned HELP_THUMB_SIZE = 200;
constexpr unsigned HELP_FOLDER_PREVIEW_SIZE = 64;
// Previews a folder picture holds at most.
constexpr int HELP_FOLDER_PREVIEWS = 4;

// One queued request, filled entirely by HelpLoad and held by value in the queue.
struct HELP_LOAD_TASK
{
    uint32_t nRequesterID = 0;          // g_MemID id that must stay live for the work, the write and the message
    uint8_t nKind = 0;                  // HELP_LOAD_QUICK, HELP_LOAD_PRECISE or HELP_LOAD_IGNORED
    CHalvicImage8* pTarget = nullptr;   // receives the picture; null when the kind was not 1 to 3
    CMessageSprite* pRequester = nullptr; // receiver of MSG_THUMBNAIL_READY; null for no message
    EXIF_INFO* pUserData = nullptr;     // EXIF summary block to fill, or null
    uint32_t wParam = 0;                // returned as the message's wParam
    std::wstring szPath;                // the file or folder (whole: a cut path could name another file)
    uint16_t nSrcHeight = 0;            // the file's picture size, filled by the decoding; 0 before
    uint16_t nSrcWidth = 0;
};

class CHelpLoaderThread : public CRegisteredThread
{
public:
    // The thumbnail decoder: CImageCodec::LoadThumb's signature (path, long side, out, precise flag, embedded flag,
    // source height, source width). Tests wrap it to watch or delay the decoding.
    using ThumbDecoder = std::function<bool(const wchar_t*, unsigned, CHalvicImage8*, bool, bool*, uint16_t*,
                                            uint16_t*)>;

    // Nice value of the lowest thread priority.
    static constexpr int LOWEST_PRIORITY_NICE = 19;
    // Where a folder preview of a given slot lies before it is centred: (130 - 24 slot, 57 + 16 slot), a stack that
    // runs down and to the left across the folder picture.
    static constexpr int FOLDER_SLOT_X = 130;
    static constexpr int FOLDER_SLOT_Y = 57;
    static constexpr int FOLDER_SLOT_STEP_X = -24;
    static constexpr int FOLDER_SLOT_STEP_Y = 16;
    // A folder picture narrower or lower than this takes no previews.
    static constexpr uint32_t FOLDER_MIN_SIDE = 198;

    // pServices receives the thread registration and the messages (null: nothing is registered or posted).
    explicit CHelpLoaderThread(CSpriteServices* pServices);
    ~CHelpLoaderThread() override;
    CHelpLoaderThread(const CHelpLoaderThread&) = delete;
    CHelpLoaderThread& operator=(const CHelpLoaderThread&) = delete;

    // Starts the thread; false when it cannot start. Starting a running loader does nothing.
    bool Start();
    // Lets the task in hand end, drops the queued ones and waits for the thread. Not on the loader's own thread,
    // and never while holding CHelpLoaderLock (the ending thread takes the loader registry to clear its global).
    void Stop();
    void StopAndWait() override { Stop(); }
    // Lowers the running thread to the lowest priority (nice 19); false when the system refuses.
    bool SetLowestPriority();
    // The kernel's id of the running thread; 0 before it runs and after it ended.
    int GetThreadID() const { return m_nThreadID.load(); }

    // Queues a task and wakes the thread. A kind outside 1 to 3 is a programmer error (asserted); such a task is
    // queued with a null target and dropped by the loader.
    void HelpLoad(unsigned int nRequesterID, CHalvicImage8* pTarget, unsigned int nKind, const wchar_t* pszPath,
                  CMessageSprite* pRequester, unsigned int wParam, EXIF_INFO* pUserData);
    // Enters (true) or leaves (false) this loader's lock, which guards the pictures it writes. Recursive. Readers of
    // pictures take CHelpLoaderLock, which holds both loaders' locks in the documented order. The queue has a lock of
    // its own, taken alone and only for a moment, so queuing and waking never hold up a reader of pictures (the
    // loaders run at the lowest priority, and a reader must not wait for one the system has set aside).
    void Lock(bool bEnter);
    // Enters the lock when no other thread holds it; false (nothing entered) when one does.
    bool TryLock();
    // Returns once the queue is empty and no task is in hand (or the thread has ended). Tests and benchmarks.
    void WaitWhileBusy();
    size_t GetQueuedCount();

    // The picture stored in a target whose file cannot be decoded; owned by the caller and kept alive until the
    // loaders have ended. Null: a cleared 200 x 200 placeholder.
    void SetFallbackPicture(const CHalvicImage8* pPicture) { m_pFallback.store(pPicture); }
    // The folder picture file; empty (the default): "folderthumb.png" of the skin folder. Set before folder tasks.
    void SetFolderPicturePath(const std::wstring& szPath);
    // Replaces the thumbnail decoder (null: CImageCodec::LoadThumb). Set before tasks are queued.
    void SetThumbDecoder(ThumbDecoder decoder);

    // --- The work steps, on the loader's thread ---
    // Runs one task: the quick or precise thumbnail, and the message when it was written. True when written.
    bool ProcessTask(HELP_LOAD_TASK& task);
    // Decodes the thumbnail (bPrecise: the file itself, never an embedded one), writes it into the target and fills
    // the EXIF block; a JPEG served by its embedded thumbnail is handed to the second loader. False when nothing was
    // written, or the fallback was.
    bool HelpLoadThumb(HELP_LOAD_TASK& task, bool bPrecise);
    // The folder picture with up to four 64-pixel previews of the folder's photos; false when the folder picture
    // cannot be loaded or the folder cannot be opened.
    bool LoadFolderThumbnail(const wchar_t* pszFolder, CHalvicImage8* pOut);
    // Blends a preview into the folder picture at its slot. False for an empty preview, one larger than nSize or
    // more than three times longer than wide (either way), which then takes no slot; true when drawn, and true
    // without drawing for a destination too small (or empty) or a slot above 4.
    static bool PasteThumbTo(int nSlot, const CHalvicImage8* pThumb, CHalvicImage8* pDest, unsigned int nSize);

private:
    // Tasks a loader takes from its queue at once for each thread of the helper pool.
    static constexpr size_t BATCH_TASKS_PER_THREAD = 2;

    void Entry();
    // Whether tasks are queued or in hand.
    bool HasWork();
    // On the second loader: returns once the first loader has nothing queued or in hand (or this loader is being
    // stopped), so the quick pictures of the cells on screen never wait behind precise ones. Holds no lock of its
    // own while it asks; between two asks it sleeps until the first loader tells it it ran out of work.
    void YieldToFirstLoader();
    // On the first loader, once it has run out of work: wakes the second loader if it waits in YieldToFirstLoader.
    void WakeSecondLoader();
    // How many queued tasks the loader takes at once: one without a helper pool.
    static size_t BatchSize();
    // Runs the tasks taken at once, each exactly once: files in parallel on the helper pool, folders here.
    void RunBatch(std::vector<HELP_LOAD_TASK>& rgBatch);
    // One task when it is still wanted; a task that throws is lost, the loader goes on.
    void RunTask(HELP_LOAD_TASK& task);
    // Stores the fallback picture (or the placeholder) in the target while the requester lives.
    void StoreFallback(const HELP_LOAD_TASK& task);
    // Whether a task is still worth doing: its requester lives, it has a target, and (unless precise) the target
    // is still empty. Takes CHelpLoaderLock.
    static bool IsTaskWanted(const HELP_LOAD_TASK& task);
    // The thumbnail decoder's work; ppExif (may be null) receives the EXIF block the codec parsed for an embedded
    // thumbnail (a replaced decoder gives none), for the summary to read without parsing it again.
    bool Decode(const wchar_t* pszPath, unsigned nSize, CHalvicImage8* pOut, bool bPrecise, bool* pbEmbedded,
                uint16_t* pHeight, uint16_t* pWidth, _ExifData** ppExif = nullptr);
    bool LoadFolderPicture();

    CSpriteServices* m_pServices;
    std::thread m_thread;
    std::atomic<int> m_nThreadID{0}; // the kernel's id of the running thread, 0 before it runs

    std::recursive_mutex m_cs;       // the loader's lock: the pictures it writes
    std::mutex m_csQueue;            // queue, flags, settings; never held while another lock is taken
    std::condition_variable m_cvWake;
    std::condition_variable m_cvIdle;
    std::deque<HELP_LOAD_TASK> m_lstTasks;
    bool m_bStop = false;
    bool m_bBusy = false;            // a task is in hand
    bool m_bRunning = false;         // the thread body has not ended
    uint64_t m_nFirstIdle = 0;       // on the second loader: how often the first one has told it it ran out of work

    std::atomic<const CHalvicImage8*> m_pFallback{nullptr};
    std::wstring m_szFolderPicturePath;
    ThumbDecoder m_decoder;
    CHalvicImage8 m_imgFolder; // loaded at the first folder task; only the loader's thread touches it
};

// The two loaders; null before CreateHelpLoaders and once a loader's thread has ended. Read them only while holding
// CHelpLoaderLock (or CHelpLoaderLock::Registry()), which keeps them from ending under the reader.
extern std::atomic<CHelpLoaderThread*> g_pHelpLoader;
extern std::atomic<CHelpLoaderThread*> g_pHelpLoader2;

// Creates the first and the second loader into the globals, starts both and sets both to the lowest priority (tests,
// whose timing should not hang on the machine's load, may keep the normal one). Both globals must be null. False,
// with both loaders deleted and both globals null, when either cannot start.
bool CreateHelpLoaders(CSpriteServices* pServices, bool bLowestPriority = true);
// Stops both loaders (if still running) and deletes them. Main thread, holding no loader lock.
void DeleteHelpLoaders();
