// The GPS position of an EXIF summary as the EXIF dialog shows it and opens it on a web map: the text of one
// coordinate's row, the checks a position passes before a map is opened, and the map's address. A position comes
// from the photo's file (outside input): every text is formatted from checked, bounded values. Pure functions.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/ImageCore/Exif/ExifInfo.h"

namespace ExifGps
{
// Whether a coordinate has a row: its reference letter is set and its degrees' denominator is above 0.
bool HasCoordinate(uint32_t nRef, const RATIONAL rgValue[3]);
// The row's text: the reference letter ('?' for one that is no printable letter), the degrees and the minutes
// each rounded, the seconds with three decimals and a closing double quote: "N 48*51'29.600\"". A part whose
// denominator is 0 counts as 0; parts are clamped to +-100000 so the rounding stays within an int.
std::wstring FormatCoordinate(uint32_t nRef, const RATIONAL rgValue[3]);
// The decimal degrees of a coordinate: degrees + minutes / 60 + seconds / 3600 (a part with denominator 0 is 0).
double Degrees(const RATIONAL rgValue[3]);
// The map query "%f%c,%f%c" (latitude, letter, longitude, letter; six decimals, no sign) of a position with both
// coordinates present, latitude letter N or S, longitude letter E or W, and degrees within 0..90 and 0..180. False,
// with nothing set, for any other position.
bool MapQuery(const EXIF_INFO& info, std::string* pszQuery);
// Whether the map address setting names a web address ("http://" or "https://" followed by a host, no spaces or
// control characters): anything else, an empty setting included, opens no map.
bool IsMapAddress(const std::string& szAddress);
// The text with every byte outside the unreserved set (letters, digits, "-._~") written as %XX.
std::string PercentEncode(const std::string& szText);
// The map page's address: the setting's address, then "?" (or "&" when it has a query already), "q=" and the
// percent-encoded query. False, with nothing set, when the address or the position fails the checks above.
bool MapAddress(const std::string& szAddress, const EXIF_INFO& info, std::string* pszUrl);
} // namespace ExifGps
