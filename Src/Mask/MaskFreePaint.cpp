// The alpha brush: its option bar.
#include "Src/Mask/MaskFreePaint.h"

#include <iterator>

#include "Src/Mask/MaskOptionBar.h"

namespace
{
// Extends the brush bar with two text items that share an edge: the first runs from x 120 to 290,
// where the second starts. Create adds them last, once tool and bar exist.
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskFreePaint::ITEM_RECOVER_COLOR, wxRect(120, 2, 170, 36), 1, "recovorgcolor", nullptr},
    {CMaskFreePaint::ITEM_SMART_EDGE, wxRect(290, 2, 170, 36), 1, "smartedge", nullptr},
};
} // namespace

bool CMaskFreePaint::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskTool::Create(nID, pIcon, pszName) && MaskOptionBar::CreateBrushBar(m_Panel, *this, /*bEnabled=*/false) &&
           MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/false);
}
