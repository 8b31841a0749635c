// Skin folders, default greys, and the colour-scheme file reader.
#include "Lib/RenderWindow/Resource/HalvicSkin.h"

#include <cwchar>
#include <cwctype>

#include "Lib/RenderWindow/Resource/TextFileDecode.h"

namespace
{
constexpr int CONFIG_VALUE_COUNT = 9;
// A value text this long or longer rejects the file (so four digits pass and "250\r\n" does not).
constexpr size_t MAX_VALUE_CHARS = 5;
// Enough bytes for MAX_CONFIG_CHARS characters in any encoding, mark included.
constexpr size_t CONFIG_HEAD_BYTES = CHalvicSkin::MAX_CONFIG_CHARS * 4 + 4;

const CPixel8 DEFAULT_SKIN_COLORS[CHalvicSkin::SKIN_COLOR_COUNT] = {
    CPixel8(235, 235, 235, 255), CPixel8(192, 192, 192, 255), CPixel8(140, 140, 140, 255),
    CPixel8(64, 64, 64, 255),    CPixel8(255, 255, 255, 255), CPixel8(0, 0, 0, 255),
};
const CPixel8 DEFAULT_HIGHLIGHT(120, 200, 250, 255);

std::wstring CutFolder(std::wstring sz)
{
    if (sz.size() > CHalvicSkin::MAX_FOLDER_CHARS)
        sz.resize(CHalvicSkin::MAX_FOLDER_CHARS);
    return sz;
}

// The decimal integer at the start of the value text: blanks skipped, optional sign, digits up to the first other
// character; no digits give 0.
int LeadingInt(const std::wstring& sz)
{
    size_t i = 0;
    while (i < sz.size() && std::iswspace(static_cast<wint_t>(sz[i])))
        ++i;
    bool bNegative = false;
    if (i < sz.size() && (sz[i] == L'+' || sz[i] == L'-'))
    {
        bNegative = sz[i] == L'-';
        ++i;
    }
    int nValue = 0;
    for (; i < sz.size() && sz[i] >= L'0' && sz[i] <= L'9'; ++i)
        nValue = nValue * 10 + (sz[i] - L'0'); // at most four characters: no overflow
    return bNegative ? -nValue : nValue;
}

uint8_t LowByte(int n)
{
    return static_cast<uint8_t>(static_cast<unsigned>(n) & 0xFF);
}
} // namespace

bool CHalvicSkin::IsSafeSchemeName(const wchar_t* pszScheme)
{
    if (!pszScheme || !*pszScheme)
        return false;
    const std::wstring sz(pszScheme);
    return sz.find(L'/') == std::wstring::npos && sz.find(L'\\') == std::wstring::npos &&
           sz.find(L"..") == std::wstring::npos && sz.size() <= MAX_FOLDER_CHARS;
}

void CHalvicSkin::Init(const std::wstring& szResFolder, const wchar_t* pszScheme)
{
    m_szBasicFolder = CutFolder(szResFolder + L"basic/");
    m_szSkinFolder = CutFolder(szResFolder + L"skin/");
    for (int k = 0; k < SKIN_COLOR_COUNT; ++k)
        m_rgSkinColor[k] = DEFAULT_SKIN_COLORS[k];
    if (m_clrHighlight.a == 0)
        m_clrHighlight = DEFAULT_HIGHLIGHT;
    if (!pszScheme || !*pszScheme)
        return;
    // The scheme name comes from the settings file: a name that could leave the program's folder is not used.
    if (!IsSafeSchemeName(pszScheme))
        return;
    const std::wstring szScheme(pszScheme);
    if (ReadConfigFile(CutFolder(szResFolder + L"basic." + szScheme + L"/config.txt")))
    {
        m_szBasicFolder = CutFolder(szResFolder + L"basic." + szScheme + L"/");
        m_szSkinFolder = CutFolder(szResFolder + L"skin." + szScheme + L"/");
    }
}

bool CHalvicSkin::ParseConfig(const std::wstring& szAll, SCHEME_VALUES& values)
{
    const std::wstring szText = szAll.substr(0, MAX_CONFIG_CHARS);
    const size_t n = szText.size();
    size_t i = 0;
    SCHEME_VALUES parsed;
    for (int k = 0; k < CONFIG_VALUE_COUNT; ++k)
    {
        while (i < n && szText[i] == L',')
            ++i;
        const size_t nStart = i;
        while (i < n && szText[i] != L',')
            ++i;
        if (i >= n && k + 1 < CONFIG_VALUE_COUNT)
            return false;
        if (i - nStart >= MAX_VALUE_CHARS)
            return false;
        parsed.rgValues[k] = LeadingInt(szText.substr(nStart, i - nStart));
    }
    values = parsed;
    return true;
}

void CHalvicSkin::ApplyConfig(const SCHEME_VALUES& values)
{
    for (int k = 0; k < SKIN_COLOR_COUNT; ++k)
    {
        const uint8_t v = LowByte(values.rgValues[k]);
        m_rgSkinColor[k] = CPixel8(v, v, v, 255);
    }
    if (values.rgValues[5] != 0)
        m_clrHighlight = CPixel8(LowByte(values.rgValues[6]), LowByte(values.rgValues[7]),
                                 LowByte(values.rgValues[8]), 255);
}

bool CHalvicSkin::ReadConfigFile(const std::wstring& szPath)
{
    std::wstring szText;
    if (!ReadTextFileHead(szPath, CONFIG_HEAD_BYTES, szText))
        return false;
    SCHEME_VALUES values;
    if (!ParseConfig(szText, values))
        return false;
    ApplyConfig(values);
    return true;
}
