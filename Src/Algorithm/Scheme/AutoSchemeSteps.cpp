// Scheme files and in-memory schemes.
#include "Src/Algorithm/Scheme/AutoSchemeSteps.h"

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/History/HisHead.h"
#include "Lib/ImageCore/Meta/MbText.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

// Turns scheme files into lists of steps and history entries into scheme files or in-memory
// schemes. A file is a plain run of records without header or count: a length, then a step id, a
// parameter size and the parameter bytes. Loading reads the whole file, splits it at the length
// fields and checks each record before it becomes a step. Saving encodes all entries into one
// buffer first and writes that buffer in a single call. Creating a scheme directly from entries
// bypasses the byte format and copies the parameters into new steps.
const wchar_t* const SCHEME_FILE_EXTENSION = L".ovscm";

namespace
{
// Scheme files are a few kilobytes; the limit only keeps a stray huge file from being read whole.
constexpr size_t SCHEME_FILE_LIMIT = 64u << 20;

// The step of one record's bytes (after the length field), or null when the record does not hold together.
std::shared_ptr<AUTO_STEP> StepOfRecord(const uint8_t* pRecord, uint32_t nLength)
{
    if (nLength < SCHEME_RECORD_HEAD)
        return nullptr;
    const int32_t nParam = int32_t(StreamIo::GetU32(pRecord + 2));
    // The negative test must precede the unsigned cast, and the length test above keeps the
    // subtraction from wrapping. A smaller nParam passes, and the record's surplus bytes are
    // ignored.
    if (nParam < 0 || uint32_t(nParam) > nLength - SCHEME_RECORD_HEAD)
        return nullptr;
    std::shared_ptr<AUTO_STEP> pStep(new (std::nothrow) AUTO_STEP);
    if (!pStep)
        return nullptr;
    pStep->nStepID = StreamIo::GetU16(pRecord);
    pStep->nLength = uint32_t(nParam);
    const uint8_t* pParam = pRecord + SCHEME_RECORD_HEAD;
    // The comparison is strict: a parameter of exactly AUTO_STEP_INLINE_BYTES already goes into a
    // block.
    if (pStep->nLength < AUTO_STEP_INLINE_BYTES)
    {
        std::memcpy(pStep->rgParam, pParam, pStep->nLength);
    }
    else
    {
        pStep->pBlock.reset(new (std::nothrow) uint8_t[pStep->nLength]);
        if (!pStep->pBlock)
            return nullptr;
        std::memcpy(pStep->pBlock.get(), pParam, pStep->nLength);
    }
    return pStep;
}

// The entry's parameter record: inline up to HIS_PARAM_BYTES, else its block (null when it was not kept).
const uint8_t* EntryParam(const HIS_HEAD& entry)
{
    return size_t(entry.nParamLen) <= HIS_PARAM_BYTES ? entry.rgParam : entry.pParamBlock.get();
}

// The file name without folder and extension.
std::wstring SchemeName(const std::wstring& szPath)
{
    // The folder goes first, so a dot in a folder name cannot cut the result: "/a.b/c" gives "c",
    // and "/a/b.c.ovscm" gives "b.c".
    std::wstring szName = szPath.substr(szPath.rfind(L'/') == std::wstring::npos ? 0 : szPath.rfind(L'/') + 1);
    const size_t nDot = szName.rfind(L'.');
    if (nDot != std::wstring::npos)
        szName.resize(nDot);
    return szName;
}

// Copies a text into a field of nLen characters, cut to nLen - 1 characters.
void CopyCut(wchar_t* pszField, size_t nLen, const std::wstring& sz)
{
    // nLen must be at least 1, or the subtraction wraps; the last character is kept for the
    // terminator.
    const size_t n = std::min(sz.size(), nLen - 1);
    std::wmemcpy(pszField, sz.c_str(), n);
    pszField[n] = 0;
}
} // namespace

// Appends to rgSteps and leaves what it already holds in place.
void ReadSchemeRecords(const uint8_t* pData, size_t nSize, std::vector<std::shared_ptr<AUTO_STEP>>& rgSteps)
{
    size_t nPos = 0;
    // nPos never passes nSize, so the unsigned difference cannot wrap; one to three trailing bytes
    // are too few for a length field and end the loop.
    while (pData && nSize - nPos >= 4)
    {
        const uint32_t nLength = StreamIo::GetU32(pData + nPos);
        nPos += 4;
        // With an oversized or cut-off length the start of the next record is unknown, so reading
        // stops here; the steps found so far stay.
        if (nLength > SCHEME_MAX_RECORD || nSize - nPos < nLength)
            break;
        // A record that does not hold together is dropped; its length still says where the next one starts.
        if (std::shared_ptr<AUTO_STEP> pStep = StepOfRecord(pData + nPos, nLength))
            rgSteps.push_back(std::move(pStep));
        nPos += nLength;
    }
}

