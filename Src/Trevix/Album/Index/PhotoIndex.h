// CPhotoCache: the album's photo index, one record per photo found in the user's search paths (PhotoIndexRecord.h),
// kept back to back in one memory block and saved behind the version byte 3 as "PhotoScan.db" in the user data
// folder. The program has one index, g_PhotoDB, shared by the scan thread and the main thread.
//
// Threads and locks: every access to the block, the used length and the capacity happens under the index lock, a
// recursive lock that Lock(true)/Lock(false) also let a caller hold across several calls (a walk, or a look-up
// followed by a change). A record's address stays good only while the lock is held: an append may move the block and
// a compaction replaces it. So look-ups hand out copies, and changes of one record go through the operations here,
// which find the record again under the lock.
//
// Look-ups go through a table of path code -> record offsets, so a scan of N photos costs N table probes rather than
// N walks of the block. A path can have more than one record until the next compaction (a tag writer or a rescan
// appends the new one and clears the old one's valid bit); a look-up gives the newest, the one appended last.
//
// Searches by date, position and tag go through look-up tables (PhotoIndexLookup.h), built beside the records when
// the index loads (or at the first search of an index filled otherwise), kept up to date by every append and
// rewrite, and rebuilt after a compaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Src/Trevix/Album/Index/PhotoIndexLookup.h"
#include "Src/Trevix/Album/Index/PhotoIndexRecord.h"
#include "Src/Trevix/Album/Index/PhotoIndexTable.h"

// Name of the index file in the user data folder, and its format version (the file's first byte).
extern const wchar_t* const PHOTO_INDEX_FILE_NAME;
constexpr uint8_t PHOTO_INDEX_VERSION = 3;

class CPhotoCache
{
public:
    // One parsed keyword tag: at most TAG_CHARS characters and a terminating zero.
    static constexpr int TAG_CHARS = 33;
    struct _TAG_
    {
        wchar_t szTag[TAG_CHARS + 1] = {};
    };
    // Room left behind the records of a loaded file, so a scan's appends rarely grow the block.
    static constexpr uint32_t LOAD_HEADROOM = 1024000;
    // The block of an index that starts without a file.
    static constexpr uint32_t EMPTY_CAPACITY = 1024;
    // GetNextItem's text capacity in characters (terminator included) for callers with fixed buffers.
    static constexpr size_t ITEM_TEXT_CHARS = 512;

    // What ConfirmUnchanged found.
    enum class SCAN_LOOKUP
    {
        MISSING,   // no record of the path
        CHANGED,   // a record whose modification time differs
        CONFIRMED, // an unchanged record, now marked valid
    };

    CPhotoCache() = default;
    ~CPhotoCache() = default;
    CPhotoCache(const CPhotoCache&) = delete;
    CPhotoCache& operator=(const CPhotoCache&) = delete;

    // Loads "PhotoScan.db" of the user data folder (the settings store's), or the file given. A missing file, one
    // that cannot be read or one whose first byte is not 3 gives an empty index in a 1,024-byte block. A file
    // that starts well but is damaged further on keeps its well-formed records up to the first damage. True when
    // the index has a block afterwards (false only when memory ran out).
    bool LoadFromFile();
    bool LoadFromFile(const std::wstring& szFile);
    // Writes the version byte and the records to the file LoadFromFile named, through a temp file in the same folder
    // and a rename, so a failed save leaves the old file as it was. An index without records empties the file
    // (the next load gives an empty index); no block (never loaded) returns false and writes nothing. A failed
    // write is logged here; the caller decides what the user is told.
    [[nodiscard]] bool SaveToFile();
    // Releases the block; used length and capacity become 0.
    void Free();
    // Drops every record whose valid bit is clear, keeping the order of the others and the capacity. False (nothing
    // changed) when memory for the new block cannot be had.
    bool Maintance();

    // A copy of the head, and optionally of the tag text, of the path's newest record; false when it has none.
    bool GetPhotoData(const wchar_t* pszPath, PHOTO_DATA& head, std::wstring* pTags = nullptr);
    // Runs fn on the path's newest record (its bytes, changeable in place but not in size) under the index lock;
    // false, without calling fn, when the path has no record. fn must not add or drop records. The look-up tables
    // learn the record's keys afresh afterwards.
    bool ForPhotoData(const wchar_t* pszPath, const std::function<void(uint8_t* pRecord)>& fn);

    // Path code: the path upper-cased (Unicode), then summed character by character (see the .cpp).
    static uint32_t GetPathVerifyCode(const wchar_t* pszPath);
    static uint32_t GetPathVerifyCode(const wchar_t* pszPath, size_t nChars);

