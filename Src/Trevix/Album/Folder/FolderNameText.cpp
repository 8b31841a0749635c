// Lossless conversion between file-system names and wide text.
#include "Src/Trevix/Album/Folder/FolderNameText.h"

#include <cstdint>

namespace
{
// Bytes that are not valid UTF-8 are kept as 0xDC00 + byte: lone low surrogates, never decoded from valid UTF-8.
constexpr uint32_t ESCAPE_BASE = 0xDC00;
constexpr uint32_t ESCAPE_FIRST = ESCAPE_BASE + 0x80;
constexpr uint32_t ESCAPE_LAST = ESCAPE_BASE + 0xFF;
constexpr uint32_t MAX_CODE_POINT = 0x10FFFF;

// The length of the valid UTF-8 sequence at p (at most n bytes available) and its code point; 0 when not valid.
size_t DecodeOne(const unsigned char* p, size_t n, uint32_t* pCode)
{
    const unsigned char c = p[0];
    size_t nLen;
    uint32_t nCode, nMin;
    if (c < 0x80)
    {
        *pCode = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0)
        nLen = 2, nCode = c & 0x1F, nMin = 0x80;
    else if ((c & 0xF0) == 0xE0)
        nLen = 3, nCode = c & 0x0F, nMin = 0x800;
    else if ((c & 0xF8) == 0xF0)
        nLen = 4, nCode = c & 0x07, nMin = 0x10000;
    else
        return 0;
    if (nLen > n)
        return 0;
    for (size_t i = 1; i < nLen; i++)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        nCode = (nCode << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and codes beyond Unicode are not valid UTF-8: their bytes are escaped one by one.
    if (nCode < nMin || nCode > MAX_CODE_POINT || (nCode >= 0xD800 && nCode <= 0xDFFF))
        return 0;
    *pCode = nCode;
    return nLen;
}

void EncodeOne(uint32_t c, std::string& sz)
{
    if (c < 0x80)
        sz.push_back(char(c));
    else if (c < 0x800)
    {
        sz.push_back(char(0xC0 | (c >> 6)));
        sz.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        sz.push_back(char(0xE0 | (c >> 12)));
        sz.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        sz.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        sz.push_back(char(0xF0 | (c >> 18)));
        sz.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        sz.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        sz.push_back(char(0x80 | (c & 0x3F)));
    }
}
} // namespace

std::wstring WideFromFileName(const std::string& szName)
{
    std::wstring sz;
    sz.reserve(szName.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(szName.data());
    size_t n = szName.size();
    while (n > 0)
    {
        uint32_t nCode = 0;
        size_t nLen = DecodeOne(p, n, &nCode);
        if (nLen == 0)
        {
            nCode = ESCAPE_BASE + p[0];
            nLen = 1;
        }
        sz.push_back(wchar_t(nCode));
        p += nLen;
        n -= nLen;
    }
    return sz;
}

std::string FileNameFromWide(const wchar_t* pszName)
{
    std::string sz;
    if (!pszName)
        return sz;
    for (const wchar_t* p = pszName; *p; ++p)
    {
        const uint32_t c = uint32_t(*p);
        if (c >= ESCAPE_FIRST && c <= ESCAPE_LAST)
            sz.push_back(char(c - ESCAPE_BASE));
        else if (c <= MAX_CODE_POINT)
            EncodeOne(c, sz);
        else
            sz.push_back('?'); // no code point: nothing a file name can hold
    }
    return sz;
}
