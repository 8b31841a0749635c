// Maker-note ISO parse. The position is an offset into the note; a move or read that would leave the note ends
// the parse, so a hostile note can point anywhere without being followed.
#include "Lib/ImageCore/Meta/MakerNote.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int HEADER_BYTES = 10;
constexpr int ENTRY_BYTES = 12;
constexpr unsigned MAX_ENTRIES = 100;
constexpr uint16_t TIFF_MAGIC = 42;
constexpr uint16_t TAG_NIKON_ISO = 2;
constexpr uint16_t TAG_SHOT_INFO = 4;
constexpr uint32_t SHOT_INFO_MIN_COUNT = 27;
constexpr uint32_t SHOT_INFO_MAX_COUNT = 34;
constexpr int SHOT_INFO_BASE_ISO = 2; // index of the base-ISO code in the shot-information array
constexpr uint16_t SHOT_INFO_NO_VALUE = 0x7FFF;

// Headers whose notes carry no table this parse understands.
const char* const SKIPPED_HEADERS[] = {"KDK", "VER", "IIII", "MMMM", "KC", "MLY"};

// Keeps 0 <= nPos <= nLen. A position equal to nLen is allowed and simply has no bytes left. At()
// checks nothing, so a Has() for the bytes to be read must come first.
struct NOTE_CURSOR
{
    const unsigned char* pData;
    int nLen; // whole note
    int nPos; // offset of p

    bool Move(int nDelta)
    {
        // Summed in 64 bits, so a large delta cannot overflow before it is tested.
        long long nNew = static_cast<long long>(nPos) + nDelta;
        if (nNew < 0 || nNew > nLen)
            return false;
        nPos = static_cast<int>(nNew);
        return true;
    }
    // Subtracting cannot overflow because nPos never exceeds nLen; nPos + nBytes could.
    bool Has(int nBytes) const { return nBytes >= 0 && nLen - nPos >= nBytes; }
    const unsigned char* At() const { return pData + nPos; }
};

// A prefix test: "KDK" also matches "KDK01". The strcmp tests in the parse need the whole header
// text to be equal.
bool BeginsWith(const char* pszHeader, const char* pszName)
{
    return strncmp(pszHeader, pszName, strlen(pszName)) == 0;
}
} // namespace

uint16_t get2(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t get4(const unsigned char* p)
{
    // Each byte is widened before its shift; as an int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

void ParseMakerNoteIso(const unsigned char* pData, int nLen, SHORTNUM& iso)
{
    if (!pData || nLen < HEADER_BYTES)
        return;
    // The header read as a text up to its first zero byte, within its 10 bytes.
    char szHeader[HEADER_BYTES + 1] = {};
    // The eleventh byte stays 0 and ends the text when the ten copied bytes hold no zero.
    memcpy(szHeader, pData, HEADER_BYTES);
    NOTE_CURSOR cur{pData, nLen, HEADER_BYTES};
    if (!cur.Has(2))
        return;
    for (const char* pszSkip : SKIPPED_HEADERS)
        if (BeginsWith(szHeader, pszSkip))
            return;
    bool bNikon = false;
    bool bMoved = true;
    // The header decides where the entry table starts. From offset 10 the moves below lead to 12,
    // 8 or 6; an unknown header means a table at offset 0. This first branch follows an offset
    // stored in the note instead.
    if (!strcmp(szHeader, "Nikon"))
    {
        bNikon = true;
        if (!cur.Move(2) || !cur.Has(2) || get2(cur.At()) != TIFF_MAGIC)
            return;
        if (!cur.Move(2) || !cur.Has(4))
            return;
        uint32_t nOffset = get4(cur.At());
        // This bound also keeps the cast to int below from turning negative.
        if (nOffset > static_cast<uint32_t>(nLen))
            return;
        // The offset counts from byte 10, while the cursor stands at 14, hence the 4 taken off: an
        // offset of 8 leads to 14 + 8 - 4 = 18.
        bMoved = cur.Move(static_cast<int>(nOffset) - 4);
    }
    else if (!strcmp(szHeader, "OLYMPUS") || BeginsWith(szHeader, "FUJIFILM") || BeginsWith(szHeader, "SONY") ||
             !strcmp(szHeader, "Panasonic"))
        bMoved = cur.Move(2);
    else if (!strcmp(szHeader, "OLYMP") || !strcmp(szHeader, "LEICA") || !strcmp(szHeader, "Ricoh") ||
             !strcmp(szHeader, "EPSON"))
        bMoved = cur.Move(-2);
    else if (!strcmp(szHeader, "AOC") || !strcmp(szHeader, "QVC"))
        bMoved = cur.Move(-4);
    else
        cur.nPos = 0;
    if (!bMoved || !cur.Has(2))
        return;
    unsigned nEntries = get2(cur.At());
    if (nEntries > MAX_ENTRIES)
        return;
    cur.Move(2);
    // The step cannot fail, since the check in the body has already proved that 12 bytes are
    // there.
    for (unsigned i = 0; i < nEntries; ++i, cur.Move(ENTRY_BYTES))
    {
        if (!cur.Has(ENTRY_BYTES))
            return;
        // The tag is at byte 0, the count at 4 and the value field at 8; the format at byte 2 is
        // not looked at.
        const unsigned char* pEntry = cur.At();
        uint16_t nTag = get2(pEntry);
        uint32_t nCount = get4(pEntry + 4);
        uint32_t nValue = get4(pEntry + 8);
        if (nTag == TAG_NIKON_ISO && bNikon && !iso.IsSet())
        {
            iso.nValue = static_cast<uint16_t>(nValue & 0xFFFF);
            return;
        }
        if (nTag == TAG_SHOT_INFO && nCount >= SHOT_INFO_MIN_COUNT && nCount <= SHOT_INFO_MAX_COUNT)
        {
            // The sum can wrap for a huge nValue, but the first test below rejects such a value
            // before nAt matters.
            uint32_t nAt = nValue + 2u * SHOT_INFO_BASE_ISO;
            if (nValue < static_cast<uint32_t>(nLen) && nAt + 2 <= static_cast<uint32_t>(nLen) && !iso.IsSet())
            {
                uint16_t v = get2(pData + nAt);
                if (v != SHOT_INFO_NO_VALUE)
                {
                    // A code of 160 gives 50 * 2^(5 - 4) = 100 and 128 gives 50. Fractions are cut
                    // off, and a result that reaches UNSET is not stored.
                    double dIso = 50.0 * std::pow(2.0, v / 32.0 - 4.0);
                    if (dIso >= 0 && dIso < SHORTNUM::UNSET)
                        iso.nValue = static_cast<uint16_t>(dIso);
                }
            }
            // The first entry that fits ends the parse, even when it gave no usable value.
            return;
        }
    }
}
