// The bridge from the window library's date and time to the image core's _SYSTEMTIME.
#pragma once

#include <wx/datetime.h>

#include "Lib/ImageCore/Exif/SystemTime.h"

// Year, month (1..12), day of week (0 Sunday), day, hour, minute, second and millisecond of t in local time.
// An invalid t gives the empty record (year 0).
_SYSTEMTIME wxDateTimeToSysTime(const wxDateTime& t);
