// CBatchRunner: the window-free half of the batch dialog. It keeps the file list (BATCH_FILE entries), the output
// settings, the scheme and the JPEG preset, and runs the batch file after file: load, the scheme on the algorithm
// worker (step id 1000 + index), the save (PNG and BMP at once, JPEG through the JPEG optimiser on the worker with
// step id 2000 + index), the metadata, then the next file; while the worker writes a JPEG, the next file is read. The
// dialog that owns it (the host) starts its jobs,
// forwards the worker's messages (OnProgress, OnStepEnd) and shows the list and the progress strip; questions and
// errors go through the one message box (ShowDialogMessage), the file names only ever as text inside them.
//
// What the batch guarantees: every file is written through a temp file and a rename in its own folder, so a failed
// write leaves nothing half-written and the batch goes on with the next file; a source the batch cannot write back
// (camera raw, TIFF, GIF, TGA, PCX) is never overwritten but saved by the naming rule; before the first write over
// any file of the list the user is asked once per batch, and "No" stops the batch with the finished files kept; the
// main window's folder watcher is off while the batch runs and is given back however it ends.
//
// Threads: every call on the main thread. A job's images and records belong to the worker from its start until its
// end reaches OnStepEnd; the runner touches them only then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Framework/AlgorithmJob.h"
#include "Src/Algorithm/Scheme/AutomationScheme.h"
#include "Src/Batch/BatchNaming.h"
#include "Src/Batch/JpegOptimize.h"
#include "Src/Batch/JpegPreset.h"

class CAutoSchemeSteps;
class CMetaData;
class CPlaneKeeper;

// Step ids encode the entry: scheme runs 1000 + index, JPEG writes 2000 + index; so a batch holds at most 1000.
constexpr int BATCH_STEP_SCHEME = 1000;
constexpr int BATCH_STEP_SAVE = 2000;
constexpr size_t BATCH_MAX_FILES = 1000;
constexpr size_t BATCH_ENTRY_NAME_LEN = 64;
constexpr size_t BATCH_ENTRY_PATH_LEN = 1024;

// Status of an entry.
constexpr int32_t BATCH_STATUS_FAILED = -1;
constexpr int32_t BATCH_STATUS_WAITING = 0;
constexpr int32_t BATCH_STATUS_BUSY = 1;
constexpr int32_t BATCH_STATUS_DONE = 2;

// Progress ranges of the two jobs of a file, percent of the file.
constexpr int BATCH_LOADED_PERCENT = 20;
constexpr int BATCH_SCHEME_END_PERCENT = 80;

// One file of a batch.
struct BATCH_FILE
{
    wchar_t szName[BATCH_ENTRY_NAME_LEN] = {}; // shown in the list: the file name, or the opener's text
    wchar_t szPath[BATCH_ENTRY_PATH_LEN] = {}; // the source file; empty for an entry that only carries an image
    std::unique_ptr<CHalvicImage8> pThumb;     // owned; made by the host when the file is processed
    CHalvicImage16* pImage = nullptr;          // not owned: the opener's image, or the runner's working image
    uint8_t bSkipScheme = 0;                   // saved as it is, without the scheme
    int32_t nStatus = BATCH_STATUS_WAITING;

    BATCH_FILE();
};

// What the runner needs of the dialog that owns it. Main thread.
class IBatchRunnerHost
{
public:
    virtual ~IBatchRunnerHost() = default;

    // Queues the job on the worker for the host, whose ProcessMessage forwards its progress to OnProgress and its
    // end to OnStepEnd. False when nothing was queued.
    virtual bool StartJob(const CAlgorithmJob& job, CHalvicImage16* pSrc, CHalvicImage16* pDst, int nStepID) = 0;
    // Delivers OnStepEnd(nStepID, 1) later, from the host's message queue, as a job's end would arrive.
    virtual void PostStepEnd(int nStepID) = 0;
    // The entry's status changed (or it was loaded: its image can be shown as a thumbnail now).
    virtual void OnFileChanged(size_t /*nIndex*/) {}
    // The batch ended after its last file (true) or at a cancel request (false): the dialog closes.
    virtual void OnBatchEnd(bool bCompleted) = 0;
    // "No" to the overwrite question: the batch stopped and the runner is idle again; the dialog stays open.
    virtual void OnBatchStopped() {}
};

