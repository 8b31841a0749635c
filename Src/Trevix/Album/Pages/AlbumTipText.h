// The camera-data summary of the album's photo list: how a photo's summary is taken from its photo index record
// (before any file is opened) and the text of the tip shown over a hovered thumbnail. Pure functions: no window.
#pragma once

#include <string>

#include "Lib/ImageCore/Exif/ExifInfo.h"

struct PHOTO_DATA;

// The tip's text and where it goes: the number of lines after the first (the tip rises by 14 pixels a line).
struct ALBUM_TIP
{
    std::wstring szText;
    int nLines = 0;
};

// The tip's texts from the string table: the flash word and the two date formats (three and five whole numbers).
struct ALBUM_TIP_WORDS
{
    std::wstring szFlash;
    std::wstring szShotTime;
    std::wstring szLastModify;
};

// Rows and room of the tip: the whole text, one line and one value piece, in characters.
constexpr size_t ALBUM_TIP_MAX = 1023;
constexpr size_t ALBUM_TIP_LINE_MAX = 511;
constexpr size_t ALBUM_TIP_NAME_MAX = 49;
// The tip stands this far above the badge, and rises by ALBUM_TIP_LINE_HEIGHT for each line after the first.
constexpr int ALBUM_TIP_LINE_HEIGHT = 14;
constexpr int ALBUM_TIP_GAP = 10;

// The summary of a photo the index knows: everything cleared, the size; with camera data also the colour space,
// exposure time, flash, ISO speed (0xFFFF when unknown), F-number, file length and the shot date at midnight. The
// modification time is the caller's (it comes from the file).
void SummaryFromIndex(const PHOTO_DATA& head, EXIF_INFO& info);

// The exposure time as the tip writes it: above one second with one decimal ("2.0 "), otherwise a fraction whose
// numerator below the denominator becomes 1 over the whole quotient ("10/300" -> "1/30 ", "1/1" stays).
std::wstring ExposureText(const RATIONAL& exposure);

// The tip of a photo item: its name, its size (and file length, when known), the camera line (F-number, exposure,
// ISO, flash; left out when empty), the shot date and the modification time. Dates are formatted with the words'
// formats through the safe formatter, so a broken translation never reaches printf.
ALBUM_TIP BuildAlbumTip(const std::wstring& szName, const EXIF_INFO& info, const ALBUM_TIP_WORDS& words);
