// The parts of the preset files that do not depend on the record type.
#include "Src/Settings/StructFile.h"

#include "Lib/ImageCore/Document/StreamIo.h"
#include "Lib/ImageCore/FileIo.h"
#include "Src/Settings/PlatformPaths.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include <sys/stat.h>

#include <wx/filename.h>

const wchar_t* const PRESET_FOLDER_NAME = L"Halvic Softwares/";

namespace
{
// Reads the file when it exists: bExists false when there is nothing at the path.
bool ReadIfPresent(const wxString& szPath, std::vector<uint8_t>& rgData, bool& bExists)
{
    struct stat st;
    bExists = !szPath.empty() && stat(szPath.fn_str(), &st) == 0;
    if (!bExists)
        return true;
    if (!S_ISREG(st.st_mode))
    {
        bExists = false; // a folder of that name is no preset file
        return true;
    }
    return ReadFileBytes(szPath.fn_str(), STRUCT_FILE_LIMIT, rgData);
}

// Copies the text into a field of STRUCT_FILE_PATH_LEN characters; false when it does not fit whole.
bool CopyPath(wchar_t* pszField, const wxString& szText)
{
    const std::wstring sz = szText.ToStdWstring();
    if (sz.size() >= size_t(STRUCT_FILE_PATH_LEN))
        return false;
    std::wcscpy(pszField, sz.c_str());
    return true;
}
} // namespace

PRESET_READ DecodePresetRecords(const uint8_t* pData, size_t nSize, size_t nRecordSize, std::vector<uint8_t>& rgOut)
{
    rgOut.clear();
    if (!pData || nSize < 2)
        return PRESET_READ::Records;
    const size_t nStored = StreamIo::GetU16(pData);
    if (nStored > nRecordSize)
        return PRESET_READ::TooLarge;
    if (nStored == 0)
        return PRESET_READ::Records;
    const size_t nCount = (nSize - 2) / nStored; // a trailing partial record is dropped
    if (nCount > STRUCT_FILE_DECODED_LIMIT / nRecordSize)
        return PRESET_READ::Damaged;
    rgOut.assign(nCount * nRecordSize, 0);
    for (size_t i = 0; i < nCount; ++i)
        std::memcpy(rgOut.data() + i * nRecordSize, pData + 2 + i * nStored, nStored);
    return PRESET_READ::Records;
}

std::vector<uint8_t> EncodePresetRecords(const void* pRecords, size_t nCount, size_t nRecordSize)
{
    std::vector<uint8_t> rgOut(2 + nCount * nRecordSize);
    StreamIo::PutU16(rgOut.data(), uint16_t(nRecordSize));
    if (nCount)
        std::memcpy(rgOut.data() + 2, pRecords, nCount * nRecordSize);
    return rgOut;
}

bool PresetFilePath(const wchar_t* pszName, wchar_t* pszFolder, wchar_t* pszPath)
{
    wxString szFolder = UserConfigFolder();
    if (szFolder.empty() || !pszName || !*pszName)
        return false;
    if (szFolder.Last() != wxS('/'))
        szFolder += wxS("/");
    szFolder += PRESET_FOLDER_NAME;
    if (!CreateDir(szFolder))
        return false;
    wxString szPath = szFolder + pszName;
    if (!CopyPath(pszPath, szPath) || !CopyPath(pszFolder, szFolder))
    {
        pszPath[0] = 0;
        return false;
    }
    return true;
}

bool ReadPresetFile(const wchar_t* pszPath, const wchar_t* pszName, std::vector<uint8_t>& rgData, bool& bFound)
{
    rgData.clear();
    // A user's copy that cannot be read counts as missing, as when it cannot be opened: the default copy serves.
    if (ReadIfPresent(wxString(pszPath), rgData, bFound) && bFound)
        return true;
    rgData.clear();
    wxFileName defaultCopy(ProgramFolder(), wxString(pszName));
    return ReadIfPresent(defaultCopy.GetFullPath(), rgData, bFound);
}

bool WritePresetFile(const wchar_t* pszPath, const std::vector<uint8_t>& rgData)
{
    const wxString szPath(pszPath);
    return !szPath.empty() && WriteFileReplacing(szPath.fn_str(), rgData.data(), rgData.size());
}
