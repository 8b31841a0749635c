// The EXIF date-text reader.
#include "Lib/ImageCore/Exif/SystemTime.h"

#include <cstdlib>
#include <limits>

namespace
{
// Characters of one number at which reading stops.
constexpr int MAX_NUMBER_CHARS = 51;
// Numbers stored before the second: year, month, day, hour, minute.
constexpr int LEADING_PARTS = 5;
// The lowest accepted year is above 0, so a successful reading can't be mistaken for the year 0
// that means no date.
constexpr int MIN_YEAR = 1980;
constexpr int MAX_YEAR = 2100;

bool IsSeparator(char c)
{
    return c == ':' || c == ' ';
}

// atoi's reading (leading digits, optional sign) without its overflow: clamped to the int range.
int ToInt(const char* pszDigits)
{
    // strtol stops at the first character that is not part of the number and gives 0 for empty
    // text, so an empty part counts as 0.
    long n = strtol(pszDigits, nullptr, 10);
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}
} // namespace

_SYSTEMTIME GetTimeFromString(const char* pszText)
{
    _SYSTEMTIME st;
    if (!pszText)
        return st;
    int rgParts[LEADING_PARTS] = {0, 0, 0, 0, 0};
    int nParts = 0;
    // The extra element holds the terminator when the loop stops at 51 characters.
    char szNumber[MAX_NUMBER_CHARS + 1];
    int nChars = 0;
    bool bInSeparator = false;
    for (const char* p = pszText; *p && nChars < MAX_NUMBER_CHARS; ++p)
    {
        if (IsSeparator(*p))
        {
            // Only the first separator of a run closes a number, so ": " counts once. A leading
            // separator stores 0 as the year, which the range check rejects.
            if (!bInSeparator)
            {
                szNumber[nChars] = 0;
                if (nParts < LEADING_PARTS)
                    rgParts[nParts] = ToInt(szNumber);
                ++nParts;
                nChars = 0;
            }
            bInSeparator = true;
            continue;
        }
        bInSeparator = false;
        szNumber[nChars++] = *p;
    }
    // No separator closes the last number, so it is still in the buffer: "2023:05:07 14:30:09"
    // fills the five parts and leaves "09" here.
    szNumber[nChars] = 0;
    int nSecond = ToInt(szNumber);

    int nYear = rgParts[0], nMonth = rgParts[1], nDay = rgParts[2], nHour = rgParts[3], nMinute = rgParts[4];
    // The check runs on the ints before narrowing, since a negative part would wrap in uint16_t.
    // Until it passes, st stays all zero.
    if (nYear < MIN_YEAR || nYear > MAX_YEAR || nMonth <= 0 || nMonth > 12 || nDay < 0 || nDay > 31 || nHour < 0 ||
        nHour > 24 || nMinute < 0 || nMinute > 60 || nSecond < 0 || nSecond > 60)
        return st;
    st.wYear = static_cast<uint16_t>(nYear);
    st.wMonth = static_cast<uint16_t>(nMonth);
    st.wDay = static_cast<uint16_t>(nDay);
    st.wHour = static_cast<uint16_t>(nHour);
    st.wMinute = static_cast<uint16_t>(nMinute);
    st.wSecond = static_cast<uint16_t>(nSecond);
    return st;
}

_SYSTEMTIME SysTimeFromTm(const struct tm& t)
{
    _SYSTEMTIME st;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    st.wYear = static_cast<uint16_t>(t.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
    st.wDay = static_cast<uint16_t>(t.tm_mday);
    st.wHour = static_cast<uint16_t>(t.tm_hour);
    st.wMinute = static_cast<uint16_t>(t.tm_min);
    st.wSecond = static_cast<uint16_t>(t.tm_sec);
    return st;
}
