// The settings and path store.
#include "Src/Settings/GlobalData.h"

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MbText.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/NativeNotice.h"
#include "Src/Settings/CrashStatusFile.h"
#include "Src/Settings/PrivateTempFolder.h"
#include "Src/Settings/SearchPathStore.h"
#include "Src/Settings/TempSweep.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

CGlobalData g_Data;

// Appended to the settings record file's name for the copy of a damaged one.
const wchar_t* const CONFIG_DAMAGED_SUFFIX = L".damaged";
// The largest record file copied aside: 256 favourites and 65,535 search paths take less.
constexpr size_t CONFIG_COPY_LIMIT = size_t(512) << 20;

const wchar_t* const CONFIG_WRITE_FAILED_TEXT =
    L"Can not write application data. The changes to this program settings may loss.";

namespace
{
const wchar_t* const SETTINGS_FILE_NAME = L"Trevix-pro.cfg";
const wchar_t* const RECORD_FILE_NAME = L"config-pro.dat";
const wchar_t* const GLOBAL_CFG_NAME = L"global.cfg";
const wchar_t* const LANGUAGE_FLAG_NAME = L"._Trevix_Tmp";
// The installer writes a language name; anything larger is not its flag file.
constexpr size_t LANGUAGE_FLAG_LIMIT = 64 * 1024;

std::string Narrow(const std::wstring& sz)
{
    std::string szOut;
    WideToMultiByte(sz.c_str(), szOut);
    return szOut;
}

std::wstring Widen(const std::string& sz)
{
    std::wstring szOut;
    MultiByteToWide(sz.c_str(), szOut);
    return szOut;
}

// Copies the text into a fixed field of nLength characters, cut to nLength - 1 characters and terminated.
void CopyCut(wchar_t* pszField, size_t nLength, const wxString& szText)
{
    if (!pszField || nLength == 0)
        return;
    const std::wstring sz = szText.ToStdWstring();
    const size_t n = std::min(sz.size(), nLength - 1);
    std::wmemcpy(pszField, sz.c_str(), n);
    pszField[n] = 0;
}

// The key's name in the file: the caller's name for a key the caller names, else the key with "%s" filled.
wxString KeyName(const PROFILE_KEY& key, const wxString& szArg)
{
    const wxString szKey(key.pszKey);
    if (szKey.empty())
        return szArg;
    if (szKey.Find(wxS("%s")) != wxNOT_FOUND)
    {
        wxString szName = szKey;
        szName.Replace(wxS("%s"), szArg, false);
        return szName;
    }
    return szKey;
}

// One entry of a settings file, opened, read and closed again; false when the section or the key is missing or
// the value does not convert. An unreadable file reads as an empty one, without a log window.
template <class Value>
bool ReadSetting(const wxString& szFile, const wxString& szSection, const wxString& szKey, Value* pValue)
{
    if (szFile.empty())
        return false;
    wxLogNull noLog;
    wxFileConfig cfg(wxEmptyString, wxEmptyString, szFile, wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    if (!cfg.HasGroup(szSection))
        return false;
    cfg.SetPath(wxS("/") + szSection);
    return cfg.Read(szKey, pValue);
}

// One entry written; the file goes to disk through a temp file and a rename (Flush), and the result says whether
// it got there.
template <class Value>
bool WriteSetting(const wxString& szFile, const wxString& szSection, const wxString& szKey, const Value& value)
{
    if (szFile.empty())
        return false;
    wxLogNull noLog;
    wxFileConfig cfg(wxEmptyString, wxEmptyString, szFile, wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    cfg.SetPath(wxS("/") + szSection);
    return cfg.Write(szKey, value) && cfg.Flush();
}

bool IsRegularFile(const wxString& szPath)
{
    struct stat st;
    return stat(szPath.fn_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

CGlobalData::~CGlobalData()
{
    if (m_bNamerInstalled)
        SetTempFileNamer(nullptr);
}

bool CGlobalData::Init()
{
    return Init(SystemShellPaths());
}

bool CGlobalData::Init(const SHELL_PATHS& paths, bool bSweepTemp)
{
    m_paths = paths;
    if (!CreateDir(m_paths.szUserData))
        return false;
    CopyCut(m_szUserData, CONFIG_PATH_LEN, m_paths.szUserData);
    CopyCut(m_szConfigPath, CONFIG_PATH_LEN, m_paths.szUserData + wxS("/") + RECORD_FILE_NAME);
    if (!LoadConfig())
        return false;

    {
        std::lock_guard<std::mutex> lock(m_csTemp);
        TempFolderLocked();
    }
    SetTempFileNamer(this);
    m_bNamerInstalled = true;
    if (bSweepTemp)
        ScanAndClearUnuseTempFiles();

    CopyCut(m_szAppPath, CONFIG_PATH_LEN, wxFileName(m_paths.szExecutable).GetPath(wxPATH_GET_VOLUME));
    WriteProfileString(Profile::ProgramPath, m_paths.szExecutable);
    WriteStringGlobalCfg();
    GetProfileString(Profile::ProgramSkin.pszSection, Profile::ProgramSkin.pszKey, wxString(), m_szSkinName,
                     sizeof(m_szSkinName) / sizeof(m_szSkinName[0]));
    return true;
}

// Empty before Init has named the folders: a store that was never started reads defaults and writes nothing,
// rather than using a file at the root of the file system.
wxString CGlobalData::SettingsFile(bool bUser) const
{
    const wxString& szFolder = bUser ? m_paths.szUserData : m_paths.szMachineData;
    return szFolder.empty() ? wxString() : szFolder + wxS("/") + SETTINGS_FILE_NAME;
}

int CGlobalData::GetProfileInt(const wxString& szSection, const wxString& szKey, int nDefault, bool bUser)
{
    long nValue = 0;
    return ReadSetting(SettingsFile(bUser), szSection, szKey, &nValue) ? int(nValue) : nDefault;
}

bool CGlobalData::GetProfileString(const wxString& szSection, const wxString& szKey, const wxString& szDefault,
                                   wxString& szValue, bool bUser)
{
    if (!szDefault.empty())
        szValue = szDefault;
    wxString szRead;
    if (!ReadSetting(SettingsFile(bUser), szSection, szKey, &szRead))
        return false;
    szValue = szRead;
    return true;
}

bool CGlobalData::GetProfileString(const wxString& szSection, const wxString& szKey, const wxString& szDefault,
                                   wchar_t* pszBuffer, unsigned int nLength, bool bUser)
{
    wxString szValue;
    const bool bFound = GetProfileString(szSection, szKey, szDefault, szValue, bUser);
    CopyCut(pszBuffer, nLength, szValue);
    return bFound;
}

bool CGlobalData::WriteProfileInt(const wxString& szSection, const wxString& szKey, int nValue, bool bUser)
{
    if (!bUser && !CreateDir(m_paths.szMachineData))
        return false;
    return WriteSetting(SettingsFile(bUser), szSection, szKey, long(nValue));
}

bool CGlobalData::WriteProfileString(const wxString& szSection, const wxString& szKey, const wxString& szValue,
                                     bool bUser)
{
    if (!bUser && !CreateDir(m_paths.szMachineData))
        return false;
    return WriteSetting(SettingsFile(bUser), szSection, szKey, szValue);
}

int CGlobalData::GetProfileInt(const PROFILE_KEY& key, const wxString& szArg)
{
    return GetProfileInt(key.pszSection, KeyName(key, szArg), key.nDefault);
}

wxString CGlobalData::GetProfileString(const PROFILE_KEY& key, const wxString& szArg)
{
    wxString szValue(key.pszDefault);
    GetProfileString(key.pszSection, KeyName(key, szArg), key.pszDefault, szValue);
    return szValue;
}

bool CGlobalData::WriteProfileInt(const PROFILE_KEY& key, int nValue, const wxString& szArg)
{
    return WriteProfileInt(key.pszSection, KeyName(key, szArg), nValue);
}

bool CGlobalData::WriteProfileString(const PROFILE_KEY& key, const wxString& szValue, const wxString& szArg)
{
    return WriteProfileString(key.pszSection, KeyName(key, szArg), szValue);
}

wxString CGlobalData::GetAppPath() const
{
    return m_paths.szExecutable;
}

bool CGlobalData::WriteStringGlobalCfg()
{
    const wxString szApp = GetAppPath();
    if (!CreateDir(m_paths.szUserData))
        return false;
    const wxCharBuffer szBytes = szApp.mb_str(*wxConvFileName);
    if (!szApp.empty() && szBytes.length() == 0)
        return false; // the path cannot be written in the system's encoding
    const wxString szFile = m_paths.szUserData + wxS("/") + GLOBAL_CFG_NAME;
    return WriteFileReplacing(szFile.fn_str(), szBytes.data(), szBytes.length());
}

const std::wstring& CGlobalData::TempFolderLocked()
{
    if (!m_szTempFolder.empty())
        return m_szTempFolder;
    std::string szBase = std::string(m_paths.szTempBase.fn_str());
    if (szBase.empty())
    {
        const char* pszTmp = std::getenv("TMPDIR");
        szBase = pszTmp && *pszTmp ? pszTmp : "/tmp";
    }
    const std::string szLasting = PrivateTempFolderPath(szBase);
    if (PreparePrivateTempFolder(szLasting))
    {
        m_szTempFolder = Widen(szLasting);
        return m_szTempFolder;
    }
    // The lasting folder is not safely ours: this run keeps its files in a folder of its own.
    std::string szTemplate = szLasting + "-XXXXXX";
    if (mkdtemp(&szTemplate[0]))
    {
        m_szTempFolder = Widen(szTemplate);
        m_bRunFolder = true;
    }
    return m_szTempFolder;
}

bool CGlobalData::GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix)
{
    if (!pszOut || nOutLen <= 0)
        return false;
    pszOut[0] = 0;
    std::lock_guard<std::mutex> lock(m_csTemp);
    const std::wstring& szFolder = TempFolderLocked();
    if (szFolder.empty())
        return false;
    // Seconds keep the name recognisable to the sweep; the process id and the counter keep two names apart
    // within one second and between two instances sharing the folder.
    wchar_t szTail[TEMP_NAME_LEN];
    std::swprintf(szTail, TEMP_NAME_LEN, L"%lld_%d_%u.ovtmp", (long long)std::time(nullptr), int(getpid()),
                  m_nTempCounter);
    const size_t nTail = std::wcslen(szTail);
    std::wstring szName(pszPrefix ? pszPrefix : L"");
    if (szName.size() + nTail > size_t(TEMP_NAME_LEN - 1))
        szName.resize(TEMP_NAME_LEN - 1 - nTail);
    szName += szTail;
    const std::wstring szPath = szFolder + L"/" + szName;
    if (szPath.size() + 1 > size_t(nOutLen))
        return false;
    ++m_nTempCounter;
    std::wcscpy(pszOut, szPath.c_str());
    _TEMP_FILE_ file;
    std::wcscpy(file.szName, szName.c_str());
    m_rgTempFiles.push_back(file);
    return true;
}

std::wstring CGlobalData::GetFolder()
{
    std::lock_guard<std::mutex> lock(m_csTemp);
    return TempFolderLocked();
}

void CGlobalData::Free()
{
    std::lock_guard<std::mutex> lock(m_csTemp);
    if (m_szTempFolder.empty())
        return;
    for (const _TEMP_FILE_& file : m_rgTempFiles)
        unlink(Narrow(m_szTempFolder + L"/" + file.szName).c_str());
    if (m_bRunFolder)
        rmdir(Narrow(m_szTempFolder).c_str()); // only when empty: a file someone still holds keeps it
}

void CGlobalData::ScanAndClearUnuseTempFiles()
{
    ScanAndClearUnuseTempFiles(std::time(nullptr));
}

void CGlobalData::ScanAndClearUnuseTempFiles(time_t nNow)
{
    const std::string szFolder = Narrow(GetFolder());
    if (szFolder.empty())
        return;
    std::vector<std::string> rgKeep;
    std::vector<uint8_t> rgStatus;
    if (ReadFileBytes((szFolder + "/" + CRASH_STATUS_FILE_NAME).c_str(), STATUS_FILE_LIMIT, rgStatus))
    {
        for (const std::wstring& szUndo : UndoFilesInStatusFile(rgStatus.data(), rgStatus.size()))
            rgKeep.push_back(Narrow(szUndo));
    }
    SweepStaleTempFiles(szFolder, nNow, rgKeep);
}

void CGlobalData::SetLastAlbumAsDefault()
{
    const wxString szPictures = m_paths.szHome + wxS("/Pictures");
    CopyCut(m_szLastAlbum, CONFIG_PATH_LEN, IsFolder(szPictures) ? szPictures : m_paths.szHome);
}

void CGlobalData::SetLangugeFromInstallationFlag()
{
    const wxString szFlag = m_paths.szHome + wxS("/") + LANGUAGE_FLAG_NAME;
    std::vector<uint8_t> rgBytes;
    if (!ReadFileBytes(szFlag.fn_str(), LANGUAGE_FLAG_LIMIT, rgBytes))
        return;
    const wxString szLanguage(reinterpret_cast<const char*>(rgBytes.data()), wxConvAuto(), rgBytes.size());
    if (szLanguage.empty() && !rgBytes.empty())
        return; // not text: the file stays
    unlink(szFlag.fn_str());
    WriteProfileString(Profile::ProgramLanguage, szLanguage);
}

void CGlobalData::KeepDamagedConfig(const wxString& szPath)
{
    // The file is rewritten from what could be read at the next save: its bytes go beside it first, so what was
    // lost can still be looked at or mended by hand.
    const wxString szCopy = szPath + CONFIG_DAMAGED_SUFFIX;
    std::vector<uint8_t> rgBytes;
    const bool bKept = ReadFileBytes(szPath.fn_str(), CONFIG_COPY_LIMIT, rgBytes) &&
                       WriteFileReplacing(szCopy.fn_str(), rgBytes.data(), rgBytes.size());
    g_App.WriteLog(wxString::Format(wxS("Settings file damaged, read what was intact: %s (%s)"), szPath,
                                    bKept ? wxString(wxS("copy kept as ")) + szCopy : wxString(wxS("no copy kept"))));
}

bool CGlobalData::LoadConfig()
{
    m_rgFavFolders.clear();
    m_szLastAlbum[0] = 0;
    const wxString szPath(m_szConfigPath);
    struct stat st;
    if (lstat(szPath.fn_str(), &st) != 0 && errno == ENOENT)
    {
        SetLastAlbumAsDefault();
        SaveConfig();
        return true;
    }
    FILE* pFile = IsRegularFile(szPath) ? std::fopen(szPath.fn_str(), "rb") : nullptr;
    if (!pFile)
        return false;
    CONFIG_RECORD rec;
    const CONFIG_READ read = ReadConfigRecord(pFile, rec);
    std::fclose(pFile);
    if (read != CONFIG_READ::Complete)
        KeepDamagedConfig(szPath);
    if (read == CONFIG_READ::Incomplete)
    {
        m_rgFavFolders.clear();
        SetLastAlbumAsDefault();
        return true;
    }
    // A damaged file gives what is intact: its favourites and search paths, without the album folder.
    m_rgFavFolders = rec.rgFavourites;
    std::wmemcpy(m_szLastAlbum, rec.szLastAlbum, CONFIG_PATH_LEN);
    if (!IsFolder(wxString(m_szLastAlbum)))
        SetLastAlbumAsDefault();
    m_rgSearchPaths.insert(m_rgSearchPaths.end(), rec.rgSearchPaths.begin(), rec.rgSearchPaths.end());
    return true;
}

bool CGlobalData::SaveConfig()
{
    CONFIG_RECORD rec;
    rec.rgFavourites = m_rgFavFolders;
    std::wmemcpy(rec.szLastAlbum, m_szLastAlbum, CONFIG_PATH_LEN);
    rec.szLastAlbum[CONFIG_PATH_LEN - 1] = 0;
    rec.rgSearchPaths = CopySearchPaths(*this);
    const std::vector<uint8_t> rgBytes = EncodeConfigRecord(rec);
    const wxString szPath(m_szConfigPath);
    if (szPath.empty() || !WriteFileReplacing(szPath.fn_str(), rgBytes.data(), rgBytes.size()))
    {
        ShowNativeNotice(CONFIG_WRITE_FAILED_TEXT);
        return false;
    }
    return true;
}
