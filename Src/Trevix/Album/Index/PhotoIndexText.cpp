// The photo index's text rules: the path code that look-ups compare first, and the parsing of keyword tag texts.
// Both ignore case by Unicode's simple case mapping, taken from the "C.UTF-8" locale rather than the user's, so the
// path codes stored in the index file do not change with the language the program runs in.
#include "Src/Trevix/Album/Index/PhotoIndex.h"
#include "Src/Trevix/Album/Index/PhotoIndexLookup.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace
{
// Factors of the path code by character position (i mod 13).
constexpr uint32_t PATH_CODE_FACTORS[] = {2, 3, 5, 7, 11, 13, 17, 23, 29, 31, 37, 41, 43};
constexpr size_t PATH_CODE_FACTOR_COUNT = sizeof(PATH_CODE_FACTORS) / sizeof(PATH_CODE_FACTORS[0]);
constexpr int PATH_CODE_CHAR_SHIFT = 22;
constexpr int PATH_CODE_PRODUCT_SHIFT = 8;

// The locale whose case mapping the index uses; null when the system has no "C.UTF-8" (then the C library's current
// one serves).
locale_t CaseLocale()
{
    static const locale_t s_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return s_locale;
}

wchar_t Upper(wchar_t c)
{
    // Most path characters are ASCII: their upper case needs no table.
    if (c >= 0 && c < 0x80)
        return (c >= L'a' && c <= L'z') ? wchar_t(c - (L'a' - L'A')) : c;
    const locale_t loc = CaseLocale();
    return wchar_t(loc ? towupper_l(wint_t(c), loc) : std::towupper(wint_t(c)));
}

// The lower case of the upper case: one form for every spelling that differs only in case, also where a locale
// pairs letters its own way (the Turkish dotted and dotless i all fold to "i").
wchar_t Fold(wchar_t c)
{
    const wchar_t u = Upper(c);
    if (u >= 0 && u < 0x80)
        return (u >= L'A' && u <= L'Z') ? wchar_t(u + (L'a' - L'A')) : u;
    const locale_t loc = CaseLocale();
    return wchar_t(loc ? towlower_l(wint_t(u), loc) : std::towlower(wint_t(u)));
}

bool SameIgnoringCase(const wchar_t* pszA, const wchar_t* pszB)
{
    for (; *pszA && *pszB; ++pszA, ++pszB)
        if (Upper(*pszA) != Upper(*pszB))
            return false;
    return *pszA == *pszB;
}
} // namespace

uint32_t CPhotoCache::GetPathVerifyCode(const wchar_t* pszPath)
{
    return pszPath ? GetPathVerifyCode(pszPath, std::wcslen(pszPath)) : 0;
}

uint32_t CPhotoCache::GetPathVerifyCode(const wchar_t* pszPath, size_t nChars)
{
    uint32_t h = 0;
    uint8_t x = 0;
    for (size_t i = 0; i < nChars; ++i)
    {
        const uint32_t c = uint32_t(Upper(pszPath[i]));
        h += c << PATH_CODE_CHAR_SHIFT;
        const uint32_t t = c * PATH_CODE_FACTORS[i % PATH_CODE_FACTOR_COUNT];
        h += t << PATH_CODE_PRODUCT_SHIFT;
        x ^= uint8_t(t);
    }
    return h + x;
}

int CPhotoCache::ParseTags(const wchar_t* pszText, _TAG_* pTags, int nMax)
{
    if (!pszText || !pTags || nMax <= 0)
        return 0;
    int nCount = 0;
    const wchar_t* p = pszText;
    while (*p && nCount < nMax)
    {
        while (*p == L' ')
            ++p;
        if (!*p)
            break;
        _TAG_ word;
        int nLen = 0;
        for (; *p && *p != L' '; ++p)
            if (nLen < TAG_CHARS)
                word.szTag[nLen++] = *p;
        bool bKnown = false;
        for (int i = 0; i < nCount && !bKnown; ++i)
            bKnown = SameIgnoringCase(pTags[i].szTag, word.szTag);
        if (!bKnown)
            pTags[nCount++] = word;
    }
    return nCount;
}

std::wstring CPhotoLookup::TagKey(const wchar_t* pszWord, size_t nChars)
{
    std::wstring szKey;
    TagKey(pszWord, nChars, szKey);
    return szKey;
}

void CPhotoLookup::TagKey(const wchar_t* pszWord, size_t nChars, std::wstring& szKey)
{
    szKey.assign(pszWord, std::min(nChars, size_t(CPhotoCache::TAG_CHARS)));
    for (wchar_t& c : szKey)
        c = Fold(c);
}
