// The photo index's block: loading and saving the index file, appends, compaction, look-ups through the path-code
// table, the valid bits, the use counts and the walk.
#include "Src/Trevix/Album/Index/PhotoIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/CoreLog.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Src/Settings/GlobalData.h"

const wchar_t* const PHOTO_INDEX_FILE_NAME = L"PhotoScan.db";

CPhotoCache g_PhotoDB;

namespace
{
// The block is allocated with one byte in front of the records that holds the version byte, so the file is read
// into it and written from it in one piece. A block of nCapacity bytes of records.
std::unique_ptr<uint8_t[]> NewBlock(uint64_t nCapacity)
{
    if (nCapacity >= UINT32_MAX)
        return nullptr;
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[size_t(nCapacity) + 1]);
    if (p)
        p[0] = PHOTO_INDEX_VERSION;
    return p;
}

// Asks for 2 MiB pages over the first nBytes of a new block and has them mapped at once, before the file is read
// into it: page by page, the first touches of a large index cost more than reading it, most of all on a virtual
// machine. A system without either request ignores it.
void MapBeforeRead(uint8_t* p, size_t nBytes)
{
    constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;
    const uintptr_t nStart = (reinterpret_cast<uintptr_t>(p) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(p) + nBytes) & ~(HUGE_PAGE - 1);
    if (nEnd <= nStart)
        return;
    madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_POPULATE_WRITE);
}

