// A photo-list cell: its summary block made at the first write, and its registration in the live-object registry,
// which ends with it.
#include "Lib/RenderWindow/DataView/PhotoListItem.h"

#include "Lib/RenderWindow/Core/MemIDList.h"

CPhotoItem::CPhotoItem() = default;

CPhotoItem::~CPhotoItem()
{
    if (m_nMemID)
        g_MemID.InvalidMemory(m_nMemID);
}

EXIF_INFO& CPhotoItem::Exif()
{
    if (!m_pExif)
        m_pExif = std::make_unique<EXIF_INFO>();
    return *m_pExif;
}

const EXIF_INFO& CPhotoItem::GetExif() const
{
    static const EXIF_INFO s_empty;
    return m_pExif ? *m_pExif : s_empty;
}
