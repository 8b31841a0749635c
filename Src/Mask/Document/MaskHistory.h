// The undo file of one matting page: every recorded state of the mask document lies in one private temp file
// (prefix "mhis", no header, records back to back) and only the index of the steps stays in memory. Records hold
// everything (working image and every channel), a rectangle of the working image, the whole working image, or
// channels; the store turns a cheap request into a complete record on its own so that going to any step decodes
// at most eight image records. Main thread only, except that the first step may be written on a thread of its own
// (BackupFirstInBackground), which every later use of the file waits for; the store owns neither the document, the
// page seam nor the file layer. Positions and lengths in the index are 64-bit, so the file may grow past 2 GiB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/LosslessCodec.h"

class CChannel8;
class CHalvicImage16;
class CMaskDoc;
class IMaskHistoryFiles;
class IMaskHistoryPageSeam;

constexpr int MASK_HIS_PATH_LEN = 1024;

// Record kinds as written, and the restart request (never written as such).
constexpr int MASK_HIS_FULL = 0;    // working image and every channel; a replay may start here
constexpr int MASK_HIS_REGION = 1;  // one rectangle of the working image
constexpr int MASK_HIS_WHOLE = 2;   // the whole working image, no channels; a replay may start here
constexpr int MASK_HIS_CHANNEL = 3; // one channel, or every channel
constexpr int MASK_HIS_RESTART = 255; // drops every step and writes a full record at the start of the file
// Channel argument of the stroke tools: every channel (so does any index at or beyond the channel count).
constexpr unsigned MASK_HIS_ALL_CHANNELS = 1000;
// Region and channel records written after a base before the next request becomes a base, and whole-image
// records after a full record before the next becomes a full record: a replay decodes at most 1 + 7 records.
constexpr uint32_t MASK_HIS_MAX_PARTIAL = 7;
constexpr uint32_t MASK_HIS_MAX_WHOLE = 3;

class CMaskHistory
{
public:
    // One step; lives in memory only.
    struct INDEX
    {
        uint8_t nType = 0;          // the kind written, MASK_HIS_FULL..MASK_HIS_CHANNEL
        uint32_t nArgument = 0;     // channel records: the channel index the caller gave
        int64_t nPosition = 0;      // byte offset of the record in the file
        int64_t nLength = 0;        // byte length of the record
        uint16_t nFirstChannel = 0; // channel records: the channel of the first record ...
        uint16_t nChannels = 0;     // ... and how many follow it; full records: the stored channel count
        int64_t nChannelOffset = 0; // full records: where the channel records start, from the record's start
    };
    // One record a replay reads; a full record before a whole-image base is read for its channels only.
    struct REPLAY_STEP
    {
        int nStep = 0;
        bool bChannelsOnly = false;
    };

    IMaskHistoryPageSeam* m_pPage = nullptr; // told after every change of the index or the current step
    CMaskDoc* m_pDoc = nullptr;
    std::vector<INDEX> m_rgIndex;            // one entry a step, oldest first
    int m_nCurStep = -1;                     // the step the document shows; -1 while there is none
    wchar_t m_szFileName[MASK_HIS_PATH_LEN] = {};
    uint32_t m_nPartialCount = 0;            // region and channel records since the current step's base
    uint32_t m_nWholeCount = 0;              // whole-image records since the current step's full record
    uint64_t m_nReplays = 0;                 // steps put back into the document so far (undo, redo, restore)

    CMaskHistory();
    // Waits for a first step still being written.
    ~CMaskHistory();
    CMaskHistory(const CMaskHistory&) = delete;
    CMaskHistory& operator=(const CMaskHistory&) = delete;

