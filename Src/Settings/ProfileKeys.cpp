// The table of named settings and their defaults.
#include "Src/Settings/ProfileKeys.h"

namespace Profile
{
namespace
{
// Builds a table entry for a number. The text default is an empty string rather than null, because
// the store's text read builds a wxString from it whatever the type. Being constexpr with literal
// arguments, these builders let the entries be set up before any run-time initialiser could read
// them.
constexpr PROFILE_KEY IntKey(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault)
{
    return PROFILE_KEY{pszSection, pszKey, PROFILE_TYPE::Int, nDefault, L""};
}
// The number default of 0 is what a numeric read of such a key returns when the entry is missing.
constexpr PROFILE_KEY StringKey(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault)
{
    return PROFILE_KEY{pszSection, pszKey, PROFILE_TYPE::String, 0, pszDefault};
}
} // namespace

// Rewritten by the store at each successful start with the full path of the executable.
const PROFILE_KEY ProgramPath = StringKey(L"Program", L"Path", L"");
// Read once at start into a buffer of 64 characters, so a longer value is cut to 63.
const PROFILE_KEY ProgramSkin = StringKey(L"Program", L"Skin", L"");
const PROFILE_KEY ProgramLanguage = StringKey(L"Program", L"Language", L"");
const PROFILE_KEY ProgramAnimation = IntKey(L"Program", L"Animation", 0);
const PROFILE_KEY EditorAutoWizard = IntKey(L"Editor", L"AutoWizard", 1);
const PROFILE_KEY EditorFilmForRaw = IntKey(L"Editor", L"FilmForRAW", 1);
const PROFILE_KEY EditorDbClickForEdit = IntKey(L"Editor", L"DbClickForEdit", 0);
// A colour is three separate entries, and the store opens and parses the settings file anew for
// each one it reads or writes.
const PROFILE_KEY EditorFillR = IntKey(L"Editor", L"FillR", 0);
const PROFILE_KEY EditorFillG = IntKey(L"Editor", L"FillG", 0);
const PROFILE_KEY EditorFillB = IntKey(L"Editor", L"FillB", 0);
const PROFILE_KEY AlbumSort = IntKey(L"Album", L"Sort", 0);
const PROFILE_KEY AlbumViewMode = IntKey(L"Album", L"ViewMode", 3);
const PROFILE_KEY TextAlignment = IntKey(L"TextTool", L"Alignment", 0);
const PROFILE_KEY TextUnderline = IntKey(L"TextTool", L"Underline", 0);
const PROFILE_KEY TextItalic = IntKey(L"TextTool", L"Italic", 0);
const PROFILE_KEY TextBold = IntKey(L"TextTool", L"Bold", 0);
// The face that fontconfig on this system always has; the text tool falls back through fontconfig as well.
const PROFILE_KEY TextFont = StringKey(L"TextTool", L"Font", L"DejaVu Sans");
const PROFILE_KEY TextSize = IntKey(L"TextTool", L"Size", 20);
const PROFILE_KEY TextLinespace = IntKey(L"TextTool", L"Linespace", 20);
const PROFILE_KEY TextR = IntKey(L"TextTool", L"R", 0);
const PROFILE_KEY TextG = IntKey(L"TextTool", L"G", 0);
const PROFILE_KEY TextB = IntKey(L"TextTool", L"B", 0);
const PROFILE_KEY TextAntialias = IntKey(L"TextTool", L"Antialias", 1);
// The store replaces "%s" with the caller's argument: "Brush" gives the entry "PaintSize_Brush".
// Each argument thus has its own stored value, while all of them share the one default.
const PROFILE_KEY PaintSize = IntKey(L"PaintSettings", L"PaintSize_%s", 8);
const PROFILE_KEY PaintOpacity = IntKey(L"PaintSettings", L"PaintOpacity_%s", 100);
const PROFILE_KEY PaintSoft = IntKey(L"PaintSettings", L"PaintSoft_%s", 50);
const PROFILE_KEY FreePaintR = IntKey(L"FreePaintTool", L"R", 65535);
const PROFILE_KEY FreePaintG = IntKey(L"FreePaintTool", L"G", 65535);
const PROFILE_KEY FreePaintB = IntKey(L"FreePaintTool", L"B", 65535);
const PROFILE_KEY MaskGraphicBackType = IntKey(L"Mask", L"GraphicBackType", 0);
const PROFILE_KEY MaskInOutTrimapAutoApply = IntKey(L"Mask", L"InOutTrimapAutoApply", 1);
const PROFILE_KEY MaskBkColorR = IntKey(L"Mask", L"BkColorR", 0);
const PROFILE_KEY MaskBkColorG = IntKey(L"Mask", L"BkColorG", 0);
const PROFILE_KEY MaskBkColorB = IntKey(L"Mask", L"BkColorB", 0);
const PROFILE_KEY UserName = StringKey(L"User", L"Name", L"");
const PROFILE_KEY UserEmail = StringKey(L"User", L"Email", L"");
// The task service has no built-in host: the upload is offered only where one is set.
const PROFILE_KEY TaskHost = StringKey(L"Task", L"Host", L"");
const PROFILE_KEY TaskPort = IntKey(L"Task", L"Port", 1480);
const PROFILE_KEY TaskCAFile = StringKey(L"Task", L"CAFile", L"");
// The map service is an outside party: the EXIF dialog offers its map only where an address is set.
const PROFILE_KEY ExifMapAddress = StringKey(L"Exif", L"MapAddress", L"");
// The empty key makes the store use the caller's argument as the entry name, so this section can
// hold any number of entries. A call without an argument would leave the entry without a name.
const PROFILE_KEY LastPath = StringKey(L"Last Path", L"", L"");

// The returned array lives as long as the program and belongs to this function; callers must not
// free it.
const PROFILE_KEY* const* AllKeys(size_t* pnCount)
{
    // Kept by hand in the order of the definitions above: a new setting has to be added here as
    // well, or code that walks the table will not see it. The entries are pointers to those
    // definitions, not copies.
    static const PROFILE_KEY* const s_rgKeys[] = {
        &ProgramPath,   &ProgramSkin,     &ProgramLanguage, &ProgramAnimation,  &EditorAutoWizard,
        &EditorFilmForRaw, &EditorDbClickForEdit, &EditorFillR, &EditorFillG, &EditorFillB,
        &AlbumSort,     &AlbumViewMode,   &TextAlignment,   &TextUnderline,     &TextItalic,
        &TextBold,      &TextFont,        &TextSize,        &TextLinespace,     &TextR,
        &TextG,         &TextB,           &TextAntialias,   &PaintSize,         &PaintOpacity,
        &PaintSoft,     &FreePaintR,      &FreePaintG,      &FreePaintB,        &MaskGraphicBackType,
        &MaskInOutTrimapAutoApply, &MaskBkColorR, &MaskBkColorG, &MaskBkColorB, &UserName,
        &UserEmail,     &TaskHost,        &TaskPort,        &TaskCAFile,        &ExifMapAddress,    &LastPath,
    };
    // The count is optional, so null is accepted. It follows the array's size by itself, but works
    // only here, where the array has not yet decayed to a pointer.
    if (pnCount)
        *pnCount = sizeof(s_rgKeys) / sizeof(s_rgKeys[0]);
    return s_rgKeys;
}
} // namespace Profile
