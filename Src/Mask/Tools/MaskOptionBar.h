// The option bars of the mask tools: a panel of the tool's own controls, made on the window with no parent (the mask
// view adopts it into its top bar while the tool is current), filled from a table of items. The tools that still
// wait for their behaviour show their items disabled.
// Threads: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"

class CMaskTool;

// One item of an option bar; the texts are string-table keys (null: none).
struct MASK_OPTION_ITEM
{
    uint32_t nID;
    wxRect rect;
    uint8_t nKind;
    const char* pszTextKey;
    const char* pszTipKey;
};

namespace MaskOptionBar
{
// Sprite ids: a brush's bar is BAR_ID_BASE + the tool's id; its items are numbered from FIRST_ITEM.
constexpr unsigned int BAR_ID_BASE = 30000;
constexpr uint32_t FIRST_ITEM = 30001;
constexpr int Z_ORDER = 5;
constexpr int HEIGHT = 40;
// The brushes' bar: 600 pixels wide, no background, plates from the skin's sixth grey, and the brush item.
constexpr int BRUSH_BAR_WIDTH = 600;
constexpr int BRUSH_PLATE_SKIN_GREY = 5;
constexpr uint32_t ITEM_BRUSH = FIRST_ITEM;
// The switches' check-box strip "checkbox.png": cells this wide, the unchecked cell and the checked one.
constexpr int CHECK_CELL_WIDTH = 20;
constexpr unsigned CHECK_CELL_OFF = 0;
constexpr unsigned CHECK_CELL_ON = 1;

// Creates the bar on the window of the tool's control (the program's main window when the tool has none yet) at
// (0, 0, nWidth, HEIGHT) and makes it the tool's option bar. False when there is no window or the sprite fails.
bool Create(CPanelSprite& bar, CMaskTool& tool, unsigned int nSpriteID, int nWidth);
// The brushes' bar with its brush item, enabled or not.
bool CreateBrushBar(CPanelSprite& bar, CMaskTool& tool, bool bEnabled);
// Appends the items, each enabled or not; false at the first item that cannot be added.
bool AddItems(CPanelSprite& bar, const MASK_OPTION_ITEM* rgItems, size_t nItems, bool bEnabled);
// Loads the check-box strip into icons (emptied first); false when it does not load or lacks the checked cell.
bool LoadCheckIcons(CHalvicImageList& icons);
// The switch's item shows the checked or the unchecked cell.
void ShowCheck(CPanelSprite& bar, uint32_t nItem, const CHalvicImageList& icons, bool bChecked);
} // namespace MaskOptionBar
