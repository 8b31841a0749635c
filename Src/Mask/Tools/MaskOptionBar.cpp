// The mask tools' option bars.
#include "Src/Mask/Tools/MaskOptionBar.h"

#include <iterator>

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Lib/RenderWindow/Window/RenderWindow.h"
#include "Src/Mask/Tools/MaskTool.h"

namespace
{
// The table holds string-table keys rather than texts: AddItems looks them up with Str when a bar
// is built.
const MASK_OPTION_ITEM BRUSH_ITEMS[] = {
    {MaskOptionBar::ITEM_BRUSH, wxRect(0, 2, 120, 36), 1, "setbrushshort", "setbrush"},
};
} // namespace

namespace MaskOptionBar
{
bool Create(CPanelSprite& bar, CMaskTool& tool, unsigned int nSpriteID, int nWidth)
{
    CRenderCore* pWnd = tool.m_pToolControl ? tool.m_pToolControl->GetTopWnd() : g_pMainWindow;
    if (!pWnd || !bar.Create(nullptr, pWnd, nSpriteID, wxRect(0, 0, nWidth, HEIGHT), Z_ORDER))
        return false;
    // Set only once the sprite exists, so a failed creation leaves the tool's previous option bar
    // pointer as it was.
    tool.m_pOptionBar = &bar;
    return true;
}

bool CreateBrushBar(CPanelSprite& bar, CMaskTool& tool, bool bEnabled)
{
    // The sprite id follows the tool's id, so that must be set before this call: tool 7 gets bar
    // 30007.
    if (!Create(bar, tool, BAR_ID_BASE + tool.GetID(), BRUSH_BAR_WIDTH))
        return false;
    bar.SetBackground(false);
    bar.SetMinBackgroundLight(g_App.m_Skin.m_rgSkinColor[BRUSH_PLATE_SKIN_GREY].GetGray2());
    return AddItems(bar, BRUSH_ITEMS, std::size(BRUSH_ITEMS), bEnabled);
}

bool AddItems(CPanelSprite& bar, const MASK_OPTION_ITEM* rgItems, size_t nItems, bool bEnabled)
{
    for (size_t i = 0; i < nItems; ++i)
    {
        const MASK_OPTION_ITEM& item = rgItems[i];
        // A null key is passed on as a null text without a lookup. Items added before a failing
        // one stay in the bar.
        if (!bar.AddItem(item.nID, item.rect, item.nKind, item.pszTextKey ? Str(item.pszTextKey) : nullptr,
                         item.pszTipKey ? Str(item.pszTipKey) : nullptr, nullptr))
            return false;
        bar.EnableItem(item.nID, bEnabled);
    }
    return true;
}

bool LoadCheckIcons(CHalvicImageList& icons)
{
    icons.Free();
    // Size must exceed the checked cell's index: a strip with one cell gives 1 > 1 and is refused,
    // two cells pass.
    return icons.Create(g_App.m_BasicRes.GetResourcePath(L"checkbox.png").c_str(), CHECK_CELL_WIDTH) &&
           icons.Size() > static_cast<int>(CHECK_CELL_ON);
}

void ShowCheck(CPanelSprite& bar, uint32_t nItem, const CHalvicImageList& icons, bool bChecked)
{
    // The same test as in LoadCheckIcons keeps the index valid: after a failed load the item's
    // icon is simply left alone.
    if (icons.Size() > static_cast<int>(CHECK_CELL_ON))
        bar.SetItemIcon(nItem, icons[bChecked ? CHECK_CELL_ON : CHECK_CELL_OFF]);
}
} // namespace MaskOptionBar