// Reads the whole index file into a new block with LOAD_HEADROOM bytes of room behind the records. False (nothing
// allocated) when the file is missing, is no regular file, does not begin with the version byte, is too large for
// the index's 32-bit lengths or cannot be read in full; nRecords is then 0.
bool ReadIndexFile(const std::wstring& szFile, std::unique_ptr<uint8_t[]>& pBlock, uint32_t& nRecords,
                   uint32_t& nCapacity)
{
    nRecords = 0;
    std::string szPath;
    if (szFile.empty() || !WideToMultiByte(szFile.c_str(), szPath))
        return false;
    const int fd = open(szPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 &&
               uint64_t(st.st_size) - 1 + CPhotoCache::LOAD_HEADROOM < UINT32_MAX;
    std::unique_ptr<uint8_t[]> p;
    if (bOk)
    {
        p = NewBlock(uint64_t(st.st_size) - 1 + CPhotoCache::LOAD_HEADROOM);
        bOk = p != nullptr;
        if (bOk)
            MapBeforeRead(p.get(), size_t(st.st_size));
    }
    // The version byte and the records land where the block keeps them.
    size_t nDone = 0;
    const size_t nFile = bOk ? size_t(st.st_size) : 0;
    while (bOk && nDone < nFile)
    {
        const ssize_t n = read(fd, p.get() + nDone, nFile - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank under us: what was read is kept
        nDone += size_t(n);
    }
    close(fd);
    if (!bOk || nDone < 1 || p[0] != PHOTO_INDEX_VERSION)
        return false;
    pBlock = std::move(p);
    nRecords = uint32_t(nDone - 1);
    nCapacity = uint32_t(nFile - 1 + CPhotoCache::LOAD_HEADROOM);
    return true;
}
// True when the file at szPath holds exactly the nSize bytes at p.
bool FileHolds(const std::string& szPath, const uint8_t* p, size_t nSize)
{
    constexpr size_t CHUNK = size_t(1) << 20;
    const int fd = open(szPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool bSame = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == nSize;
    std::unique_ptr<uint8_t[]> pChunk(bSame ? new (std::nothrow) uint8_t[CHUNK] : nullptr);
    bSame = bSame && pChunk;
    for (size_t nDone = 0; bSame && nDone < nSize;)
    {
        const ssize_t n = read(fd, pChunk.get(), std::min(CHUNK, nSize - nDone));
        if (n < 0 && errno == EINTR)
            continue;
        bSame = n > 0 && std::memcmp(pChunk.get(), p + nDone, size_t(n)) == 0;
        nDone += n > 0 ? size_t(n) : 0;
    }
    close(fd);
    return bSame;
}
} // namespace

// ==================================================================== load, save, free

bool CPhotoCache::LoadFromFile()
{
    std::wstring szFolder(g_Data.m_szUserData);
    if (!szFolder.empty() && szFolder.back() != L'/')
        szFolder += L'/';
    return LoadFromFile(szFolder + PHOTO_INDEX_FILE_NAME);
}

bool CPhotoCache::LoadFromFile(const std::wstring& szFile)
{
    // The file is read without the lock; the block is swapped in under it.
    std::unique_ptr<uint8_t[]> pBlock;
    uint32_t nRecords = 0, nCapacity = 0;
    // So are the search's look-up tables built, beside the records, before anything waits for the lock.
    CPhotoLookup lookup;
    if (ReadIndexFile(szFile, pBlock, nRecords, nCapacity))
    {
        nRecords = ValidPrefix(pBlock.get() + 1, nRecords);
        BuildLookup(pBlock.get() + 1, nRecords, lookup);
    }
    else
    {
        nCapacity = EMPTY_CAPACITY;
        pBlock = NewBlock(nCapacity);
    }
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    m_szFilePath = szFile;
    m_pBlock = std::move(pBlock);
    m_nUsed = m_pBlock ? nRecords : 0;
    m_nCapacity = m_pBlock ? nCapacity : 0;
    RebuildTable();
    if (m_pBlock && lookup.IsUsable())
    {
        std::swap(m_lookup, lookup);
        m_bLookupBuilt = true;
    }
    return m_pBlock != nullptr;
}

uint32_t CPhotoCache::ValidPrefix(const uint8_t* p, uint32_t nBytes)
{
    uint32_t nPos = 0;
    while (nPos < nBytes)
    {
        const size_t nSize = CheckedRecordSize(p + nPos, nBytes - nPos);
        if (nSize == 0)
            break;
        nPos += uint32_t(nSize);
    }
    return nPos;
}

bool CPhotoCache::SaveToFile()
{
    // One save at a time, so files are written in the order their contents were taken.
    static std::mutex s_csSave;
    std::lock_guard<std::mutex> saveLock(s_csSave);
    std::vector<uint8_t> rgFile;
    std::string szPath;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        if (!m_pBlock || m_szFilePath.empty() || !WideToMultiByte(m_szFilePath.c_str(), szPath))
            return false;
        // A pass that changed nothing (every photo confirmed) leaves the file as it is: no write, no wait for the
        // disk.
        if (m_nUsed != 0 && FileHolds(szPath, m_pBlock.get(), 1 + size_t(m_nUsed)))
            return true;
        // The copy is written outside the lock, so the main thread's look-ups do not wait for the disk.
        if (m_nUsed != 0)
        {
            try
            {
                rgFile.assign(m_pBlock.get(), m_pBlock.get() + 1 + m_nUsed);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
        }
    }
    // No records: the file is emptied, and the next load gives an empty index.
    if (WriteFileReplacing(szPath.c_str(), rgFile.data(), rgFile.size()))
        return true;
    CoreLog(("Photo index not saved: " + szPath).c_str());
    return false;
}

void CPhotoCache::Free()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    m_pBlock.reset();
    m_nUsed = 0;
    m_nCapacity = 0;
    RebuildTable();
}

std::wstring CPhotoCache::GetFilePath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return m_szFilePath;
}

void CPhotoCache::Lock(bool bEnter)
{
    if (bEnter)
        m_cs.lock();
    else
        m_cs.unlock();
}

// ==================================================================== appends and compaction