// Members change only after the file has been read, so a false return leaves the scheme as it was.
// Damaged records do not cause a failure; they just yield fewer steps.
bool CAutoSchemeSteps::Load(const wchar_t* pszPath)
{
    std::string szPath;
    std::vector<uint8_t> rgData;
    if (!pszPath || !WideToMultiByte(pszPath, szPath) || !ReadFileBytes(szPath.c_str(), SCHEME_FILE_LIMIT, rgData))
        return false;
    ReadSchemeRecords(rgData.data(), rgData.size(), m_rgSteps);
    CopyCut(m_szPath, SCHEME_PATH_LEN, pszPath);
    CopyCut(m_szName, SCHEME_NAME_LEN, SchemeName(pszPath));
    m_bFolder = false;
    return true;
}

// Steps are released from last to first; one that is also held elsewhere through its shared
// pointer lives on.
void CAutoSchemeSteps::Free()
{
    while (!m_rgSteps.empty())
        m_rgSteps.pop_back();
}

// Any entry that cannot be stored fails the whole encoding, and rgOut then still holds the records
// before it. No entries give an empty buffer and true.
bool EncodeSchemeFile(const HIS_HEAD* const* rgEntries, size_t nEntries, std::vector<uint8_t>& rgOut)
{
    rgOut.clear();
    for (size_t i = 0; i < nEntries; ++i)
    {
        const HIS_HEAD& entry = *rgEntries[i];
        if (entry.nParamType == SCHEME_STEP_NESTED || entry.nParamLen < 0)
            return false;
        const uint8_t* pParam = EntryParam(entry);
        const uint32_t nParam = uint32_t(entry.nParamLen);
        if (nParam > 0 && !pParam)
            return false;
        uint8_t rgHead[4 + SCHEME_RECORD_HEAD];
        // The length counts the id and size fields but not itself: 10 parameter bytes give a
        // length of 16 and 20 bytes in the file.
        StreamIo::PutU32(rgHead, nParam + SCHEME_RECORD_HEAD);
        StreamIo::PutU16(rgHead + 4, entry.nParamType);
        StreamIo::PutU32(rgHead + 6, nParam);
        rgOut.insert(rgOut.end(), rgHead, rgHead + sizeof(rgHead));
        if (nParam > 0)
            rgOut.insert(rgOut.end(), pParam, pParam + nParam);
    }
    return true;
}

bool WriteSchemeFile(const wchar_t* pszPath, const HIS_HEAD* const* rgEntries, size_t nEntries)
{
    std::vector<uint8_t> rgBytes;
    std::string szPath;
    // The order matters: the file is touched only once every entry has been encoded and the path
    // converted.
    return pszPath && EncodeSchemeFile(rgEntries, nEntries, rgBytes) && WideToMultiByte(pszPath, szPath) &&
           WriteFileReplacing(szPath.c_str(), rgBytes.data(), rgBytes.size());
}

std::shared_ptr<CAutoSchemeSteps> CreateScheme(const HIS_HEAD* const* rgEntries, size_t nEntries,
                                               const wchar_t* pszName)
{
    std::shared_ptr<CAutoSchemeSteps> pScheme(new (std::nothrow) CAutoSchemeSteps);
    if (!pScheme)
        return nullptr;
    sscpy(pScheme->m_szName, SCHEME_NAME_LEN, pszName);
    for (size_t i = 0; i < nEntries; ++i)
    {
        const HIS_HEAD& entry = *rgEntries[i];
        std::shared_ptr<AUTO_STEP> pStep(new (std::nothrow) AUTO_STEP);
        // Returning null here also releases the steps built so far, since the scheme owns them.
        if (!pStep || entry.nParamLen < 0 || (size_t(entry.nParamLen) > HIS_PARAM_BYTES && !entry.pParamBlock))
            return nullptr;
        pStep->nStepID = entry.nParamType;
        pStep->nLength = uint32_t(entry.nParamLen);
        // A block is copied, not shared, so the step does not depend on the history entry's
        // lifetime.
        if (entry.pParamBlock)
        {
            pStep->pBlock.reset(new (std::nothrow) uint8_t[pStep->nLength]);
            if (!pStep->pBlock)
                return nullptr;
            std::memcpy(pStep->pBlock.get(), entry.pParamBlock.get(), pStep->nLength);
        }
        else
        {
            std::memcpy(pStep->rgParam, entry.rgParam, AUTO_STEP_INLINE_BYTES);
        }
        pScheme->m_rgSteps.push_back(std::move(pStep));
    }
    return pScheme;
}
