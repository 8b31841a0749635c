// CPhotoItem: one cell of the photo list: a photo or a sub-folder with its path, its image type and its EXIF summary,
// entered in g_MemID so the thumbnail loaders can tell whether it still lives before they write its picture.
// The summary block (over a kilobyte) is made at its first write: a listing of thousands of entries makes blocks only
// for the cells drawn and the photos the index knows.
// Threads: as CListItem; the EXIF summary is written by a loader under CHelpLoaderLock, and made, read and written by
// anyone else under that lock too (or before the item is listed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/Exif/ExifInfo.h"
#include "Lib/RenderWindow/DataView/ListSpriteItem.h"

class CPhotoItem : public CListItem
{
public:
    // The kind of a folder entry; files carry their image type (CImageCodec::GetImageType, 1 to 8).
    static constexpr int KIND_FOLDER = -2;

    CPhotoItem();
    // Leaves g_MemID when it has not left yet.
    ~CPhotoItem() override;

    bool IsFolder() const { return m_nKind == KIND_FOLDER; }
    // The EXIF summary to fill, made empty at the first call; its address stays until the item is deleted (a loader
    // task holds it).
    EXIF_INFO& Exif();
    // The summary to read: an empty one (every value unset) while none was made.
    const EXIF_INFO& GetExif() const;
    bool HasFileTime() const { return m_pExif && m_pExif->m_FileTime.wYear != 0; }

    uint32_t m_nMemID = 0;   // the entry in g_MemID; loader tasks and message 2369 name the item by it
    std::wstring m_szPath;   // the file, or the folder ending in "/"; kept whole, since a cut path names another file
    int m_nKind = 0;         // KIND_FOLDER or the image type
    bool m_bMetaData = false; // a subclass shows the EXIF badge whatever the summary holds
    wxRect m_rcBadge;        // where the EXIF badge was drawn (canvas coordinates); empty when none

private:
    std::unique_ptr<EXIF_INFO> m_pExif; // filled by the loader or by a subclass; null until the first write
};
