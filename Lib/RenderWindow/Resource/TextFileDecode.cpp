// Byte-order-mark detection, strict UTF-8 with an ISO-8859-1 fall-back, and line splitting for the system's text files.
#include "Lib/RenderWindow/Resource/TextFileDecode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Lib/ImageCore/FileIo.h"
#include "Lib/ImageCore/Meta/MbText.h"

namespace
{
constexpr wchar_t REPLACEMENT_CHAR = 0xFFFD;
constexpr uint32_t MAX_CODE_POINT = 0x10FFFF;

bool IsSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. False at the first bad sequence.
bool DecodeUtf8(const uint8_t* p, size_t n, std::wstring& szOut)
{
    szOut.clear();
    // Every decoded character uses at least one byte, so n characters is the most the loop can
    // append.
    szOut.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        const uint8_t b = p[i];
        if (b < 0x80)
        {
            szOut.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        int nMore;
        uint32_t c;
        uint32_t nMin;
        // The high bits of the lead byte give the length. A stray continuation byte (0x80 to 0xBF)
        // or a byte from 0xF8 up matches no branch and fails.
        if ((b & 0xE0) == 0xC0)
        {
            nMore = 1;
            c = b & 0x1F;
            // The smallest code point that needs this length; a lower result means an overlong
            // form.
            nMin = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            nMore = 2;
            c = b & 0x0F;
            nMin = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            nMore = 3;
            c = b & 0x07;
            nMin = 0x10000;
        }
        else
            return false;
        // n - i counts the lead byte too, so it must exceed nMore, or p[i + k] would read past the
        // end.
        if (n - i <= static_cast<size_t>(nMore))
            return false;
        for (int k = 1; k <= nMore; ++k)
        {
            const uint8_t t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            c = (c << 6) | (t & 0x3F);
        }
        // C0 80 yields 0, below 0x80, and F4 90 80 80 yields 0x110000, so both fail here although
        // their bit patterns fit.
        if (c < nMin || c > MAX_CODE_POINT || IsSurrogate(c))
            return false;
        szOut.push_back(static_cast<wchar_t>(c));
        i += nMore + 1;
    }
    return true;
}

// ISO-8859-1 byte values equal the first 256 code points, so widening each byte decodes it. This
// cannot fail, which makes it usable as the last resort.
std::wstring DecodeLatin1(const uint8_t* p, size_t n)
{
    std::wstring sz(n, L'\0');
    for (size_t i = 0; i < n; ++i)
        sz[i] = static_cast<wchar_t>(p[i]);
    return sz;
}

// The caller guarantees two bytes at p. 41 00 is 0x0041 in little-endian order and 0x4100 in
// big-endian.
uint32_t ReadUnit16(const uint8_t* p, bool bBigEndian)
{
    return bBigEndian ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
}

std::wstring DecodeUtf16(const uint8_t* p, size_t n, bool bBigEndian)
{
    std::wstring sz;
    sz.reserve(n / 2);
    const size_t nUnits = n / 2;
    for (size_t i = 0; i < nUnits; ++i)
    {
        const uint32_t u = ReadUnit16(p + 2 * i, bBigEndian);
        // A high surrogate in the last unit has no partner to read and drops through to the
        // replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < nUnits)
        {
            const uint32_t v = ReadUnit16(p + 2 * (i + 1), bBigEndian);
            // When v is not a low surrogate, i stays on u, so only u is replaced and v is decoded
            // by itself in the next round.
            if (v >= 0xDC00 && v <= 0xDFFF)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The result needs a wchar_t
                // wider than 16 bits.
                sz.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                ++i;
                continue;
            }
        }
        sz.push_back(IsSurrogate(u) ? REPLACEMENT_CHAR : static_cast<wchar_t>(u));
    }
    return sz;
}

std::wstring DecodeUtf32(const uint8_t* p, size_t n, bool bBigEndian)
{
    std::wstring sz;
    sz.reserve(n / 4);
    for (size_t i = 0; i + 4 <= n; i += 4)
    {
        const uint8_t* q = p + i;
        // The bytes are widened before the shift because a plain uint8_t promotes to int, where a
        // value of 0x80 or more shifted by 24 reaches the sign bit.
        const uint32_t c = bBigEndian ? (uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3])
                                      : (uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
        sz.push_back(c > MAX_CODE_POINT || IsSurrogate(c) ? REPLACEMENT_CHAR : static_cast<wchar_t>(c));
    }
    return sz;
}

bool StartsWith(const uint8_t* p, size_t n, std::initializer_list<uint8_t> mark)
{
    if (n < mark.size())
        return false;
    size_t i = 0;
    for (uint8_t b : mark)
        if (p[i++] != b)
            return false;
    return true;
}
} // namespace

