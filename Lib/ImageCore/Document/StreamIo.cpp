// Little-endian fields on C streams for the document stream and the raster codec.
#include "Lib/ImageCore/Document/StreamIo.h"

#include <vector>

// Moves integers and wide text between memory and a C stream, building each multi-byte value in a
// small buffer so the stored order does not depend on the machine. The typed functions rest on
// WriteBytes and ReadBytes, which treat a short transfer as failure. ReadBytes can divert large
// blocks to a reader that a scope object has set for the current thread.
static_assert(sizeof(wchar_t) == 4, "wide text is stored as 4-byte code units");

namespace StreamIo
{
namespace
{
// The stream with a block reader on this thread, and its reader.
thread_local FILE* t_pDirectFile = nullptr;
// Kept per thread, so a scope on one thread never diverts reads made by another.
thread_local IStreamBlockReader* t_pDirectReader = nullptr;
} // namespace

// The initialisers save the outer pair before the body overwrites it, which is what makes nesting
// work.
CStreamBlockReaderScope::CStreamBlockReaderScope(FILE* pFile, IStreamBlockReader* pReader)
    : m_pOuterFile(t_pDirectFile), m_pOuterReader(t_pDirectReader)
{
    t_pDirectFile = pFile;
    t_pDirectReader = pReader;
}

// Scopes must end on their own thread and in reverse order, or a stale pair would be put back.
CStreamBlockReaderScope::~CStreamBlockReaderScope()
{
    t_pDirectFile = m_pOuterFile;
    t_pDirectReader = m_pOuterReader;
}

bool WriteBytes(FILE* pFile, const void* pData, size_t nSize)
{
    return nSize == 0 || (pFile && std::fwrite(pData, 1, nSize, pFile) == nSize);
}

bool ReadBytes(FILE* pFile, void* pData, size_t nSize)
{
    // The size test comes first, so small fields go through fread even while a reader is in place.
    if (nSize >= DIRECT_READ_BYTES && pFile && pFile == t_pDirectFile && t_pDirectReader)
        return t_pDirectReader->ReadBlock(pFile, pData, nSize);
    return nSize == 0 || (pFile && std::fread(pData, 1, nSize, pFile) == nSize);
}

bool WriteU8(FILE* pFile, uint8_t v)
{
    return WriteBytes(pFile, &v, 1);
}

bool WriteU16(FILE* pFile, uint16_t v)
{
    uint8_t rg[2];
    PutU16(rg, v);
    return WriteBytes(pFile, rg, sizeof(rg));
}

bool WriteU32(FILE* pFile, uint32_t v)
{
    uint8_t rg[4];
    PutU32(rg, v);
    return WriteBytes(pFile, rg, sizeof(rg));
}

bool WriteU64(FILE* pFile, uint64_t v)
{
    uint8_t rg[8];
    PutU32(rg, uint32_t(v));
    // The low half goes first, so 0x0000000100000002 is stored as 02 00 00 00 01 00 00 00.
    PutU32(rg + 4, uint32_t(v >> 32));
    return WriteBytes(pFile, rg, sizeof(rg));
}

bool ReadU8(FILE* pFile, uint8_t* pValue)
{
    return ReadBytes(pFile, pValue, 1);
}

bool ReadU16(FILE* pFile, uint16_t* pValue)
{
    uint8_t rg[2];
    // On a short read *pValue keeps what it held before.
    if (!ReadBytes(pFile, rg, sizeof(rg)))
        return false;
    *pValue = GetU16(rg);
    return true;
}

bool ReadU32(FILE* pFile, uint32_t* pValue)
{
    uint8_t rg[4];
    if (!ReadBytes(pFile, rg, sizeof(rg)))
        return false;
    *pValue = GetU32(rg);
    return true;
}

bool ReadU64(FILE* pFile, uint64_t* pValue)
{
    uint8_t rg[8];
    if (!ReadBytes(pFile, rg, sizeof(rg)))
        return false;
    *pValue = uint64_t(GetU32(rg)) | (uint64_t(GetU32(rg + 4)) << 32);
    return true;
}

uint64_t RemainingBytes(FILE* pFile)
{
    if (!pFile)
        return 0;
    const long nPos = std::ftell(pFile);
    // The stream now stands at its end, so the seek back below has to succeed before a length is
    // returned.
    if (nPos < 0 || std::fseek(pFile, 0, SEEK_END) != 0)
        return UINT64_MAX;
    const long nEnd = std::ftell(pFile);
    if (std::fseek(pFile, nPos, SEEK_SET) != 0)
        return 0; // the position is lost: nothing more can be read safely
    // A position at or past the end gives 0, as does a failed second ftell, whose -1 is not above
    // nPos.
    return nEnd > nPos ? uint64_t(nEnd - nPos) : 0;
}

void PutWideField(uint8_t* p, const wchar_t* pszText, size_t nChars)
{
    bool bEnded = pszText == nullptr;
    for (size_t i = 0; i < nChars; ++i)
    {
        uint32_t c = 0;
        if (!bEnded)
        {
            c = static_cast<uint32_t>(pszText[i]);
            // Once the terminator is seen, pszText is not read again, so the text may be shorter
            // than nChars.
            bEnded = c == 0;
        }
        // The last unit is zero whatever the text holds: in a field of 32, at most 31 characters
        // are kept.
        PutU32(p + 4 * i, i + 1 == nChars ? 0 : c);
    }
}

void GetWideField(const uint8_t* p, wchar_t* pszText, size_t nChars)
{
    for (size_t i = 0; i < nChars; ++i)
        pszText[i] = static_cast<wchar_t>(GetU32(p + 4 * i));
    // The test keeps nChars - 1 from wrapping round when the field has no units.
    if (nChars)
        pszText[nChars - 1] = 0;
}

bool WriteWideField(FILE* pFile, const wchar_t* pszText, size_t nChars)
{
    std::vector<uint8_t> rg(4 * nChars);
    PutWideField(rg.data(), pszText, nChars);
    return WriteBytes(pFile, rg.data(), rg.size());
}

bool ReadWideField(FILE* pFile, wchar_t* pszText, size_t nChars)
{
    std::vector<uint8_t> rg(4 * nChars);
    // Read into a buffer first, so a failed read leaves pszText untouched.
    if (!ReadBytes(pFile, rg.data(), rg.size()))
        return false;
    GetWideField(rg.data(), pszText, nChars);
    return true;
}
} // namespace StreamIo
