// The modify-selection tool: its option bar.
#include "Src/Mask/ModifySelectTool.h"

#include <iterator>

#include "Src/Mask/MaskOptionBar.h"

namespace
{
// Gives the outline tool a bar without the brush item, so its items start at x 0 and the bar takes
// its own id and width. They end at 340, inside BAR_WIDTH.
const MASK_OPTION_ITEM ITEMS[] = {
    {CModifySelectTool::ITEM_RECOVER_COLOR, wxRect(0, 2, 170, 36), 1, "recovorgcolor", nullptr},
    {CModifySelectTool::ITEM_SMART_EDGE, wxRect(170, 2, 170, 36), 1, "smartedge", nullptr},
};
} // namespace

bool CModifySelectTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskSelectTool::Create(nID, pIcon, pszName) && MaskOptionBar::Create(m_Panel, *this, BAR_ID, BAR_WIDTH) &&
           MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/false);
}
