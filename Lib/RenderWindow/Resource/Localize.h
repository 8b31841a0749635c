// Interface languages: every "*.txt" file of "basic/Localize/" beside the program is a language in the string-table
// format, named by its file name; the chosen one (setting "Program"/"Language") overlays the texts of the keys the
// built-in table already has, once at start. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CStringTab;
class IProfileStore;

struct LOCALIZE_FILE
{
    static constexpr size_t MAX_PATH_CHARS = 511;
    static constexpr size_t MAX_NAME_CHARS = 255;
    std::wstring szPath; // full path of the file
    std::wstring szName; // file name without ".txt": the language name shown and stored
};

class CLocalize
{
public:
    // Tells the user something (the restart notice, an unexpected failure); the shell connects its message box.
    using NOTICE = std::function<void(const wchar_t* pszText)>;

    std::vector<LOCALIZE_FILE> m_rgFiles; // languages found, sorted by file name
    std::wstring m_szLanguage;            // chosen language; empty = built-in texts

    CLocalize() = default;

    // Where settings are read and written; without one the language is always the built-in one.
    void SetProfileStore(IProfileStore* pStore) { m_pStore = pStore; }
    void SetNotice(NOTICE notice) { m_notice = std::move(notice); }
    // The table overlaid and the resource folder searched; g_App's when not set.
    void SetTarget(CStringTab* pTable, const std::wstring& szResFolder);

    // Reads the chosen language, lists the language files and overlays the matching one (name compared ignoring
    // case). True for the built-in texts and after an overlay; false when the matching file does not load.
    bool TryTranslate();
    // Appends the language files of the folder (regular files only, no hidden files, no symbolic links).
    void EnumAllFiles();
    // Overlays the file's texts on the keys the table already has; false when the file does not load.
    bool ReplaceWithFile(const wchar_t* pszPath);
    // Stores the new choice for the next start and tells the user ("restartTosee", or "unexpect" on failure).
    void ChangeLanguage(const wchar_t* pszName);

    // "Program" / "Language".
    static constexpr const wchar_t* SETTINGS_SECTION = L"Program";
    static constexpr const wchar_t* SETTINGS_KEY = L"Language";

private:
    CStringTab& Table() const;
    std::wstring LanguageFolder() const;
    void Tell(const wchar_t* pszText) const;

    IProfileStore* m_pStore = nullptr;
    NOTICE m_notice;
    CStringTab* m_pTable = nullptr;
    std::wstring m_szResFolder;
    bool m_bHasResFolder = false;
};
