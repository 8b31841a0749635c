// The album's tag writer: the file, then its index record.
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"

#include <vector>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"

PhotoTagWriter::RESULT PhotoTagWriter::AddTag(CPhotoCache& cache, const wchar_t* pszPath, const wchar_t* pszTag,
                                              const CPhotoScanThread::MetaReader& reader)
{
    if (!pszPath || GetImageFileType(pszPath) != IMAGE_TYPE_JPEG)
        return RESULT::NOT_JPEG;
    CMetaData meta;
    if (!meta.AddTagToFile(pszPath, pszTag))
        return RESULT::NOT_WRITTEN;
    // Read outside the lock; ReplaceByAppend finds the old record, clears it and appends under one hold of it.
    std::vector<uint8_t> rgRecord;
    if (CPhotoScanThread::FillPhotoData(pszPath, rgRecord, reader))
        cache.ReplaceByAppend(rgRecord);
    return RESULT::TAGGED;
}
