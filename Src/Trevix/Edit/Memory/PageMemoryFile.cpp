// The page-memory file: the document stream through a C stream whose bytes go to the file layer, a new file renamed
// over the old one, and a check block that a read must match before the document is taken.
#include "Src/Trevix/Edit/Memory/PageMemoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "Lib/ImageCore/Document/OVDoc.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/ImageCore/StripRunner.h"
#include "Src/Trevix/Edit/Memory/BackgroundClose.h"

namespace
{
// The tag closing the check block.
constexpr uint8_t CHECK_TAG[4] = {'O', 'V', 'P', 'M'};
// Buffers of the C streams, given to them: a stream over cookie functions left to allocate its own takes 8 KiB
// whatever size is asked for, and then passes everything in 8 KiB calls, each with its own check-value update.
// Writing, the C library hands a block larger than the buffer (a layer's pixels) straight to the sink. Reading, it
// always fills its buffer first and copies out of it, so large blocks bypass it (READ_SOURCE::ReadBlock) and the
// buffer only needs to hold the fields and small records between them.
constexpr size_t WRITE_BUFFER_BYTES = size_t(1) << 20;
constexpr size_t READ_BUFFER_BYTES = StreamIo::DIRECT_READ_BYTES;
// The extension of the memory file's own name, replaced by the pending suffix.
constexpr const wchar_t* TEMP_EXTENSION = L".ovtmp";

// Where the document stream's bytes go: the file layer, counted and checked as they pass.
struct WRITE_SINK
{
    IPageMemoryFileLayer* pLayer = nullptr;
    int fd = -1;
    uint64_t nBytes = 0;
    uLong nCrc = 0;
    bool bFailed = false;
};

// Written blocks of this many bytes or more get their check value in pieces on the helper pool (a layer's pixels
// pass as one block of hundreds of megabytes).
constexpr size_t PARALLEL_CRC_BYTES = size_t(8) << 20;

uLong EmptyCrc()
{
    return crc32_z(0, nullptr, 0);
}

// Bytes of a piece of a block read straight from the file: small enough that the piece's fresh memory, its bytes
// and its check value meet in the processor's cache, and that the helpers share the work evenly.
constexpr size_t READ_PIECE_BYTES = size_t(2) << 20;

// The pieces a block of n bytes is cut into for the helper pool, and each piece's extent: one a helper thread, or
// pieces of a given size.
struct BLOCK_PIECES
{
    explicit BLOCK_PIECES(size_t nBytes)
        : n(nBytes), nPieces(size_t(std::max(1, StripThreads()))), nPiece((nBytes + nPieces - 1) / nPieces)
    {
    }
    BLOCK_PIECES(size_t nBytes, size_t nPieceBytes)
        : n(nBytes), nPieces(std::max<size_t>(1, (nBytes + nPieceBytes - 1) / nPieceBytes)), nPiece(nPieceBytes)
    {
    }
    size_t Start(size_t i) const { return std::min(n, i * nPiece); }
    size_t Size(size_t i) const { return std::min(nPiece, n - Start(i)); }
    size_t n;
    size_t nPieces;
    size_t nPiece;
};

// The check values of the pieces joined in order onto nCrc.
uLong CombineCrc(uLong nCrc, const BLOCK_PIECES& pieces, const std::vector<uLong>& rgCrc)
{
    for (size_t i = 0; i < pieces.nPieces; ++i)
        nCrc = crc32_combine(nCrc, rgCrc[i], z_off_t(pieces.Size(i)));
    return nCrc;
}

uLong UpdateCrc(uLong nCrc, const char* p, size_t n)
{
    const auto* pBytes = reinterpret_cast<const Bytef*>(p);
    const BLOCK_PIECES pieces(n);
    if (n < PARALLEL_CRC_BYTES || pieces.nPieces < 2)
        return crc32_z(nCrc, pBytes, n);
    std::vector<uLong> rgCrc(pieces.nPieces, 0);
    RunEveryRowBand(int(pieces.nPieces), 1, [&](int i, int) {
        rgCrc[size_t(i)] = crc32_z(EmptyCrc(), pBytes + pieces.Start(i), pieces.Size(i));
        return true;
    });
    return CombineCrc(nCrc, pieces, rgCrc);
}

// Reads exactly nSize bytes at nOffset through the layer; false on an error or an early end of the file.
bool ReadExactlyAt(IPageMemoryFileLayer& layer, int fd, uint8_t* p, size_t nSize, uint64_t nOffset)
{
    while (nSize > 0)
    {
        const ssize_t n = layer.ReadAt(fd, p, nSize, nOffset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nSize -= size_t(n);
        nOffset += uint64_t(n);
    }
    return true;
}

// Reads exactly nSize bytes at nOffset in pieces on the helper pool, each piece's check value taken while its bytes
// are fresh; false when any piece could not be read whole.
bool ReadAndCheckInParallel(IPageMemoryFileLayer& layer, int fd, char* p, size_t nSize, uint64_t nOffset,
                            uLong* pCrc)
{
    const BLOCK_PIECES pieces(nSize, READ_PIECE_BYTES);
    std::vector<uLong> rgCrc(pieces.nPieces, 0);
    const bool bOk = RunEveryRowBand(int(pieces.nPieces), 1, [&](int n, int) {
        const size_t i = size_t(n);
        auto* pPiece = reinterpret_cast<uint8_t*>(p + pieces.Start(i));
        if (!ReadExactlyAt(layer, fd, pPiece, pieces.Size(i), nOffset + pieces.Start(i)))
            return false;
        rgCrc[i] = crc32_z(EmptyCrc(), pPiece, pieces.Size(i));
        return true;
    });
    if (bOk)
        *pCrc = CombineCrc(*pCrc, pieces, rgCrc);
    return bOk;
}

// Where the document stream's bytes come from: the file up to the check block, never beyond it. nDelivered is
// also the file offset of the next byte the C stream or a direct block takes.
struct READ_SOURCE : StreamIo::IStreamBlockReader
{
    IPageMemoryFileLayer* pLayer = nullptr;
    int fd = -1;
    uint64_t nLimit = 0;
    uint64_t nDelivered = 0;
    uLong nCrc = 0;
    bool bFailed = false;

    // A layer's pixels go from the file straight into the layer, in pieces on the helper pool; each piece's new
    // memory is cleared by the system as its bytes arrive and its check value taken while they are fresh. The C
    // stream's buffer hands over what it holds first, and is empty afterwards: its next fill starts behind the block.
    bool ReadBlock(FILE* pFile, void* pData, size_t nSize) override
    {
        const off_t nPosition = ftello(pFile);
        if (bFailed || nPosition < 0 || uint64_t(nPosition) > nDelivered)
            return std::fread(pData, 1, nSize, pFile) == nSize;
        const size_t nHeld = size_t(std::min<uint64_t>(nDelivered - uint64_t(nPosition), nSize));
        if (nHeld > 0 && std::fread(pData, 1, nHeld, pFile) != nHeld)
            return false;
        const size_t nRest = nSize - nHeld;
        if (nRest == 0)
            return true;
        if (nRest > nLimit - nDelivered)
            return false;
        if (!ReadAndCheckInParallel(*pLayer, fd, static_cast<char*>(pData) + nHeld, nRest, nDelivered, &nCrc))
        {
            bFailed = true;
            return false;
        }
        nDelivered += nRest;
        return true;
    }
};

ssize_t SinkWrite(void* pCookie, const char* pData, size_t nSize)
{
    auto* pSink = static_cast<WRITE_SINK*>(pCookie);
    if (pSink->bFailed)
        return 0;
    size_t nDone = 0;
    while (nDone < nSize)
    {
        const ssize_t n = pSink->pLayer->Write(pSink->fd, pData + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // The C library takes 0 as an error and marks the stream; the page sees the flag as well.
            pSink->bFailed = true;
            return 0;
        }
        nDone += size_t(n);
    }
    pSink->nCrc = UpdateCrc(pSink->nCrc, pData, nSize);
    pSink->nBytes += nSize;
    return ssize_t(nSize);
}

ssize_t SourceRead(void* pCookie, char* pData, size_t nSize)
{
    auto* pSource = static_cast<READ_SOURCE*>(pCookie);
    if (pSource->bFailed)
        return -1;
    const size_t nWant = size_t(std::min<uint64_t>(nSize, pSource->nLimit - pSource->nDelivered));
    if (nWant == 0)
        return 0;
    ssize_t n;
    do
        n = pSource->pLayer->ReadAt(pSource->fd, pData, nWant, pSource->nDelivered);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        pSource->bFailed = true;
        return -1;
    }
    pSource->nCrc = UpdateCrc(pSource->nCrc, pData, size_t(n));
    pSource->nDelivered += uint64_t(n);
    return n;
}

// Tells where the stream stands (ftell, which the direct block reads need); the stream never moves, so every other
// seek fails and leaves the stream as it was.
int SourceSeek(void* pCookie, off64_t* pOffset, int nWhence)
{
    if (nWhence != SEEK_CUR || *pOffset != 0)
        return -1;
    *pOffset = off64_t(static_cast<READ_SOURCE*>(pCookie)->nDelivered);
    return 0;
}

ssize_t CountWrite(void* pCookie, const char* /*pData*/, size_t nSize)
{
    *static_cast<uint64_t*>(pCookie) += nSize;
    return ssize_t(nSize);
}

// The descriptor belongs to the caller, who syncs and closes it through the layer.
int KeepDescriptor(void* /*pCookie*/)
{
    return 0;
}

std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    if (!WideToMultiByte(sz.c_str(), szOut))
        szOut.clear();
    return szOut;
}

