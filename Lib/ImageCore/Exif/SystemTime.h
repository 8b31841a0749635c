// _SYSTEMTIME: a calendar date and time in eight u16 fields; a year of 0 means no date. GetTimeFromString reads the
// EXIF date text "YYYY:MM:DD HH:MM:SS" into one.
#pragma once

#include <cstdint>
#include <ctime>

struct _SYSTEMTIME
{
    uint16_t wYear = 0;         // 0: no date
    uint16_t wMonth = 0;        // 1..12
    uint16_t wDayOfWeek = 0;    // 0 Sunday
    uint16_t wDay = 0;          // 1..31
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// Reads year, month, day, hour, minute and second separated by runs of ':' and ' ' (a sixth and later separated
// number before the last is dropped; the number after the last separator run is the second). A number of 51
// characters ends the reading and is taken as the second. Day of week and milliseconds are 0. The whole record is
// zero when the text is null or a part is out of range (year outside 1980..2100, month 0 or above 12, day above 31,
// hour above 24, minute or second above 60, or any part negative).
_SYSTEMTIME GetTimeFromString(const char* pszText);

// The fields of a broken-down C time (milliseconds 0).
_SYSTEMTIME SysTimeFromTm(const struct tm& t);
