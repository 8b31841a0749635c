// Every named setting of the settings file "Trevix-pro.cfg" with its default, in one table: the store's typed
// reads take the default from here, so no caller repeats a default and the table is checked whole by the tests.
// Keys with "%s" are formatted with the caller's name (the paint tool's name); the "Last Path" key is named by
// the caller for its kind of save.
#pragma once

#include <cstddef>

enum class PROFILE_TYPE
{
    Int,
    String,
};

struct PROFILE_KEY
{
    const wchar_t* pszSection;
    const wchar_t* pszKey;   // may hold one "%s"; empty for "Last Path", whose key the caller names
    PROFILE_TYPE type;
    int nDefault;            // Int settings
    const wchar_t* pszDefault; // String settings
};

namespace Profile
{
extern const PROFILE_KEY ProgramPath;
extern const PROFILE_KEY ProgramSkin;
extern const PROFILE_KEY ProgramLanguage;
extern const PROFILE_KEY ProgramAnimation;
extern const PROFILE_KEY EditorAutoWizard;
extern const PROFILE_KEY EditorFilmForRaw;
extern const PROFILE_KEY EditorDbClickForEdit;
extern const PROFILE_KEY EditorFillR;
extern const PROFILE_KEY EditorFillG;
extern const PROFILE_KEY EditorFillB;
extern const PROFILE_KEY AlbumSort;
extern const PROFILE_KEY AlbumViewMode;
extern const PROFILE_KEY TextAlignment;
extern const PROFILE_KEY TextUnderline;
extern const PROFILE_KEY TextItalic;
extern const PROFILE_KEY TextBold;
extern const PROFILE_KEY TextFont;
extern const PROFILE_KEY TextSize;
extern const PROFILE_KEY TextLinespace;
extern const PROFILE_KEY TextR;
extern const PROFILE_KEY TextG;
extern const PROFILE_KEY TextB;
extern const PROFILE_KEY TextAntialias;
extern const PROFILE_KEY PaintSize;    // "PaintSize_%s"
extern const PROFILE_KEY PaintOpacity; // "PaintOpacity_%s"
extern const PROFILE_KEY PaintSoft;    // "PaintSoft_%s"
extern const PROFILE_KEY FreePaintR;
extern const PROFILE_KEY FreePaintG;
extern const PROFILE_KEY FreePaintB;
extern const PROFILE_KEY MaskGraphicBackType;
extern const PROFILE_KEY MaskInOutTrimapAutoApply;
extern const PROFILE_KEY MaskBkColorR;
extern const PROFILE_KEY MaskBkColorG;
extern const PROFILE_KEY MaskBkColorB;
extern const PROFILE_KEY UserName;
extern const PROFILE_KEY UserEmail;
extern const PROFILE_KEY TaskHost;   // the task service's host; empty: no service
extern const PROFILE_KEY TaskPort;
extern const PROFILE_KEY TaskCAFile; // trusted certificates for the task service; empty: the system's
extern const PROFILE_KEY ExifMapAddress; // the web map page the EXIF dialog opens; empty: no map
extern const PROFILE_KEY LastPath; // key named by the caller

// The whole table, for the tests and the settings dialog.
const PROFILE_KEY* const* AllKeys(size_t* pnCount);
} // namespace Profile