std::wstring DecodeTextBytes(const uint8_t* pData, size_t nSize)
{
    if (!pData || nSize == 0)
        return std::wstring();
    // UTF-32 LE begins like UTF-16 LE, so the four-byte marks are tested first.
    if (StartsWith(pData, nSize, {0xFF, 0xFE, 0x00, 0x00}))
        return DecodeUtf32(pData + 4, nSize - 4, false);
    if (StartsWith(pData, nSize, {0x00, 0x00, 0xFE, 0xFF}))
        return DecodeUtf32(pData + 4, nSize - 4, true);
    if (StartsWith(pData, nSize, {0xEF, 0xBB, 0xBF}))
    {
        std::wstring sz;
        if (DecodeUtf8(pData + 3, nSize - 3, sz))
            return sz;
        // One bad sequence switches the whole text, not just that spot: a valid C3 A9 elsewhere
        // then becomes the two characters U+00C3 and U+00A9.
        return DecodeLatin1(pData + 3, nSize - 3);
    }
    if (StartsWith(pData, nSize, {0xFF, 0xFE}))
        return DecodeUtf16(pData + 2, nSize - 2, false);
    if (StartsWith(pData, nSize, {0xFE, 0xFF}))
        return DecodeUtf16(pData + 2, nSize - 2, true);
    std::wstring sz;
    // UTF-8 has to be tried first, since the Latin-1 decoder accepts any bytes. On failure sz
    // holds a partial prefix and is dropped.
    if (DecodeUtf8(pData, nSize, sz))
        return sz;
    return DecodeLatin1(pData, nSize);
}

std::string EncodeUtf8(const std::wstring& szText)
{
    std::string sz;
    sz.reserve(szText.size());
    for (wchar_t wc : szText)
    {
        uint32_t c = static_cast<uint32_t>(wc);
        // Replacing before the length is chosen lets U+FFFD take the ordinary three-byte branch. A
        // negative wchar_t has become a huge unsigned value and is caught here too.
        if (c > MAX_CODE_POINT || IsSurrogate(c))
            c = REPLACEMENT_CHAR;
        if (c < 0x80)
            sz.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            // U+00E9 becomes C3 A9: the top bits 0x03 go into the lead byte, the low six bits 0x29
            // into the continuation.
            sz.push_back(static_cast<char>(0xC0 | (c >> 6)));
            sz.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            sz.push_back(static_cast<char>(0xE0 | (c >> 12)));
            sz.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            sz.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            sz.push_back(static_cast<char>(0xF0 | (c >> 18)));
            sz.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            sz.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            sz.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return sz;
}

bool ReadTextFile(const std::wstring& szPath, size_t nLimit, std::wstring& szText)
{
    // Cleared before the first possible failure, so that every false return leaves the text empty.
    szText.clear();
    std::string szMb;
    if (!WideToMultiByte(szPath.c_str(), szMb))
        return false;
    std::vector<uint8_t> rgData;
    if (!ReadFileBytes(szMb.c_str(), nLimit, rgData))
        return false;
    szText = DecodeTextBytes(rgData.data(), rgData.size());
    return true;
}

bool ReadTextFileHead(const std::wstring& szPath, size_t nMaxBytes, std::wstring& szText)
{
    szText.clear();
    std::string szMb;
    if (!WideToMultiByte(szPath.c_str(), szMb))
        return false;
    // O_NONBLOCK so that a FIFO at the path cannot stall the open; it is refused as not regular below.
    const int fd = open(szMb.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // Checking the open descriptor rather than the path ensures that the file tested is the one
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return false;
    }
    // The full limit is allocated whatever the file's size, so nMaxBytes is also the memory cost
    // of a call.
    std::vector<uint8_t> rgData(nMaxBytes);
    size_t nHave = 0;
    while (nHave < nMaxBytes)
    {
        // read may deliver fewer bytes than asked for, so the loop continues until the buffer is
        // full or a 0 marks the end of the file.
        const ssize_t nRead = read(fd, rgData.data() + nHave, nMaxBytes - nHave);
        if (nRead < 0)
        {
            close(fd);
            return false;
        }
        if (nRead == 0)
            break;
        nHave += static_cast<size_t>(nRead);
    }
    close(fd);
    // Only nHave bytes are passed on; the rest of the buffer is zero filler that would decode as
    // NUL characters.
    szText = DecodeTextBytes(rgData.data(), nHave);
    return true;
}

std::vector<std::wstring> SplitTextLines(const std::wstring& szText)
{
    std::vector<std::wstring> rgLines;
    size_t nStart = 0;
    const size_t n = szText.size();
    size_t i = 0;
    while (i < n)
    {
        const wchar_t c = szText[i];
        if (c == L'\n' || c == L'\r')
        {
            // Two line ends in a row give an empty line, so line positions match the file:
            // "a\n\nb" yields "a", "" and "b".
            rgLines.emplace_back(szText, nStart, i - nStart);
            // The pair counts as one end only in the order CR LF; LF CR is two ends with an empty
            // line between them.
            i += (c == L'\r' && i + 1 < n && szText[i + 1] == L'\n') ? 2 : 1;
            nStart = i;
        }
        else
            ++i;
    }
    // Adds a last line that has no line end. After a final line end nStart equals n, and empty
    // text yields no lines at all.
    if (nStart < n)
        rgLines.emplace_back(szText, nStart, n - nStart);
    return rgLines;
}
