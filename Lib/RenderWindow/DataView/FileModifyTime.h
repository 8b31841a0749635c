// FileModifyTime: a file's last modification as local time, the form the photo list's EXIF summaries keep it in. The
// list reads it for the sorts that need it and the thumbnail loaders for each file they decode. Any thread.
#pragma once

#include <string>

#include "Lib/ImageCore/Exif/SystemTime.h"

// The file's modification time (local time, milliseconds kept), or the current time when it does not exist or
// cannot be read.
_SYSTEMTIME FileModifyTime(const std::wstring& szPath);
