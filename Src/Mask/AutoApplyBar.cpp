// The outline and seed tools' option bar.
#include "Src/Mask/AutoApplyBar.h"

#include <iterator>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Mask/MaskOptionBar.h"
#include "Src/Mask/MaskTool.h"

namespace
{
const MASK_OPTION_ITEM ITEMS[] = {
    {AutoApplyBar::ITEM_AUTO_APPLY, wxRect(0, 2, 260, 36), 1, "autoapply", "autoapplytip"},
};
} // namespace

namespace AutoApplyBar
{
bool Create(CPanelSprite& bar, CMaskTool& tool, bool bEnabled)
{
    // Adding the tool's id to the base gives tools with different ids different bar ids; on
    // failure the bar's look and items are left alone.
    if (!MaskOptionBar::Create(bar, tool, MaskOptionBar::BAR_ID_BASE + tool.GetID(), MaskOptionBar::BRUSH_BAR_WIDTH))
        return false;
    bar.SetBackground(false);
    bar.SetMinBackgroundLight(g_App.m_Skin.m_rgSkinColor[MaskOptionBar::BRUSH_PLATE_SKIN_GREY].GetGray2());
    // The count comes from the table, so a row added to ITEMS needs no change here.
    return MaskOptionBar::AddItems(bar, ITEMS, std::size(ITEMS), bEnabled);
}
} // namespace AutoApplyBar