class CBatchRunner
{
public:
    enum class ADD_RESULT
    {
        ADDED,
        DUPLICATE, // the path is in the list already (letter case aside)
        FULL,      // the list holds BATCH_MAX_FILES entries
        BUSY,      // a batch runs
        INVALID,   // no path and no image, or a path too long for the entry
    };

    explicit CBatchRunner(IBatchRunnerHost* pHost);
    ~CBatchRunner();
    CBatchRunner(const CBatchRunner&) = delete;
    CBatchRunner& operator=(const CBatchRunner&) = delete;

    // A file chosen by the user: named after its file name (at most 63 characters), no image.
    ADD_RESULT AddFile(const std::wstring& szPath);
    // Adds every path (AddFile); when any is refused because the list is full, tells the user once
    // ("BatTooManyFiles"). The number added.
    size_t AddFiles(const std::vector<std::wstring>& rgPaths);
    // An opener's entry: its own name (cut to 61 characters and ".." when longer than the field), a path (may be
    // empty), an image of the opener's (may be null; kept alive by the opener for the runner's life) and the
    // skip-scheme flag.
    ADD_RESULT AddEntry(const std::wstring& szName, const std::wstring& szPath, CHalvicImage16* pImage,
                        bool bSkipScheme);
    // Removes an entry while idle; false for an index outside the list or while busy.
    bool RemoveFile(size_t nIndex);
    size_t GetFileCount() const { return m_rgFiles.size(); }
    const BATCH_FILE& GetFile(size_t nIndex) const { return m_rgFiles[nIndex]; }
    BATCH_FILE& GetFile(size_t nIndex) { return m_rgFiles[nIndex]; }

    // Starts the batch (the dialog's OK): false, nothing started, while busy or when the affix could name a file
    // outside the output folder ("BatBadAffix" is shown). Without a scheme every entry is saved as loaded.
    bool Start();
    // The dialog's Cancel: while busy the batch ends before its next file and true is returned; idle, false (the
    // dialog closes itself).
    bool Cancel();
    // The worker's progress of the running job, percent of the file.
    void OnProgress(int nPercent);
    // The end of a job (or of a posted step): nStepID is 1000 + index (scheme done) or 2000 + index (JPEG
    // written), nOk 1 for success. Ends that do not belong to the running file are ignored.
    void OnStepEnd(int nStepID, int nOk);

    bool IsBusy() const { return m_bBusy; }
    size_t GetCurrentIndex() const { return m_nCurrent; }
    int GetCurrentPercent() const { return m_nCurrentPercent; }
    // (current index x 100 + current percent) / number of entries; 0 for an empty list.
    int GetOverallPercent() const;
    // The file being written (empty before the save of the current entry).
    const std::wstring& GetOutputPath() const { return m_szOutputPath; }
    // The last loaded file's metadata.
    const CMetaData& GetMetaData() const { return *m_pMeta; }

    BATCH_SETTINGS m_Settings;
    // The scheme every entry without the skip flag runs through; null: none (a batch that converts and renames).
    std::shared_ptr<CAutoSchemeSteps> m_pScheme;
    // The current JPEG preset's parameter block (its quality, metadata mode and size rules).
    JPEG_OPTIMIZE_PARAM m_JpegParam;

