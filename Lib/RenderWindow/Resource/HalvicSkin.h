// The skin: where the interface pictures come from (basic and skin folders, or a colour scheme's own pair) and the
// colours the interface paints with (six greys and the highlight). Set up once on the main thread during the
// resource initialisation, then only read, from any thread.
#pragma once

#include <string>

#include "Lib/ImageCore/HalvicImage.h"

// The nine numbers of a colour-scheme file, in file order: skin colours 0 to 5, then the highlight's red, green
// and blue.
struct SCHEME_VALUES
{
    int rgValues[9] = {};
};

class CHalvicSkin
{
public:
    static constexpr int SKIN_COLOR_COUNT = 6;
    // Folder fields hold at most this many characters; longer results are cut.
    static constexpr size_t MAX_FOLDER_CHARS = 511;
    // Only the start of a scheme file counts.
    static constexpr size_t MAX_CONFIG_CHARS = 4096;

    std::wstring m_szSkinFolder;  // skin pictures (window frame, caption buttons); ends in "/"
    std::wstring m_szBasicFolder; // basic pictures and "resource.txt"; ends in "/"
    CPixel8 m_rgSkinColor[SKIN_COLOR_COUNT]; // greys 0..5; all zero until Init
    CPixel8 m_clrHighlight;                  // accent colour; alpha 0 means not set yet

    CHalvicSkin() = default;

    // Sets the default folders below szResFolder (which ends in "/") and the default colours, then, for a scheme
    // name, reads "basic.<scheme>/config.txt" and on success switches to that scheme's folders and colours. A
    // missing, unreadable or rejected file, or a scheme name that is not a plain folder-name part, falls back
    // silently to the defaults.
    void Init(const std::wstring& szResFolder, const wchar_t* pszScheme);

    // Reads the scheme file and applies its values; false (nothing changed) when it does not open or is rejected.
    bool ReadConfigFile(const std::wstring& szPath);
    // Applies parsed values: greys from the first six (low 8 bits, opaque), the highlight from the last three only
    // when the sixth value is not 0.
    void ApplyConfig(const SCHEME_VALUES& values);

    // Parses the text of a scheme file (nine comma-separated decimal values); false when it is rejected.
    static bool ParseConfig(const std::wstring& szText, SCHEME_VALUES& values);
    // True for a name usable as the <scheme> part of a folder name: not empty, no path separator, no "..".
    static bool IsSafeSchemeName(const wchar_t* pszScheme);
};
