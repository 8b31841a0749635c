// The program's one store of settings and paths (g_Data): the folders, the named settings of the ini file
// "Trevix-pro.cfg" (user or machine scope; read and written per call, never cached), the favourites, search paths
// and last album folder of the record file "config-pro.dat", the program-location file "global.cfg" for the host
// plug-ins, the installer's language flag and the registered temp files. It is also the image core's temp-file
// namer: every temp file of the program lies in the one lasting private temp folder it keeps, so crash recovery
// finds the undo files of a run that died. Main thread, except GetTempFileName, which is safe from any thread.
#pragma once

#include "Lib/ImageCore/Document/TempName.h"
#include "Src/Settings/ConfigRecord.h"
#include "Src/Settings/PlatformPaths.h"
#include "Src/Settings/ProfileKeys.h"

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

constexpr int TEMP_NAME_LEN = 64;

struct _TEMP_FILE_
{
    wchar_t szName[TEMP_NAME_LEN] = {}; // the file name without folder
};

// The message shown when the record file cannot be written at exit.
extern const wchar_t* const CONFIG_WRITE_FAILED_TEXT;

class CGlobalData : public ITempFileNamer
{
public:
    CGlobalData() = default;
    ~CGlobalData() override;
    CGlobalData(const CGlobalData&) = delete;
    CGlobalData& operator=(const CGlobalData&) = delete;

    // The start sequence on this system's folders. False when the user data folder cannot be made or the record
    // file is refused; the caller then shows "Init application data failed".
    bool Init();
    // The same on the given folders. bSweepTemp false skips the stale temp-file sweep (another instance runs and
    // its files must stay).
    bool Init(const SHELL_PATHS& paths, bool bSweepTemp = true);

    // Named settings. An unreadable file reads as an empty one: reads give their default.
    int GetProfileInt(const wxString& szSection, const wxString& szKey, int nDefault, bool bUser = true);
    // True when the key was found; szValue is its value, else the default when that is not empty, else unchanged.
    bool GetProfileString(const wxString& szSection, const wxString& szKey, const wxString& szDefault,
                          wxString& szValue, bool bUser = true);
    // The same into a buffer of nLength characters (terminator included); a longer value is cut.
    bool GetProfileString(const wxString& szSection, const wxString& szKey, const wxString& szDefault,
                          wchar_t* pszBuffer, unsigned int nLength, bool bUser = true);
    // False when the file cannot be written (machine scope: also when its folder cannot be made).
    bool WriteProfileInt(const wxString& szSection, const wxString& szKey, int nValue, bool bUser = true);
    bool WriteProfileString(const wxString& szSection, const wxString& szKey, const wxString& szValue,
                            bool bUser = true);

    // The same through the table of named settings, default included; szArg fills the key's "%s", or names the
    // key of a setting whose key the caller names ("Last Path").
    int GetProfileInt(const PROFILE_KEY& key, const wxString& szArg = wxString());
    wxString GetProfileString(const PROFILE_KEY& key, const wxString& szArg = wxString());
    bool WriteProfileInt(const PROFILE_KEY& key, int nValue, const wxString& szArg = wxString());
    bool WriteProfileString(const PROFILE_KEY& key, const wxString& szValue, const wxString& szArg = wxString());

    // Writes the program's path into "global.cfg" in the user data folder (multibyte text, no line end).
    bool WriteStringGlobalCfg();
    // The program the host plug-ins start: the full path of the executable.
    wxString GetAppPath() const;

    // A new temp-file path in the private temp folder, registered for deletion at exit: prefix, seconds since
    // 1970, process id and a counter, then ".ovtmp" (so names differ within one second and between two running
    // instances). The name is at most 63 characters: a long prefix is cut, the tail is kept. The file is not
    // created. False when the path does not fit nOutLen characters or no private folder can be had.
    bool GetTempFileName(wchar_t* pszOut, int nOutLen, const wchar_t* pszPrefix) override;
    // The private temp folder (also where the crash-recovery status file lies); empty before Init.
    std::wstring GetFolder() override;
    // Deletes every registered temp file that still exists.
    void Free();
    // Deletes temp files of earlier runs that are two whole days old or older, except undo files that the
    // crash-recovery status file names.
    void ScanAndClearUnuseTempFiles();
    void ScanAndClearUnuseTempFiles(time_t nNow);

    // The last album folder becomes "Pictures" in the home folder when it exists, else the home folder.
    void SetLastAlbumAsDefault();
    // Takes over the language the installer left in "._Trevix_Tmp" in the home folder, and deletes the file.
    void SetLangugeFromInstallationFlag();

    // The record file: read once at start (false refuses the start), written at exit and when the album changes
    // its search scope. SaveConfig shows CONFIG_WRITE_FAILED_TEXT and returns false when it cannot write. A damaged
    // or incomplete file is copied beside itself as "<name>.damaged" and logged; what was intact is used.
    bool LoadConfig();
    bool SaveConfig();
    // Copies the record file beside itself with ".damaged" appended and logs it.
    void KeepDamagedConfig(const wxString& szPath);

    const SHELL_PATHS& Paths() const { return m_paths; }

    std::vector<_TEMP_FILE_> m_rgTempFiles;
    std::vector<_FAV_FOLDER_> m_rgFavFolders;
    std::vector<_SEARCH_PATH_> m_rgSearchPaths;
    wchar_t m_szLastAlbum[CONFIG_PATH_LEN] = {};
    wchar_t m_szConfigPath[CONFIG_PATH_LEN] = {};
    wchar_t m_szUserData[CONFIG_PATH_LEN] = {};
    wchar_t m_szAppPath[CONFIG_PATH_LEN] = {}; // the folder that holds the executable
    wchar_t m_szSkinName[64] = {};

private:
    wxString SettingsFile(bool bUser) const;
    // The private temp folder, made on first use: the lasting one, else one for this run only. Under m_csTemp.
    const std::wstring& TempFolderLocked();

    SHELL_PATHS m_paths;
    std::mutex m_csTemp;
    std::wstring m_szTempFolder;
    bool m_bRunFolder = false;   // the temp folder belongs to this run alone and goes at Free
    bool m_bNamerInstalled = false;
    unsigned m_nTempCounter = 0;
};

extern CGlobalData g_Data;