void PutCheck(uint8_t* p, uint64_t nLength, uint32_t nCrc)
{
    StreamIo::PutU32(p, uint32_t(nLength));
    StreamIo::PutU32(p + 4, uint32_t(nLength >> 32));
    StreamIo::PutU32(p + 8, nCrc);
    std::memcpy(p + 12, CHECK_TAG, sizeof(CHECK_TAG));
}

// The stream and its check block into the open new file; false at the first failed write or flush.
bool WriteStream(COVDoc& doc, IPageMemoryFileLayer& layer, int fd)
{
    WRITE_SINK sink;
    sink.pLayer = &layer;
    sink.fd = fd;
    sink.nCrc = EmptyCrc();
    cookie_io_functions_t fns = {};
    fns.write = &SinkWrite;
    fns.close = &KeepDescriptor;
    FILE* pFile = fopencookie(&sink, "wb", fns);
    if (!pFile)
        return false;
    std::vector<char> rgBuffer(WRITE_BUFFER_BYTES);
    setvbuf(pFile, rgBuffer.data(), _IOFBF, rgBuffer.size());
    // Exact image records: a page's pixels must come back bit for bit, however often it is swapped.
    bool bOk = doc.Serialize(pFile, /*bLoad=*/false, /*bWithMasks=*/true, LAYER_PIXELS::Exact) &&
               std::fflush(pFile) == 0 && !sink.bFailed;
    if (bOk)
    {
        uint8_t rgCheck[CPageMemoryFile::CHECK_SIZE];
        PutCheck(rgCheck, sink.nBytes, uint32_t(sink.nCrc));
        bOk = std::fwrite(rgCheck, 1, sizeof(rgCheck), pFile) == sizeof(rgCheck) && std::fflush(pFile) == 0 &&
              !sink.bFailed;
    }
    bOk = std::fclose(pFile) == 0 && bOk;
    return bOk && !sink.bFailed;
}

