// The spill brush: its option bar.
#include "Src/Mask/MaskDesatTool.h"

#include <iterator>

#include "Src/Mask/MaskOptionBar.h"

namespace
{
// Builds the spill brush's option bar from a table of three 36-pixel cells that abut at x 120, 156
// and 192. Create chains its steps with &&, so the first failure skips the rest and returns false.
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskDesatTool::ITEM_SOURCE_HUE, wxRect(120, 2, 36, 36), 2, nullptr, "maskDesatHue"},
    {CMaskDesatTool::ITEM_TO_LABEL, wxRect(156, 2, 36, 36), 3, "maskto", nullptr},
    {CMaskDesatTool::ITEM_TARGET_COLOR, wxRect(192, 2, 36, 36), 2, nullptr, "maskDesatTo"},
};
} // namespace

bool CMaskDesatTool::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    return CMaskTool::Create(nID, pIcon, pszName) && MaskOptionBar::CreateBrushBar(m_Panel, *this, /*bEnabled=*/false) &&
           MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/false);
}
