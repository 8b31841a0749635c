// The crash-recovery status file "OVStatus.flg" in the private temp folder: while editor pages are open in a normal
// start it names, for each page in tab order, its undo file and its undo store's index, so a run that died can
// be rebuilt from the undo files at the next start. An orderly close deletes it.
//
// Layout (little-endian, no header): u16 page count n; per page the undo file's path as 512 code units of 4 bytes
// (zero-terminated, zeros after the terminator), u16 index length m and the m index entries of HIS_HEAD_SIZE bytes
// each (HIS_HEAD::Store). A reader accepts 1 <= n <= 256 and, per page, 1 <= m <= 256.
//
// The writer updates the file in place without truncating it, so the tail of an earlier, longer file stays behind
// the new end; readers never reach it. It keeps the bytes it last wrote and writes only the spans that differ, so
// an undo step of a large session costs a few kilobytes of writing instead of the whole file; the file's bytes are
// the same as a full rewrite's. The reader also serves the start-up sweep, which keeps the undo files the file
// names. Main thread. No wx here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lib/ImageCore/History/HisHead.h"

class COVHistory;

extern const wchar_t* const STATUS_FILE_NAME; // "OVStatus.flg"
constexpr size_t STATUS_MAX_PAGES = 256;
constexpr size_t STATUS_MAX_RECORDS = 256;
// Bytes of the stored undo-file path.
constexpr size_t STATUS_PATH_BYTES = 2048;
// The largest status file: 256 pages of 256 entries.
constexpr size_t STATUS_FILE_LIMIT = 2 + STATUS_MAX_PAGES * (STATUS_PATH_BYTES + 2 + STATUS_MAX_RECORDS * HIS_HEAD_SIZE);

// The status file's path in a folder: folder + "/" + STATUS_FILE_NAME.
std::wstring StatusFilePath(const std::wstring& szFolder);

// The bytes of a status file listing the stores in order (an index longer than 65,535 entries is cut there).
std::vector<uint8_t> BuildStatusBytes(const std::vector<const COVHistory*>& rgStores);

class CStatusFileWriter
{
public:
    // Writes the stores' status into the file: an existing file is updated in place ("rb+"), a missing one created
    // exclusively (mode 0600, no link followed). False, with the file as it was, when it cannot be opened; an
    // empty list deletes the file instead and returns true.
    bool Write(const std::wstring& szPath, const std::vector<const COVHistory*>& rgStores);
    // Forgets the bytes last written, so the next Write writes every byte (the file was deleted or changed).
    void Forget() { m_rgLast.clear(); m_szLastPath.clear(); }
    // Bytes the last Write put into the file.
    size_t GetLastWrittenBytes() const { return m_nLastWritten; }

private:
    std::vector<uint8_t> m_rgLast; // the file's content as last written (its first m_rgLast.size() bytes)
    std::wstring m_szLastPath;
    size_t m_nLastWritten = 0;
};

// One page as the status file lists it.
struct STATUS_PAGE
{
    wchar_t szUndoFile[STATUS_PATH_BYTES / 4] = {};
    std::vector<HIS_HEAD> rgHeads; // the parameter-block slots are always empty
};

// Reads a status file's bytes. A page count outside 1..256 gives no page; the pages are read in order up to the
// first whose index length lies outside 1..256 or that the bytes do not hold; the pages before it are kept.
std::vector<STATUS_PAGE> ParseStatusBytes(const uint8_t* pData, size_t nSize);

// Whether an undo-file path from a status file may be opened: a regular file (not a link) directly inside the
// private temp folder whose name starts with "his" and ends with ".ovtmp".
bool IsRecoverableUndoFile(const wchar_t* pszPath, const std::wstring& szTempFolder);
