// The album's tag writer: the file, then its index record.
#include "Src/Trevix/Album/Index/PhotoTagWriter.h"

#include <vector>

#include "Lib/ImageCore/ImageFileType.h"
#include "Lib/ImageCore/Meta/MetaData.h"
#include "Src/Trevix/Album/Index/PhotoIndex.h"

namespace
{
// Reads the written file into a fresh record outside the lock; ReplaceByAppend finds the old record, clears it and
// appends under one hold of it. A record that cannot be read leaves the old one.
void Reindex(CPhotoCache& cache, const wchar_t* pszPath, const CPhotoScanThread::MetaReader& reader)
{
    std::vector<uint8_t> rgRecord;
    if (CPhotoScanThread::FillPhotoData(pszPath, rgRecord, reader))
        cache.ReplaceByAppend(rgRecord);
}
} // namespace

PhotoTagWriter::RESULT PhotoTagWriter::AddTag(CPhotoCache& cache, const wchar_t* pszPath, const wchar_t* pszTag,
                                              const CPhotoScanThread::MetaReader& reader)
{
    if (!pszPath || GetImageFileType(pszPath) != IMAGE_TYPE_JPEG)
        return RESULT::NOT_JPEG;
    CMetaData meta;
    if (!meta.AddTagToFile(pszPath, pszTag))
        return RESULT::NOT_WRITTEN;
    Reindex(cache, pszPath, reader);
    return RESULT::TAGGED;
}

PhotoTagWriter::RESULT PhotoTagWriter::SetTags(CPhotoCache* pCache, const wchar_t* pszPath, const std::wstring& szTags,
                                               const CPhotoScanThread::MetaReader& reader)
{
    if (!pszPath || GetImageFileType(pszPath) != IMAGE_TYPE_JPEG)
        return RESULT::NOT_JPEG;
    CMetaData meta;
    if (!meta.FromFile(pszPath))
        return RESULT::NOT_WRITTEN;
    meta.m_Info.m_strKeywords = szTags.c_str();
    if (!meta.SaveKeywordsToFile(pszPath))
        return RESULT::NOT_WRITTEN;
    if (pCache)
        Reindex(*pCache, pszPath, reader);
    return RESULT::TAGGED;
}
