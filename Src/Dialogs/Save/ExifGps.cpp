// The GPS texts and the map address of the EXIF dialog.
#include "Src/Dialogs/Save/ExifGps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
// A part of a coordinate is clamped to this magnitude before it is rounded, so any rational of the file formats
// into an int.
constexpr double PART_LIMIT = 100000.0;
constexpr double MAX_LATITUDE = 90.0;
constexpr double MAX_LONGITUDE = 180.0;
// The longest text that clamped parts can give is 28 characters, such as a letter with -99999
// degrees, -99999 minutes and -100000.000 seconds, so the terminator fits too.
constexpr int COORDINATE_CHARS = 64;
constexpr int QUERY_CHARS = 64;

double Part(const RATIONAL& r)
{
    return std::clamp(r.GetDouble(), -PART_LIMIT, PART_LIMIT);
}

// 51.5 gives 52 and 51.49 gives 51. The argument must already lie within the int range, as Part
// ensures, because converting a larger double is undefined.
int Rounded(double d)
{
    // The Part's rounding: value + 0.5, truncated.
    return static_cast<int>(d + 0.5);
}

// The whole 32-bit value is compared, not its low byte: 0x14E ends in the byte of 'N' but still
// shows '?'.
wchar_t ShownLetter(uint32_t nRef)
{
    return (nRef >= 'A' && nRef <= 'Z') || (nRef >= 'a' && nRef <= 'z') ? static_cast<wchar_t>(nRef) : L'?';
}

// A coordinate fit for the map: present, with one of its axis's letters and within its range.
bool MapCoordinate(uint32_t nRef, const RATIONAL rgValue[3], char cPositive, char cNegative, double dMax,
                   double* pdDegrees)
{
    // Comparing all 32 bits with the two letters also means that MapQuery can later cast the
    // reference to char without losing anything.
    if (!ExifGps::HasCoordinate(nRef, rgValue) || (nRef != static_cast<uint32_t>(cPositive) &&
                                                   nRef != static_cast<uint32_t>(cNegative)))
        return false;
    const double d = ExifGps::Degrees(rgValue);
    // The sum is checked, not the single parts: 90 degrees and 1 second is already above 90 and
    // fails. A negative sum fails because the letter alone carries the direction.
    if (!std::isfinite(d) || d < 0 || d > dMax)
        return false;
    *pdDegrees = d;
    return true;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
} // namespace

bool ExifGps::HasCoordinate(uint32_t nRef, const RATIONAL rgValue[3])
{
    return nRef != 0 && rgValue[0].nDenominator > 0;
}

std::wstring ExifGps::FormatCoordinate(uint32_t nRef, const RATIONAL rgValue[3])
{
    wchar_t sz[COORDINATE_CHARS];
    std::swprintf(sz, COORDINATE_CHARS, L"%lc %d*%d'%.3f\"", static_cast<wint_t>(ShownLetter(nRef)),
                  Rounded(Part(rgValue[0])), Rounded(Part(rgValue[1])), Part(rgValue[2]));
    return sz;
}

double ExifGps::Degrees(const RATIONAL rgValue[3])
{
    // 48 degrees, 51 minutes and 29.6 seconds give 48 + 0.85 + 0.008222 = 48.858222.
    return rgValue[0].GetDouble() + rgValue[1].GetDouble() / 60.0 + rgValue[2].GetDouble() / 3600.0;
}

bool ExifGps::MapQuery(const EXIF_INFO& info, std::string* pszQuery)
{
    double dLatitude = 0;
    double dLongitude = 0;
    // Both coordinates go into locals first, so a bad longitude leaves the caller's string
    // untouched.
    if (!MapCoordinate(info.m_nLatitudeRef, info.m_Latitude, 'N', 'S', MAX_LATITUDE, &dLatitude) ||
        !MapCoordinate(info.m_nLongitudeRef, info.m_Longitude, 'E', 'W', MAX_LONGITUDE, &dLongitude))
        return false;
    char sz[QUERY_CHARS];
    std::snprintf(sz, QUERY_CHARS, "%f%c,%f%c", dLatitude, static_cast<char>(info.m_nLatitudeRef), dLongitude,
                  static_cast<char>(info.m_nLongitudeRef));
    *pszQuery = sz;
    return true;
}

bool ExifGps::IsMapAddress(const std::string& szAddress)
{
    size_t nHost = 0;
    // At most one scheme can match, since they differ at the fifth character. The comparison is
    // case-sensitive.
    for (const char* pszScheme : {"https://", "http://"})
        if (szAddress.compare(0, std::char_traits<char>::length(pszScheme), pszScheme) == 0)
            nHost = std::char_traits<char>::length(pszScheme);
    // A scheme with nothing behind it, or with a third slash where the host belongs, is refused.
    if (nHost == 0 || nHost >= szAddress.size() || szAddress[nHost] == '/')
        return false;
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would count as control characters.
    return std::none_of(szAddress.begin(), szAddress.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

std::string ExifGps::PercentEncode(const std::string& szText)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string sz;
    for (const char ch : szText)
    {
        // The table lookups below need a value of 0..255; a negative char would index before the
        // table.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
        {
            sz.push_back(ch);
            continue;
        }
        // The comma of a map query is 0x2C: the high half gives '2', the low half 'C', so it
        // becomes %2C.
        sz.push_back('%');
        sz.push_back(HEX[c >> 4]);
        sz.push_back(HEX[c & 0x0F]);
    }
    return sz;
}

bool ExifGps::MapAddress(const std::string& szAddress, const EXIF_INFO& info, std::string* pszUrl)
{
    std::string szQuery;
    if (!IsMapAddress(szAddress) || !MapQuery(info, &szQuery))
        return false;
    const char cJoin = szAddress.find('?') == std::string::npos ? '?' : '&';
    *pszUrl = szAddress + cJoin + "q=" + PercentEncode(szQuery);
    return true;
}