bool CPhotoCache::PushBack(const uint8_t* pRecord)
{
    const size_t nSize = CheckedRecordSize(pRecord, PHOTO_DATA::MAX_RECORD);
    if (nSize == 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return AppendLocked(pRecord, nSize);
}

bool CPhotoCache::PushBack(const std::vector<uint8_t>& rgRecord)
{
    if (CheckedRecordSize(rgRecord.data(), rgRecord.size()) != rgRecord.size())
        return false;
    return PushBack(rgRecord.data());
}

bool CPhotoCache::AppendLocked(const uint8_t* pRecord, size_t nSize)
{
    const uint64_t nNeeded = uint64_t(m_nUsed) + nSize;
    if (!m_pBlock || nNeeded > m_nCapacity)
    {
        uint64_t nNew = m_nCapacity ? uint64_t(m_nCapacity) * 2 : LOAD_HEADROOM;
        nNew = std::max(nNew, nNeeded);
        std::unique_ptr<uint8_t[]> pNew = NewBlock(nNew);
        if (!pNew && nNew > nNeeded)
            pNew = NewBlock(nNew = nNeeded); // doubling is out of reach: grow only as far as this record needs
        if (!pNew)
            return false;
        if (m_pBlock)
            std::memcpy(pNew.get() + 1, m_pBlock.get() + 1, m_nUsed);
        // The record is copied before the old block goes, since a caller may append a record read from it.
        std::memcpy(pNew.get() + 1 + m_nUsed, pRecord, nSize);
        m_pBlock = std::move(pNew);
        m_nCapacity = uint32_t(nNew);
    }
    else
        std::memmove(m_pBlock.get() + 1 + m_nUsed, pRecord, nSize);
    const uint32_t nOffset = m_nUsed;
    m_nUsed += uint32_t(nSize);
    AddToTable(nOffset);
    return true;
}

bool CPhotoCache::Maintance()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!m_pBlock || m_nUsed == 0)
        return true;
    // Every record confirmed (the usual rescan): nothing to drop, the block stays as it is.
    const uint8_t* pRecords = m_pBlock.get() + 1;
    uint32_t nFirstInvalid = 0;
    while (nFirstInvalid < m_nUsed && IsRecordValid(pRecords + nFirstInvalid))
        nFirstInvalid += uint32_t(RecordSize(pRecords + nFirstInvalid));
    if (nFirstInvalid >= m_nUsed)
        return true;
    std::unique_ptr<uint8_t[]> pNew = NewBlock(m_nCapacity);
    if (!pNew)
        return false;
    const uint8_t* pOld = m_pBlock.get() + 1;
    uint32_t nKept = 0;
    for (uint32_t nPos = 0; nPos < m_nUsed;)
    {
        const size_t nSize = CheckedRecordSize(pOld + nPos, m_nUsed - nPos);
        if (nSize == 0)
            return false; // every record was checked when it came in: a damaged block is left as it is
        if (IsRecordValid(pOld + nPos))
        {
            std::memcpy(pNew.get() + 1 + nKept, pOld + nPos, nSize);
            nKept += uint32_t(nSize);
        }
        nPos += uint32_t(nSize);
    }
    m_pBlock = std::move(pNew);
    m_nUsed = nKept;
    // The look-up tables are rebuilt over the kept records when there were any.
    const bool bLookup = m_bLookupBuilt;
    RebuildTable();
    if (bLookup)
        GetLookup();
    return true;
}

void CPhotoCache::RebuildTable()
{
    m_table.Clear();
    m_bTableComplete = true;
    m_lookup.Clear();
    m_bLookupBuilt = false;
    if (!m_pBlock)
        return;
    const uint8_t* p = m_pBlock.get() + 1;
    for (uint32_t nPos = 0; nPos < m_nUsed; nPos += uint32_t(RecordSize(p + nPos)))
        AddToTable(nPos);
}

void CPhotoCache::AddToTable(uint32_t nOffset)
{
    if (m_bTableComplete &&
        !m_table.Insert(StreamIo::GetU32(m_pBlock.get() + 1 + nOffset + PHOTO_DATA::OFFSET_PATH_CODE), nOffset))
        m_bTableComplete = false;
    if (m_bLookupBuilt)
        m_lookup.Add(m_pBlock.get() + 1 + nOffset, nOffset);
}

const CPhotoLookup* CPhotoCache::GetLookup()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!m_bLookupBuilt)
    {
        BuildLookup(m_pBlock ? m_pBlock.get() + 1 : nullptr, m_nUsed, m_lookup);
        m_bLookupBuilt = true;
    }
    return m_lookup.IsUsable() ? &m_lookup : nullptr;
}

void CPhotoCache::BuildLookup(const uint8_t* pRecords, uint32_t nUsed, CPhotoLookup& lookup)
{
    lookup.Clear();
    for (uint32_t nPos = 0; nPos < nUsed && lookup.IsUsable(); nPos += uint32_t(RecordSize(pRecords + nPos)))
        lookup.Add(pRecords + nPos, nPos);
}

