// The crash-recovery status file: its bytes, the in-place writer and the reader.
#include "Src/Settings/CrashStatusFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Document/TempName.h"
#include "Lib/ImageCore/History/OVHistory.h"
#include "Lib/ImageCore/Meta/MbText.h"

// Turns the undo stores of the open pages into status bytes, keeps a file up to date with them,
// and reads such bytes back into pages. Write builds the whole image through BuildStatusBytes,
// compares it in blocks with the image it remembers from the last successful call, and writes only
// the runs that differ. That memory holds for one path and must be dropped whenever the file may
// have changed otherwise. ParseStatusBytes checks counts and sizes as it goes, and
// IsRecoverableUndoFile judges a path by its text first and then by what lies on disk.
const wchar_t* const STATUS_FILE_NAME = L"OVStatus.flg";

namespace
{
constexpr size_t PATH_CHARS = STATUS_PATH_BYTES / 4;
static_assert(PATH_CHARS == HIS_PATH_LEN, "the status file stores the undo store's whole path field");
// The writer compares and writes in blocks of this many bytes.
constexpr size_t WRITE_BLOCK = 4096;
const wchar_t* const UNDO_FILE_PREFIX = L"his";
const wchar_t* const UNDO_FILE_EXTENSION = L".ovtmp";

bool WriteSpan(FILE* pFile, const std::vector<uint8_t>& rg, size_t nBegin, size_t nEnd)
{
    return std::fseek(pFile, long(nBegin), SEEK_SET) == 0 &&
           std::fwrite(rg.data() + nBegin, 1, nEnd - nBegin, pFile) == nEnd - nBegin;
}

// The size test comes first because the subtraction would wrap for a text shorter than the tail.
bool EndsWith(const std::wstring& sz, const std::wstring& szTail)
{
    return sz.size() >= szTail.size() && sz.compare(sz.size() - szTail.size(), szTail.size(), szTail) == 0;
}
} // namespace

std::wstring StatusFilePath(const std::wstring& szFolder)
{
    return szFolder + L"/" + STATUS_FILE_NAME;
}

std::vector<uint8_t> BuildStatusBytes(const std::vector<const COVHistory*>& rgStores)
{
    // The sizing loop and the filling loop must cut the index at the same limit, or p would leave
    // the buffer. One store with 3 entries takes 2 + 2048 + 2 + 3 * HIS_HEAD_SIZE bytes.
    size_t nSize = 2;
    for (const COVHistory* pStore : rgStores)
        nSize += STATUS_PATH_BYTES + 2 + std::min<size_t>(pStore->m_rgHeads.size(), UINT16_MAX) * HIS_HEAD_SIZE;
    std::vector<uint8_t> rg(nSize);
    uint8_t* p = rg.data();
    StreamIo::PutU16(p, uint16_t(std::min<size_t>(rgStores.size(), UINT16_MAX)));
    p += 2;
    for (const COVHistory* pStore : rgStores)
    {
        StreamIo::PutWideField(p, pStore->m_szFileName, PATH_CHARS);
        p += STATUS_PATH_BYTES;
        const size_t nHeads = std::min<size_t>(pStore->m_rgHeads.size(), UINT16_MAX);
        StreamIo::PutU16(p, uint16_t(nHeads));
        p += 2;
        for (size_t i = 0; i < nHeads; ++i, p += HIS_HEAD_SIZE)
            pStore->m_rgHeads[i].Store(p);
    }
    return rg;
}