    // Binds the document, takes a new temp file name with the prefix "mhis" and creates the file empty and
    // exclusively. The store has no steps afterwards. False when no name can be had or the file cannot be made.
    bool Create(CMaskDoc* pDoc);
    // Records the document's state as a new step after the current one (the steps after the current one are
    // dropped once the record is safely written). nType is the request: MASK_HIS_FULL, MASK_HIS_REGION (pRect:
    // the changed rectangle; stored clipped to the image, and a width or height of 0 stores the whole image),
    // MASK_HIS_WHOLE, MASK_HIS_CHANNEL (nArgument: the channel, or every channel when at or beyond the count) or
    // MASK_HIS_RESTART. pszName is the step's text as the caller has it; the store keeps no names. False, with
    // the index as it was, when the request is unknown, the document is empty or holds a channel of another size
    // than its image, the file is missing or shorter than its records (a restart may still start it over), or the
    // record cannot be written; a restart that failed after it had begun to overwrite the start of the file leaves
    // no steps at all. A failure is logged here, once; the caller tells the user.
    [[nodiscard]] bool Backup(int nType, const wchar_t* pszName, unsigned nArgument, const CRectI* pRect);
    // The first step as Backup(MASK_HIS_RESTART) records it, written on a thread of its own (its strips stay on
    // that thread, leaving the helper pool to the user's work) so that opening a large photo does not wait for it.
    // imgSame equals the working image and stays unchanged until the step is settled (the document's source copy);
    // the channels are copied now. The step counts at once, and everything that reads or writes the file settles it
    // first: waits for the thread and, when its write failed, writes the step once more from imgSame and the copied
    // channels; failing again leaves no steps (logged). False, with nothing started, when the store has steps
    // already, the document cannot be recorded, imgSame differs in size or the channels cannot be copied.
    [[nodiscard]] bool BackupFirstInBackground(const CHalvicImage16& imgSame);
    // Waits for a first step started in the background and brings it into the index; false when it could not be
    // written (the store then has no steps). True when none was pending.
    bool SettleFirstStep();
    bool IsFirstStepPending() const { return m_pFirst != nullptr; }

    bool CanUndo() const { return m_nCurStep > 0; } // the first step cannot be undone
    bool CanRedo() const { return m_nCurStep >= 0 && size_t(m_nCurStep) + 1 < m_rgIndex.size(); }
    int GetTotalStep() const { return int(m_rgIndex.size()); }
    // Go one step back or forward; false when there is no such step or it cannot be restored.
    bool Undo();
    bool Redo();

    // Brings the document to step nTarget by replaying its records from the nearest base into a scratch copy,
    // which replaces the document's image and channels only when every record was read. False, with the
    // document and the current step unchanged, for a target outside the index or a record that cannot be read.
    bool GotoStep(int nTarget);
    // Applies one step's record to the document as it stands; false leaves the document unchanged.
    bool RecoverStep(int nStep);
    // The records a replay of nTarget reads, in order. False when the target is outside the index or has no base.
    bool PlanReplay(int nTarget, std::vector<REPLAY_STEP>* pSteps) const;

    // The file layer every open goes through; null restores the real file system. Not owned.
    void SetFiles(IMaskHistoryFiles* pFiles);

private:
    struct CReplay;
    struct CFirstStep;

    IMaskHistoryFiles* m_pFiles = nullptr;
    // Writes every record, keeping its work buffers from step to step: a step of a large image then does not
    // map them afresh. Freed with the store, or when it is created again.
    CLosslessCodec m_codec;
    std::unique_ptr<CFirstStep> m_pFirst; // the first step being written in the background, until settled

    IMaskHistoryFiles& Files() const;
    void CountSinceBases(uint32_t* pChannelsSinceFull);
    int SettleKind(int nType, uint32_t nChannelsSinceFull) const;
    bool CanRecord() const;
    // Backup without its log line.
    bool WriteStep(int nType, unsigned nArgument, const CRectI* pRect);
    bool WriteRecord(FILE* pFile, int nKind, unsigned nArgument, const CRectI* pRect, INDEX* pEntry);
    // A full record of img and the channels at the file's position (the first slot of rgpChannels is channel 0;
    // a null or planeless slot is stored empty).
    static bool WriteFullRecord(FILE* pFile, CLosslessCodec& codec, const CHalvicImage16& img,
                                const std::vector<const CChannel8*>& rgpChannels, INDEX* pEntry);
    // Writes a full record at offset 0 of the file; the entry's position, length and channel fields filled.
    static bool WriteFirstRecord(IMaskHistoryFiles& files, const wchar_t* pszPath, CLosslessCodec& codec,
                                 const CHalvicImage16& img, const std::vector<const CChannel8*>& rgpChannels,
                                 INDEX* pEntry);
    bool ReadRecord(FILE* pFile, int64_t nFileLength, const INDEX& entry, std::vector<uint8_t>* pBytes) const;
    bool ApplyRecord(const std::vector<uint8_t>& rgBytes, const INDEX& entry, bool bChannelsOnly,
                     CReplay* pReplay) const;
    bool ApplyChannels(FILE* pRecord, int nFirst, int nCount, bool bDropAll, CReplay* pReplay) const;
    void Commit(CReplay* pReplay);
    void Notify();
};
