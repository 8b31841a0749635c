// The memory file of an editor page that is not shown: one whole document stream (layers, selection, saved masks)
// with the layers' pixels in exact image records, so a page comes back bit for bit however often it is swapped,
// followed by a check block (the stream's length and CRC-32). Writing never touches an earlier copy: the stream goes
// into a new file beside it, created exclusively with mode 0600, and only a file whose every write, flush, sync and
// close succeeded is renamed over the memory file. Reading fills a document only when the whole stream read cleanly
// and its check matched. Every file operation goes through a file layer, which tests replace to fail any of them.
// Main thread; the document's lock is taken by its stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

class COVDoc;

// The file operations the memory file needs, on descriptors. Each returns false (or -1) on failure.
class IPageMemoryFileLayer
{
public:
    virtual ~IPageMemoryFileLayer() = default;
    // Creates the file for writing; fails when anything exists at the path. Mode 0600, no link followed.
    virtual int CreateNew(const std::string& szPath) = 0;
    // Opens an existing regular file for reading without following a link.
    virtual int OpenRead(const std::string& szPath) = 0;
    // Bytes written (may be fewer than asked) or -1.
    virtual ssize_t Write(int fd, const void* pData, size_t nSize) = 0;
    // Bytes read at nOffset (the descriptor's position is not used or moved), 0 at the end, or -1. Several threads
    // may read one descriptor at once.
    virtual ssize_t ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset) = 0;
    virtual bool Size(int fd, uint64_t* pSize) = 0;
    virtual bool Sync(int fd) = 0;
    virtual bool Close(int fd) = 0;
    virtual bool Rename(const std::string& szFrom, const std::string& szTo) = 0;
    virtual bool Remove(const std::string& szPath) = 0;
};

// The system's own calls.
class CSystemFileLayer : public IPageMemoryFileLayer
{
public:
    int CreateNew(const std::string& szPath) override;
    int OpenRead(const std::string& szPath) override;
    ssize_t Write(int fd, const void* pData, size_t nSize) override;
    ssize_t ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset) override;
    bool Size(int fd, uint64_t* pSize) override;
    bool Sync(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& szFrom, const std::string& szTo) override;
    bool Remove(const std::string& szPath) override;

    // The one instance the pages use unless a test gives them another.
    static CSystemFileLayer& Instance();
};

class CPageMemoryFile
{
public:
    // Bytes of the check block behind the stream: u64 stream length, u32 CRC-32 of the stream, 4 tag bytes.
    static constexpr size_t CHECK_SIZE = 16;
    // The suffix of the new file written beside the memory file; it keeps the temp files' extension, so the
    // start-up sweep removes one that a run which died left behind.
    static constexpr const wchar_t* PENDING_SUFFIX = L".new.ovtmp";

    // Null: the system's file layer. The layer is not owned.
    explicit CPageMemoryFile(IPageMemoryFileLayer* pLayer = nullptr);

    // Writes the document's whole stream and the check block into the new file and renames it over pszPath.
    // False when the document does not fit the stream or any step fails; pszPath then holds what it held before
    // (or nothing) and no new file is left. The document is not changed either way.
    bool Write(COVDoc& doc, const wchar_t* pszPath);
    // Reads the file into doc, which should be empty: its content is replaced only when the stream read
    // completely, nothing followed the check block and the check matched. False leaves doc as it was.
    bool Read(const wchar_t* pszPath, COVDoc& doc);
    // Bytes of the memory file the document makes now (stream and check block); 0 when it does not fit the stream.
    static uint64_t MeasureFile(COVDoc& doc);
    // Removes the memory file and a new file left beside it; true when none is left.
    bool Remove(const wchar_t* pszPath);

    // Moves layers, current layer, selection, saved masks, canvas size and path from one document into the other
    // (whose content goes the other way), under both documents' locks.
    static void SwapContent(COVDoc& a, COVDoc& b);
    // The new file's path for a memory file.
    static std::wstring PendingPath(const wchar_t* pszPath);

private:
    IPageMemoryFileLayer* m_pLayer;
};