// The stream from the open file into doc (emptied first), then the check block against what was read.
bool ReadStream(IPageMemoryFileLayer& layer, int fd, COVDoc& doc)
{
    uint64_t nSize = 0;
    if (!layer.Size(fd, &nSize) || nSize < CPageMemoryFile::CHECK_SIZE)
        return false;
    READ_SOURCE source;
    source.pLayer = &layer;
    source.fd = fd;
    source.nLimit = nSize - CPageMemoryFile::CHECK_SIZE;
    source.nCrc = EmptyCrc();
    cookie_io_functions_t fns = {};
    fns.read = &SourceRead;
    fns.seek = &SourceSeek;
    fns.close = &KeepDescriptor;
    FILE* pFile = fopencookie(&source, "rb", fns);
    if (!pFile)
        return false;
    // No larger than the stream (a small document is read often, in the tests thousands of times), and left
    // uninitialised: the stream fills it.
    const size_t nBuffer = size_t(std::max<uint64_t>(1, std::min<uint64_t>(READ_BUFFER_BYTES, source.nLimit)));
    const std::unique_ptr<char[]> pBuffer(new char[nBuffer]);
    setvbuf(pFile, pBuffer.get(), _IOFBF, nBuffer);
    // The stream must end exactly where the check block starts: a byte left over is a stream that does not
    // belong to this check.
    bool bOk;
    {
        const StreamIo::CStreamBlockReaderScope direct(pFile, &source);
        bOk = doc.Serialize(pFile, /*bLoad=*/true, /*bWithMasks=*/true, LAYER_PIXELS::Exact);
    }
    bOk = bOk && std::fgetc(pFile) == EOF && !std::ferror(pFile);
    std::fclose(pFile);
    if (!bOk || source.bFailed || source.nDelivered != source.nLimit)
        return false;
    uint8_t rgCheck[CPageMemoryFile::CHECK_SIZE];
    uint8_t rgExpected[CPageMemoryFile::CHECK_SIZE];
    uint8_t nExtra = 0;
    if (!ReadExactlyAt(layer, fd, rgCheck, sizeof(rgCheck), source.nLimit) ||
        layer.ReadAt(fd, &nExtra, 1, source.nLimit + sizeof(rgCheck)) != 0)
        return false;
    PutCheck(rgExpected, source.nLimit, uint32_t(source.nCrc));
    return std::memcmp(rgCheck, rgExpected, sizeof(rgCheck)) == 0;
}
} // namespace

