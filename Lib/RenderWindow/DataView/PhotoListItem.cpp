// A photo-list cell: its registration in the live-object registry ends with it.
#include "Lib/RenderWindow/DataView/PhotoListItem.h"

#include "Lib/RenderWindow/Core/MemIDList.h"

CPhotoItem::CPhotoItem() = default;

CPhotoItem::~CPhotoItem()
{
    if (m_nMemID)
        g_MemID.InvalidMemory(m_nMemID);
}