// ==================================================================== look-ups and changes of one record

int64_t CPhotoCache::FindRecord(const wchar_t* pszPath, size_t nChars, uint32_t dwCode) const
{
    if (!m_pBlock || m_nUsed == 0 || nChars == 0)
        return -1;
    const uint8_t* p = m_pBlock.get() + 1;
    int64_t nFound = -1;
    const auto fnTry = [&](uint32_t nOffset) {
        if (int64_t(nOffset) > nFound && StreamIo::GetU32(p + nOffset + PHOTO_DATA::OFFSET_PATH_CODE) == dwCode &&
            RecordPathEquals(p + nOffset, pszPath, nChars))
            nFound = nOffset;
    };
    if (m_bTableComplete)
        m_table.ForEach(dwCode, fnTry);
    else
        for (uint32_t nPos = 0; nPos < m_nUsed; nPos += uint32_t(RecordSize(p + nPos)))
            fnTry(nPos);
    return nFound;
}

int64_t CPhotoCache::FindRecord(const wchar_t* pszPath) const
{
    if (!pszPath)
        return -1;
    const size_t nChars = std::wcslen(pszPath);
    return FindRecord(pszPath, nChars, GetPathVerifyCode(pszPath, nChars));
}

bool CPhotoCache::GetPhotoData(const wchar_t* pszPath, PHOTO_DATA& head, std::wstring* pTags)
{
    return WithRecord(pszPath, [&](uint8_t* pRecord) {
        head = PHOTO_DATA::Load(pRecord);
        if (pTags)
            ReadRecordText(pRecord + PHOTO_DATA::HEAD_SIZE + head.wPathLen, head.wTagLen, *pTags);
    });
}

bool CPhotoCache::ForPhotoData(const wchar_t* pszPath, const std::function<void(uint8_t* pRecord)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return WithRecord(pszPath, [&](uint8_t* pRecord) {
        fn(pRecord);
        if (m_bLookupBuilt)
            m_lookup.Add(pRecord, uint32_t(pRecord - (m_pBlock.get() + 1)));
    });
}

bool CPhotoCache::WithRecord(const wchar_t* pszPath, const std::function<void(uint8_t* pRecord)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    const int64_t nPos = FindRecord(pszPath);
    if (nPos < 0)
        return false;
    fn(m_pBlock.get() + 1 + nPos);
    return true;
}

CPhotoCache::SCAN_LOOKUP CPhotoCache::ConfirmUnchanged(const wchar_t* pszPath, int64_t tModified)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    const int64_t nPos = FindRecord(pszPath);
    if (nPos < 0)
        return SCAN_LOOKUP::MISSING;
    uint8_t* pRecord = m_pBlock.get() + 1 + nPos;
    const uint8_t* pTime = pRecord + PHOTO_DATA::OFFSET_MODIFIED;
    if (int64_t(uint64_t(StreamIo::GetU32(pTime)) | (uint64_t(StreamIo::GetU32(pTime + 4)) << 32)) != tModified)
        return SCAN_LOOKUP::CHANGED;
    SetRecordValid(pRecord, true);
    return SCAN_LOOKUP::CONFIRMED;
}

bool CPhotoCache::StoreScanned(const std::vector<uint8_t>& rgRecord)
{
    return Supersede(rgRecord, /*bInPlace=*/true);
}

bool CPhotoCache::ReplaceByAppend(const std::vector<uint8_t>& rgRecord)
{
    return Supersede(rgRecord, /*bInPlace=*/false);
}