// ==================================================================== the system's file layer

int CSystemFileLayer::CreateNew(const std::string& szPath)
{
    return open(szPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int CSystemFileLayer::OpenRead(const std::string& szPath)
{
    const int fd = open(szPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return -1;
    }
    return fd;
}

ssize_t CSystemFileLayer::Write(int fd, const void* pData, size_t nSize)
{
    const ssize_t n = write(fd, pData, nSize);
    // A large block (a layer's pixels) starts on its way to the disk at once, while the next one is written, so the
    // sync at the end waits for little more than the last block. A failure here only loses that head start: the
    // sync still writes and reports everything.
    if (n >= ssize_t(PARALLEL_CRC_BYTES))
    {
        const off_t nEnd = lseek(fd, 0, SEEK_CUR);
        if (nEnd >= n)
            sync_file_range(fd, nEnd - n, n, SYNC_FILE_RANGE_WRITE);
    }
    return n;
}

ssize_t CSystemFileLayer::ReadAt(int fd, void* pData, size_t nSize, uint64_t nOffset)
{
    if (nOffset > uint64_t(INT64_MAX))
        return -1;
    return pread(fd, pData, nSize, off_t(nOffset));
}

bool CSystemFileLayer::Size(int fd, uint64_t* pSize)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0)
        return false;
    *pSize = uint64_t(st.st_size);
    return true;
}

bool CSystemFileLayer::Sync(int fd)
{
    return fsync(fd) == 0;
}

bool CSystemFileLayer::Close(int fd)
{
    return close(fd) == 0;
}

