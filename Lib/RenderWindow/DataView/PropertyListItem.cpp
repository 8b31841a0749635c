// One row of the property list.
#include "Lib/RenderWindow/DataView/PropertyListItem.h"

CPropItem::CPropItem() = default;

CPropItem::~CPropItem()
{
    CPropItem::Free();
}

void CPropItem::Free()
{
    m_rgEnum.clear();
    CTreeNode::Free();
}
