// Little-endian field reading and writing on an open C stream for the document stream, the raster codec and the
// containers around them. Every read states how many bytes it needs and fails on a short read; RemainingBytes lets
// a reader check a stored length against what the file still holds before it allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace StreamIo
{
bool WriteBytes(FILE* pFile, const void* pData, size_t nSize);
// False unless all nSize bytes were read. A block of DIRECT_READ_BYTES or more from a stream with a block reader
// in place on the calling thread goes through that reader.
bool ReadBytes(FILE* pFile, void* pData, size_t nSize);

// Blocks at least this large go to a stream's block reader.
constexpr size_t DIRECT_READ_BYTES = size_t(1) << 20;

// The source of a stream over cookie functions that can put a large block (a layer's pixels) straight from its file
// into the reader's memory. Such a stream's C library buffer is otherwise filled first and every byte copied out of
// it again, by one thread.
class IStreamBlockReader
{
public:
    virtual ~IStreamBlockReader() = default;
    // Reads exactly nSize bytes of pFile from its current position into pData, the bytes the C stream holds
    // already first; false on an error or an early end.
    virtual bool ReadBlock(FILE* pFile, void* pData, size_t nSize) = 0;
};

// While it lives, large ReadBytes on pFile made by the thread that created it go to pReader (neither is owned).
// Scopes nest; the one before comes back at the end.
class CStreamBlockReaderScope
{
public:
    CStreamBlockReaderScope(FILE* pFile, IStreamBlockReader* pReader);
    ~CStreamBlockReaderScope();
    CStreamBlockReaderScope(const CStreamBlockReaderScope&) = delete;
    CStreamBlockReaderScope& operator=(const CStreamBlockReaderScope&) = delete;

private:
    FILE* m_pOuterFile;
    IStreamBlockReader* m_pOuterReader;
};

bool WriteU8(FILE* pFile, uint8_t v);
bool WriteU16(FILE* pFile, uint16_t v);
bool WriteU32(FILE* pFile, uint32_t v);
bool WriteU64(FILE* pFile, uint64_t v);
bool ReadU8(FILE* pFile, uint8_t* pValue);
bool ReadU16(FILE* pFile, uint16_t* pValue);
bool ReadU32(FILE* pFile, uint32_t* pValue);
bool ReadU64(FILE* pFile, uint64_t* pValue);

// Bytes between the current position and the end of the file, measured without moving the read position for
// the caller; UINT64_MAX when the stream cannot tell (a pipe), so callers fall back to their own size caps.
uint64_t RemainingBytes(FILE* pFile);

// Little-endian access to fields of a byte buffer.
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Fixed wide-text fields: nChars 4-byte little-endian code units. Writing puts the text, its terminator and zeros
// after it; reading keeps every unit and forces a terminator into the last one, so a field from a file without a
// terminator can never be read past its end.
void PutWideField(uint8_t* p, const wchar_t* pszText, size_t nChars);
void GetWideField(const uint8_t* p, wchar_t* pszText, size_t nChars);
bool WriteWideField(FILE* pFile, const wchar_t* pszText, size_t nChars);
bool ReadWideField(FILE* pFile, wchar_t* pszText, size_t nChars);
} // namespace StreamIo
