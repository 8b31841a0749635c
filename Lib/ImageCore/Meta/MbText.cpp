// Wide and multibyte text conversions.
#include "Lib/ImageCore/Meta/MbText.h"

#include <cwchar>

// Converts in two passes: the first, without a destination, checks the text and counts its bytes;
// the second writes them.
bool WideToMultiByte(const wchar_t* pszText, std::string& szOut)
{
    szOut.clear();
    if (!pszText)
        return false;
    mbstate_t state{};
    const wchar_t* pszSrc = pszText;
    size_t nBytes = wcsrtombs(nullptr, &pszSrc, 0, &state);
    if (nBytes == static_cast<size_t>(-1))
        return false;
    // One more for the terminating 0 the second pass writes; the resize drops it. "abc" counts 3,
    // uses 4 and ends as 3.
    szOut.assign(nBytes + 1, '\0');
    state = mbstate_t{};
    pszSrc = pszText;
    wcsrtombs(&szOut[0], &pszSrc, nBytes + 1, &state);
    szOut.resize(nBytes);
    return true;
}

bool MultiByteToWide(const char* pszText, std::wstring& szOut)
{
    szOut.clear();
    if (!pszText)
        return false;
    mbstate_t state{};
    const char* pszSrc = pszText;
    size_t nChars = mbsrtowcs(nullptr, &pszSrc, 0, &state);
    if (nChars == static_cast<size_t>(-1))
        return false;
    szOut.assign(nChars + 1, L'\0');
    // The second pass must start from a fresh shift state.
    state = mbstate_t{};
    pszSrc = pszText;
    mbsrtowcs(&szOut[0], &pszSrc, nChars + 1, &state);
    szOut.resize(nChars);
    return true;
}