    // Sets (true) or clears (false) the valid bit of every record.
    void ResetValid(bool bValid);
    // Appends a copy of a well-formed record (CheckedRecordSize), growing the block when it does not fit: to twice
    // its capacity (1,024,000 bytes when it had none) or, when that is still too small, to what the record needs.
    // False, nothing changed, for a malformed record or when memory runs out.
    bool PushBack(const uint8_t* pRecord);
    bool PushBack(const std::vector<uint8_t>& rgRecord);
    // The scan's steps on one photo, each whole under the lock. ConfirmUnchanged marks the path's record valid when
    // its modification time equals tModified. StoreScanned writes a freshly read record: over the path's record in
    // place when its path and tag lengths are the same, else appended, the old record's valid bit cleared so it goes
    // at the compaction. False when an append fails.
    SCAN_LOOKUP ConfirmUnchanged(const wchar_t* pszPath, int64_t tModified);
    bool StoreScanned(const std::vector<uint8_t>& rgRecord);
    // A tag writer's update: clears the valid bit of the path's current record (if any) and appends the new one.
    bool ReplaceByAppend(const std::vector<uint8_t>& rgRecord);

    // The walk: checks that a record begins at pPos and copies its path and, when pTags is given, its tag text.
    // Returns pPos, or null (both texts empty) when pPos lies outside the records, at or beyond the used length less
    // 152, or does not begin a record. Advance by RecordSize(pPos). Hold the lock for the whole walk.
    const uint8_t* GetNextItem(const uint8_t* pPos, std::wstring* pPath, std::wstring* pTags);
    // The same into fixed buffers of ITEM_TEXT_CHARS characters, zero-filled first; a longer text is cut so the
    // buffer always ends in a terminator.
    const uint8_t* GetNextItem(const uint8_t* pPos, wchar_t* pszPath, wchar_t* pszTags);

    // Splits a tag text at spaces into at most nMax distinct tags (case ignored; the first spelling wins), each cut
    // to TAG_CHARS characters. Returns the count.
    static int ParseTags(const wchar_t* pszText, _TAG_* pTags, int nMax);

    // Adds nCount to the use count of the path's record, unless the count already holds 0x7FFFFFFF or more.
    void AddImportance(const wchar_t* pszPath, uint32_t nCount);

    // The block and its used length, for walkers holding the lock; null and 0 without a block.
    const uint8_t* GetData() const { return m_pBlock ? m_pBlock.get() + 1 : nullptr; }
    uint32_t GetBufLen() const { return m_nUsed; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    // The index file's path as the last load set it.
    std::wstring GetFilePath() const;

    // Enters (true) or leaves (false) the index lock.
    void Lock(bool bEnter);

    // The look-up tables of the search, built from the block when they are not yet; null when memory for them ran
    // out (a search then walks the block). Hold the lock for as long as the tables are used.
    const CPhotoLookup* GetLookup();

private:
    // The offset of the path's newest record, or -1. Under the lock.
    int64_t FindRecord(const wchar_t* pszPath, size_t nChars, uint32_t dwCode) const;
    int64_t FindRecord(const wchar_t* pszPath) const;
    // Writes a record over the path's newest one when bInPlace and their lengths are the same; else appends it and
    // clears the old one's valid bit. Takes the lock.
    bool Supersede(const std::vector<uint8_t>& rgRecord, bool bInPlace);
    // Appends without checking the record. Under the lock.
    bool AppendLocked(const uint8_t* pRecord, size_t nSize);
    // Runs fn on the path's newest record under the lock, for changes that leave its searched keys as they are.
    bool WithRecord(const wchar_t* pszPath, const std::function<void(uint8_t* pRecord)>& fn);
    // Fills lookup with the nUsed bytes of well-formed records at pRecords.
    static void BuildLookup(const uint8_t* pRecords, uint32_t nUsed, CPhotoLookup& lookup);
    // Rebuilds the path-code table from the block and drops the look-up tables. Under the lock.
    void RebuildTable();
    // Adds one record to the table and, once built, to the look-up tables; a table that cannot take it is given up
    // for plain walks. Under the lock.
    void AddToTable(uint32_t nOffset);
    // Length of the well-formed prefix of nBytes record bytes.
    static uint32_t ValidPrefix(const uint8_t* p, uint32_t nBytes);

    mutable std::recursive_mutex m_cs;
    // The version byte, then the records: the file's bytes, so a load reads and a save writes them in one piece.
    std::unique_ptr<uint8_t[]> m_pBlock;
    uint32_t m_nUsed = 0;
    uint32_t m_nCapacity = 0;
    std::wstring m_szFilePath;
    // Path code -> offsets of the records with that code. When memory for it ran out, look-ups walk the block.
    CPathCodeTable m_table;
    bool m_bTableComplete = true;
    // The search's look-up tables, and whether they hold every record of the block.
    CPhotoLookup m_lookup;
    bool m_bLookupBuilt = false;
};

// The program's photo index.
extern CPhotoCache g_PhotoDB;
