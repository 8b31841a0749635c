// The one way keyword tags are given to a photo file from the album (the search tree's drop adds one, the tag
// dialog sets them all): the text is written into the JPEG's EXIF keywords, the file is read again into a fresh
// index record outside the index lock, and the record replaces the path's current one under a single hold of the
// lock (its valid bit cleared, the new one appended), so the scan thread never sees the path without a record or
// with two valid ones.
// Threads: main thread; the scan thread may write the index meanwhile.
#pragma once

#include <string>

#include "Src/Trevix/Album/Index/PhotoScanThread.h"

class CPhotoCache;

namespace PhotoTagWriter
{
enum class RESULT
{
    TAGGED,     // the file holds the tag (written now, or one of its keywords already)
    NOT_JPEG,   // only JPEG files take tags; nothing done
    NOT_WRITTEN, // the tag could not be written into the file; nothing changed
};

// Gives the file the tag and re-indexes it in the cache. A file whose new record cannot be read keeps its old one.
RESULT AddTag(CPhotoCache& cache, const wchar_t* pszPath, const wchar_t* pszTag,
              const CPhotoScanThread::MetaReader& reader = {});
// Replaces the file's whole keyword text (an empty text removes its keywords) and re-indexes it in the cache when one
// is given, as AddTag does.
RESULT SetTags(CPhotoCache* pCache, const wchar_t* pszPath, const std::wstring& szTags,
               const CPhotoScanThread::MetaReader& reader = {});
} // namespace PhotoTagWriter