    // The steps of one file, public for the dialog's and the tests' sake.
    // Runs the entries from nIndex on until one waits for a job, or the batch ends.
    void ProcessImage(size_t nIndex);
    // Loads a file into the working image and its metadata (ReadMetaData); false when the file cannot be read.
    bool LoadFile(const wchar_t* pszPath);
    // Writes the entry's result by the output settings; false when the batch waits for the JPEG job or stopped.
    bool ProcessSave(size_t nIndex);
    // Reads the metadata of the current entry's source into the runner, unless the source is a JPEG written as a
    // JPEG under a preset that asks for none; a source that cannot be read, or an entry without one, leaves it
    // empty.
    void ReadMetaData(const wchar_t* pszPath);
    // Writes the entry's metadata into the written file: for a JPEG by the preset's metadata mode (0 none, 1 the
    // summary, 2 all), for the other kinds all of it (PNG and TIFF take it, the rest nothing).
    bool AddExif(const wchar_t* pszPath);

private:
    // Result of one entry's step: go on with the next entry, or wait for a job / stop.
    enum class NEXT
    {
        NEXT_FILE,
        WAIT,
    };
    NEXT StartFile(size_t nIndex);
    NEXT SaveFile(size_t nIndex);
    // Loads pszPath into image and its metadata, read for entry nIndex, into pMeta; false when the file cannot be
    // read.
    bool LoadInto(const wchar_t* pszPath, size_t nIndex, CHalvicImage16& image, std::unique_ptr<CMetaData>& pMeta);
    // The metadata of pszPath as ReadMetaData reads it for entry nIndex.
    std::unique_ptr<CMetaData> MetaDataFor(const wchar_t* pszPath, size_t nIndex) const;
    // While the worker writes entry nIndex's JPEG, loads the entry that runs next, unless that entry's source is the
    // file being written (it is read as the write leaves it, when its turn comes).
    void ReadAhead(size_t nIndex);
    // Marks the entry, tells the host and frees the entry's hold on the working image.
    void FinishFile(size_t nIndex, int32_t nStatus);
    // The entry failed with the message of szKey (formatted with its name).
    void FailFile(size_t nIndex, const char* pszKey);
    void SetStatus(size_t nIndex, int32_t nStatus);
    // Whether the output path is the source of an entry the user did not ask to overwrite.
    bool OverwritesListedSource(size_t nIndex, const std::wstring& szOutput) const;
    // Ends the batch: the watcher is given back, then the host is told (completed or cancelled), or, for a stop,
    // the runner is idle again.
    void EndBatch(bool bCompleted);
    void StopBatch();
    void GiveBackWatcher();
    bool IsListed(const std::wstring& szPath) const;

    static constexpr size_t NO_ENTRY = SIZE_MAX;

    IBatchRunnerHost* m_pHost;
    std::vector<BATCH_FILE> m_rgFiles;
    bool m_bBusy = false;
    bool m_bOverwriteAsked = false;
    bool m_bCancelRequested = false;
    bool m_bWatcherTaken = false;
    size_t m_nCurrent = 0;
    int m_nCurrentPercent = 0;
    std::wstring m_szSavedWatchDir;
    std::wstring m_szOutputPath;
    int m_nOutputType = 0;

    CHalvicImage16 m_Work;              // the loaded file
    CHalvicImage16 m_Next;              // the file read ahead, with its metadata, index and load result
    std::unique_ptr<CMetaData> m_pNextMeta;
    size_t m_nReadAhead = NO_ENTRY;
    bool m_bReadAheadLoaded = false;
    CHalvicImage8 m_Load8;              // the loaded file as read, before its 16-bit conversion
    CHalvicImage16 m_Result;            // the scheme's output
    const CHalvicImage16* m_pSaveSource = nullptr; // what the save writes: m_Result, or the entry's image unchanged
    CHalvicImage8 m_Save8;              // the result in 8-bit sRGB
    CHalvicImage8 m_Work8;              // the JPEG optimiser's work image
    std::unique_ptr<CMetaData> m_pMeta; // of the last loaded file
    // While the batch runs: the scheme's result of one photo takes the plane of the one before.
    std::unique_ptr<CPlaneKeeper> m_pPlaneKeeper;
    CAutomationScheme m_Scheme;
    CJpegOptimize m_Jpeg;
    JPEG_OPTIMIZE_PARAM m_JpegRun;      // the block the running JPEG job reads
};