namespace
{
// The file at a path, held open while it is renamed over or removed, so that its last close - which frees its blocks
// and drops its cached pages - happens on the closing thread; -1 when there is none.
int HoldForBackgroundClose(const std::string& szPath)
{
    return open(szPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}
} // namespace

bool CSystemFileLayer::Rename(const std::string& szFrom, const std::string& szTo)
{
    const int fdHeld = HoldForBackgroundClose(szTo);
    const bool bOk = rename(szFrom.c_str(), szTo.c_str()) == 0;
    CloseInBackground(fdHeld);
    return bOk;
}

bool CSystemFileLayer::Remove(const std::string& szPath)
{
    const int fdHeld = HoldForBackgroundClose(szPath);
    const bool bOk = unlink(szPath.c_str()) == 0 || errno == ENOENT;
    CloseInBackground(fdHeld);
    return bOk;
}

CSystemFileLayer& CSystemFileLayer::Instance()
{
    static CSystemFileLayer s_layer;
    return s_layer;
}

// ==================================================================== the memory file

CPageMemoryFile::CPageMemoryFile(IPageMemoryFileLayer* pLayer)
    : m_pLayer(pLayer ? pLayer : &CSystemFileLayer::Instance())
{
}

std::wstring CPageMemoryFile::PendingPath(const wchar_t* pszPath)
{
    std::wstring szPath(pszPath ? pszPath : L"");
    const size_t nExt = std::wcslen(TEMP_EXTENSION);
    if (szPath.size() > nExt && szPath.compare(szPath.size() - nExt, nExt, TEMP_EXTENSION) == 0)
        szPath.resize(szPath.size() - nExt);
    return szPath + PENDING_SUFFIX;
}

bool CPageMemoryFile::Write(COVDoc& doc, const wchar_t* pszPath)
{
    if (!pszPath || !*pszPath)
        return false;
    const std::string szTarget = Narrow(pszPath);
    const std::string szPending = Narrow(PendingPath(pszPath));
    if (szTarget.empty() || szPending.empty())
        return false;
    // A new file that an earlier failure could not remove would block the exclusive create.
    m_pLayer->Remove(szPending);
    const int fd = m_pLayer->CreateNew(szPending);
    if (fd < 0)
        return false;
    bool bOk;
    try
    {
        bOk = WriteStream(doc, *m_pLayer, fd);
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    bOk = bOk && m_pLayer->Sync(fd);
    bOk = m_pLayer->Close(fd) && bOk;
    // Only a complete, synced file replaces the earlier copy.
    bOk = bOk && m_pLayer->Rename(szPending, szTarget);
    if (!bOk)
        m_pLayer->Remove(szPending);
    return bOk;
}

bool CPageMemoryFile::Read(const wchar_t* pszPath, COVDoc& doc)
{
    if (!pszPath || !*pszPath)
        return false;
    const std::string szPath = Narrow(pszPath);
    if (szPath.empty())
        return false;
    const int fd = m_pLayer->OpenRead(szPath);
    if (fd < 0)
        return false;
    COVDoc scratch;
    bool bOk;
    try
    {
        bOk = ReadStream(*m_pLayer, fd, scratch);
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    m_pLayer->Close(fd);
    if (bOk)
        SwapContent(scratch, doc);
    return bOk;
}

uint64_t CPageMemoryFile::MeasureFile(COVDoc& doc)
{
    uint64_t nBytes = 0;
    cookie_io_functions_t fns = {};
    fns.write = &CountWrite;
    fns.close = &KeepDescriptor;
    FILE* pFile = fopencookie(&nBytes, "wb", fns);
    if (!pFile)
        return 0;
    bool bOk;
    try
    {
        bOk = doc.Serialize(pFile, /*bLoad=*/false, /*bWithMasks=*/true, LAYER_PIXELS::Exact);
    }
    catch (const std::bad_alloc&)
    {
        bOk = false;
    }
    bOk = std::fclose(pFile) == 0 && bOk;
    return bOk ? nBytes + CHECK_SIZE : 0;
}

bool CPageMemoryFile::Remove(const wchar_t* pszPath)
{
    if (!pszPath || !*pszPath)
        return true;
    const bool bPending = m_pLayer->Remove(Narrow(PendingPath(pszPath)));
    return m_pLayer->Remove(Narrow(pszPath)) && bPending;
}

void CPageMemoryFile::SwapContent(COVDoc& a, COVDoc& b)
{
    if (&a == &b)
        return;
    std::lock(a.m_csLock, b.m_csLock);
    std::lock_guard<std::recursive_mutex> lockA(a.m_csLock, std::adopt_lock);
    std::lock_guard<std::recursive_mutex> lockB(b.m_csLock, std::adopt_lock);
    std::swap(a.m_rgpLayers, b.m_rgpLayers);
    std::swap(a.m_rgpMasks, b.m_rgpMasks);
    std::swap(a.m_sizeCavas, b.m_sizeCavas);
    std::swap(a.m_nCurLayer, b.m_nCurLayer);
    for (size_t i = 0; i < size_t(DOC_PATH_LEN); ++i)
        std::swap(a.m_szPath[i], b.m_szPath[i]);
    // A channel is never copied by value; its plane changes hands with its fields.
    CChannel8& selA = a.m_chSelection;
    CChannel8& selB = b.m_chSelection;
    std::swap(selA.m_pBlock, selB.m_pBlock);
    std::swap(selA.m_pBits, selB.m_pBits);
    std::swap(selA.m_nWidth, selB.m_nWidth);
    std::swap(selA.m_nHeight, selB.m_nHeight);
    std::swap(selA.m_nbyteSize, selB.m_nbyteSize);
}