bool CStatusFileWriter::Write(const std::wstring& szPath, const std::vector<const COVHistory*>& rgStores)
{
    m_nLastWritten = 0;
    if (rgStores.empty())
    {
        // Without this, a later Write could skip blocks that went away with the deleted file.
        Forget();
        std::string szNarrow;
        WideToMultiByte(szPath.c_str(), szNarrow);
        std::remove(szNarrow.c_str());
        return true;
    }
    FILE* pFile = OpenTempFileNoFollow(szPath.c_str(), true);
    if (!pFile)
    {
        // A new file: nothing of what was written before is in it.
        Forget();
        pFile = CreateTempFileExclusive(szPath.c_str());
        if (!pFile)
            return false;
    }
    else if (szPath != m_szLastPath)
    {
        // The remembered bytes describe another file, so none of them may excuse a block from
        // being written here.
        Forget();
    }

    std::vector<uint8_t> rg = BuildStatusBytes(rgStores);
    bool bOk = true;
    // Block by block: a block equal to what the file already holds is skipped.
    for (size_t nBegin = 0; bOk && nBegin < rg.size();)
    {
        const size_t nEnd = std::min(rg.size(), nBegin + WRITE_BLOCK);
        // A block counts as the same only when the remembered image covers all of it. Growing from
        // 10000 to 12000 bytes, the block from 8192 to 12000 is written even if its start is
        // unchanged; after Forget, everything goes out as one run.
        const bool bSame = nEnd <= m_rgLast.size() && std::memcmp(rg.data() + nBegin, m_rgLast.data() + nBegin,
                                                                   nEnd - nBegin) == 0;
        if (bSame)
        {
            nBegin = nEnd;
            continue;
        }
        // Runs of changed blocks go out in one write.
        size_t nRunEnd = nEnd;
        while (nRunEnd < rg.size())
        {
            const size_t nNext = std::min(rg.size(), nRunEnd + WRITE_BLOCK);
            if (nNext <= m_rgLast.size() &&
                std::memcmp(rg.data() + nRunEnd, m_rgLast.data() + nRunEnd, nNext - nRunEnd) == 0)
                break;
            nRunEnd = nNext;
        }
        bOk = WriteSpan(pFile, rg, nBegin, nRunEnd);
        m_nLastWritten += nRunEnd - nBegin;
        nBegin = nRunEnd;
    }
    // fclose stands first so that the file is closed even after a failed write; it also flushes,
    // so its failure means bytes may be lacking.
    bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk)
    {
        // What the file holds now is not known: the next write writes everything.
        Forget();
        return false;
    }
    // Bytes beyond the new end stay in the file as they were; only the written part is remembered.
    if (m_rgLast.size() > rg.size())
        std::copy(rg.begin(), rg.end(), m_rgLast.begin());
    else
        m_rgLast.swap(rg);
    // After shrinking from 10000 to 6000 bytes, m_rgLast keeps its old last 4000 bytes just as the
    // file does, so a later growth is compared with what is really there.
    m_szLastPath = szPath;
    return true;
}

std::vector<STATUS_PAGE> ParseStatusBytes(const uint8_t* pData, size_t nSize)
{
    std::vector<STATUS_PAGE> rgPages;
    if (!pData || nSize < 2)
        return rgPages;
    const size_t nPages = StreamIo::GetU16(pData);
    if (nPages < 1 || nPages > STATUS_MAX_PAGES)
        return rgPages;
    size_t nPos = 2;
    for (size_t i = 0; i < nPages; ++i)
    {
        // nPos never passes nSize, since each advance is checked beforehand, so this subtraction
        // cannot wrap.
        if (nSize - nPos < STATUS_PATH_BYTES + 2)
            break;
        STATUS_PAGE page;
        StreamIo::GetWideField(pData + nPos, page.szUndoFile, PATH_CHARS);
        const size_t nHeads = StreamIo::GetU16(pData + nPos + STATUS_PATH_BYTES);
        nPos += STATUS_PATH_BYTES + 2;
        if (nHeads < 1 || nHeads > STATUS_MAX_RECORDS || nSize - nPos < nHeads * HIS_HEAD_SIZE)
            break;
        page.rgHeads.resize(nHeads);
        // Load leaves the parameter-block slot empty: a reference from another run means nothing here.
        for (HIS_HEAD& head : page.rgHeads)
        {
            head.Load(pData + nPos);
            nPos += HIS_HEAD_SIZE;
        }
        // A page is added only once all its entries are read: with 3 pages announced and an index
        // length of 0 in the second, just the first is returned.
        rgPages.push_back(std::move(page));
    }
    return rgPages;
}

bool IsRecoverableUndoFile(const wchar_t* pszPath, const std::wstring& szTempFolder)
{
    if (!pszPath || szTempFolder.empty())
        return false;
    const std::wstring szPath = pszPath;
    const std::wstring szFolder = szTempFolder + L"/";
    if (szPath.compare(0, szFolder.size(), szFolder) != 0)
        return false;
    const std::wstring szName = szPath.substr(szFolder.size());
    // Refusing a further slash keeps out subfolders and climbs through "..". The shortest name
    // accepted is "his.ovtmp", 9 characters.
    if (szName.find(L'/') != std::wstring::npos || szName.compare(0, 3, UNDO_FILE_PREFIX) != 0 ||
        !EndsWith(szName, UNDO_FILE_EXTENSION) || szName.size() < 3 + std::wcslen(UNDO_FILE_EXTENSION))
        return false;
    std::string szNarrow;
    WideToMultiByte(szPath.c_str(), szNarrow);
    struct stat st;
    // lstat looks at the link itself where stat would follow it, so a symbolic link is refused, as
    // is a missing file.
    return lstat(szNarrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
