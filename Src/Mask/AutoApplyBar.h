// The option bar of the outline and seed tools of the in/out page: one switch that runs the page's extraction after
// every applied outline or seed. The bar stands where the brushes' bar stands and looks like it.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"

class CMaskTool;

namespace AutoApplyBar
{
// The switch's item.
constexpr uint32_t ITEM_AUTO_APPLY = 30001;

// Creates the bar (sprite id 30000 + the tool's id) with the switch, enabled or not, and makes it the tool's option
// bar. False when the bar or its item cannot be made.
bool Create(CPanelSprite& bar, CMaskTool& tool, bool bEnabled);
} // namespace AutoApplyBar
