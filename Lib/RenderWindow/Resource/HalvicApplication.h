// The process-wide resource object g_App: resource folder, string table, skin, interface pictures with the drawing
// and text primitives, the hand cursor and the log. Initialised once on the main thread while the window is created,
// before any sprite exists and before the render thread starts; afterwards read from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "Lib/RenderWindow/Resource/BasicImageResource.h"
#include "Lib/RenderWindow/Resource/HalvicResource.h"
#include "Lib/RenderWindow/Resource/HalvicSkin.h"
#include "Lib/RenderWindow/Resource/StringTab.h"

class CHalvicApplication
{
public:
    // UTC milliseconds since 1970; replaced by tests.
    using CLOCK = std::function<int64_t()>;
    // The resource folder holds at most this many characters.
    static constexpr size_t MAX_RES_FOLDER_CHARS = 1023;

    bool m_bLog = false;          // on only when the string table has "logpath"
    std::wstring m_szResFolder;   // folder of the program's resources, ending in "/"
    CStringTab m_StringTab;
    CHalvicSkin m_Skin;
    CBasicImageResource m_BasicRes;
    CHalvicResource m_Resource;
    std::wstring m_szFailedFile;  // the resource file (string table or picture) a failed Init could not load

    CHalvicApplication() = default;
    CHalvicApplication(const CHalvicApplication&) = delete;
    CHalvicApplication& operator=(const CHalvicApplication&) = delete;

    // Initialises everything from the program's own folder with the user's colour scheme (may be empty or null).
    // False when the string table, a picture or the cursor fails; the caller then shows Str("errinit").
    bool Init(const wchar_t* pszScheme);
    // The same from the given resource folder (a missing trailing "/" is added).
    bool InitFrom(const std::wstring& szResFolder, const wchar_t* pszScheme);
    // Loads "resource.txt" of the basic folder and adds the built-in "errmem" and "errinit"; false when it does
    // not load.
    bool InitString();
    // Appends one line "<UTC ms, at least 8 digits> <text>\r\n" in UTF-8 to the log file when the log is on. The
    // file is opened and closed for every line; every failure is silent.
    void WriteLog(const wxString& szText);

    void SetClock(CLOCK clock) { m_clock = std::move(clock); }
    // Folder of the running executable, ending in "/"; the install's share folder when the resources lie there.
    static std::wstring FindResourceFolder();

private:
    int64_t NowMs() const;
    CLOCK m_clock;
};

extern CHalvicApplication g_App;

// The text of the key from g_App's string table (empty for a missing key).
inline const wchar_t* Str(const char* pszKey)
{
    return g_App.m_StringTab.Str(pszKey);
}
