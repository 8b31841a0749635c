// The re-matte brush: its option bar.
#include "Src/Mask/MaskReMatte.h"

#include <iterator>

#include "Src/Mask/MaskOptionBar.h"

namespace
{
// The mode items and the reset item; the swatches are laid out in two rows of CMaskReMatte::SWATCHES.
const MASK_OPTION_ITEM ITEMS[] = {
    {CMaskReMatte::ITEM_REMATTE, wxRect(120, 2, 100, 36), 2, "rematte", "rematpaint"},
    {CMaskReMatte::ITEM_PICK_FORE, wxRect(220, 2, 37, 18), 2, "maskmattefore", "rematsetfore"},
    {CMaskReMatte::ITEM_PICK_BACK, wxRect(220, 20, 37, 18), 2, "maskmattebk", "rematsetbk"},
};
// The left edge, 385, is where the swatch rows end: 277 + 6 x 18. A change to SWATCHES,
// SWATCH_LEFT or SWATCH_SIDE has to move this item too, or they overlap or leave a gap.
const MASK_OPTION_ITEM RESET_ITEM = {CMaskReMatte::ITEM_RESET, wxRect(385, 2, 100, 36), 1, "rematreset", nullptr};
constexpr int SWATCH_LEFT = 277;
constexpr int SWATCH_SIDE = 18;
constexpr int FORE_ROW_TOP = 2;
// One SWATCH_SIDE below the first row (2 + 18), level with the ITEM_PICK_BACK item, so each row
// lines up with its own pick item.
constexpr int BACK_ROW_TOP = 20;
} // namespace

bool CMaskReMatte::Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName)
{
    if (!CMaskTool::Create(nID, pIcon, pszName) || !MaskOptionBar::CreateBrushBar(m_Panel, *this, /*bEnabled=*/false) ||
        !MaskOptionBar::AddItems(m_Panel, ITEMS, std::size(ITEMS), /*bEnabled=*/false))
        return false;
    // Each pass adds one column, a fore swatch above a back swatch. The last, i = 5, sits at x 367
    // with ids 30035 and 30055; beyond 20 columns the fore ids would run into ITEM_FIRST_BACK.
    for (int i = 0; i < SWATCHES; ++i)
    {
        const int x = SWATCH_LEFT + SWATCH_SIDE * i;
        const MASK_OPTION_ITEM rgSwatches[] = {
            {ITEM_FIRST_FORE + uint32_t(i), wxRect(x, FORE_ROW_TOP, SWATCH_SIDE, SWATCH_SIDE), 1, nullptr, "maskmattecolortip"},
            {ITEM_FIRST_BACK + uint32_t(i), wxRect(x, BACK_ROW_TOP, SWATCH_SIDE, SWATCH_SIDE), 1, nullptr, "maskmattecolortip"},
        };
        if (!MaskOptionBar::AddItems(m_Panel, rgSwatches, std::size(rgSwatches), /*bEnabled=*/false))
            return false;
    }
    return MaskOptionBar::AddItems(m_Panel, &RESET_ITEM, 1, /*bEnabled=*/false);
}