bool CPhotoCache::Supersede(const std::vector<uint8_t>& rgRecord, bool bInPlace)
{
    const size_t nSize = CheckedRecordSize(rgRecord.data(), rgRecord.size());
    if (nSize == 0 || nSize != rgRecord.size())
        return false;
    const PHOTO_DATA head = PHOTO_DATA::Load(rgRecord.data());
    std::wstring szPath;
    ReadRecordText(rgRecord.data() + PHOTO_DATA::HEAD_SIZE, head.wPathLen, szPath);
    const uint32_t dwCode = GetPathVerifyCode(szPath.c_str(), szPath.size());
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    // Found here, under the lock: a record found before the file was read may have moved since.
    const int64_t nPos = FindRecord(szPath.c_str(), szPath.size(), dwCode);
    if (bInPlace && nPos >= 0)
    {
        uint8_t* pOld = m_pBlock.get() + 1 + nPos;
        const PHOTO_DATA old = PHOTO_DATA::Load(pOld);
        if (old.wPathLen == head.wPathLen && old.wTagLen == head.wTagLen)
        {
            std::memcpy(pOld, rgRecord.data(), nSize);
            if (m_bLookupBuilt)
                m_lookup.Add(pOld, uint32_t(nPos));
            return true;
        }
    }
    if (!AppendLocked(rgRecord.data(), nSize))
        return false;
    // The new record supersedes the old one, also one a tag writer appended during a scan (valid), so the
    // compaction never keeps two records of one photo.
    if (nPos >= 0)
        SetRecordValid(m_pBlock.get() + 1 + nPos, false);
    return true;
}

void CPhotoCache::ResetValid(bool bValid)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!m_pBlock)
        return;
    uint8_t* p = m_pBlock.get() + 1;
    for (uint32_t nPos = 0; nPos < m_nUsed; nPos += uint32_t(RecordSize(p + nPos)))
        SetRecordValid(p + nPos, bValid);
}

void CPhotoCache::AddImportance(const wchar_t* pszPath, uint32_t nCount)
{
    constexpr uint32_t IMPORTANCE_LIMIT = 0x7FFFFFFF;
    WithRecord(pszPath, [nCount](uint8_t* pRecord) {
        uint8_t* pField = pRecord + PHOTO_DATA::OFFSET_IMPORTANCE;
        const uint32_t nNow = StreamIo::GetU32(pField);
        if (nNow < IMPORTANCE_LIMIT)
            StreamIo::PutU32(pField, nNow + nCount);
    });
}

// ==================================================================== the walk

const uint8_t* CPhotoCache::GetNextItem(const uint8_t* pPos, std::wstring* pPath, std::wstring* pTags)
{
    if (pPath)
        pPath->clear();
    if (pTags)
        pTags->clear();
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!m_pBlock || !pPos)
        return nullptr;
    const uint8_t* pData = m_pBlock.get() + 1;
    // Compared as addresses only after the range test, so a foreign pointer is refused without arithmetic on it.
    if (std::less<const uint8_t*>()(pPos, pData) || !std::less<const uint8_t*>()(pPos, pData + m_nUsed))
        return nullptr;
    const size_t nOffset = size_t(pPos - pData);
    if (m_nUsed < PHOTO_DATA::HEAD_SIZE || nOffset >= m_nUsed - PHOTO_DATA::HEAD_SIZE ||
        CheckedRecordSize(pPos, m_nUsed - nOffset) == 0)
        return nullptr;
    const size_t nPathLen = StreamIo::GetU16(pPos + PHOTO_DATA::OFFSET_PATH_LEN);
    if (pPath)
        ReadRecordText(pPos + PHOTO_DATA::HEAD_SIZE, nPathLen, *pPath);
    if (pTags)
        ReadRecordText(pPos + PHOTO_DATA::HEAD_SIZE + nPathLen, StreamIo::GetU16(pPos + PHOTO_DATA::OFFSET_TAG_LEN),
                       *pTags);
    return pPos;
}

const uint8_t* CPhotoCache::GetNextItem(const uint8_t* pPos, wchar_t* pszPath, wchar_t* pszTags)
{
    std::wstring szPath, szTags;
    const uint8_t* pFound = GetNextItem(pPos, pszPath ? &szPath : nullptr, pszTags ? &szTags : nullptr);
    for (auto [psz, pText] : {std::make_pair(pszPath, &szPath), std::make_pair(pszTags, &szTags)})
    {
        if (!psz)
            continue;
        std::fill(psz, psz + ITEM_TEXT_CHARS, L'\0');
        std::copy_n(pText->begin(), std::min(pText->size(), ITEM_TEXT_CHARS - 1), psz);
    }
    return pFound;
}
