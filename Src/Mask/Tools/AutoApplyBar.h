// The option bar of the outline and seed tools of the in/out page: one switch that runs the page's extraction after
// every applied outline or seed, and what the tools share around it: the switch's setting, whether an extraction can
// run, and the page that runs it. The bar stands where the brushes' bar stands and looks like it.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"

class CInOutMaskPage;
class CMaskDoc;
class CMaskTool;
struct SPRITE_MES;

namespace AutoApplyBar
{
// The switch's item.
constexpr uint32_t ITEM_AUTO_APPLY = 30001;

// Creates the bar (sprite id 30000 + the tool's id) with the switch, enabled or not, and makes it the tool's option
// bar. False when the bar or its item cannot be made.
bool Create(CPanelSprite& bar, CMaskTool& tool, bool bEnabled);
// The switch shows the check box of bAutoApply and is enabled when bCanApply.
void Show(CPanelSprite& bar, bool bAutoApply, bool bCanApply);
// The per-user setting "Mask"/"InOutTrimapAutoApply" (default on), read when a tool is entered and written when it
// is left.
bool ReadSetting();
void WriteSetting(bool bAutoApply);
// An extraction can run: the document's inside and outer masks both hold a plane.
bool CanApply(const CMaskDoc* pDoc);
// The in/out page the tool's view belongs to; null without a view or on another page.
CInOutMaskPage* PageOf(const CMaskTool& tool);
} // namespace AutoApplyBar

// The switch as an outline or seed tool keeps it: its bar, whether it is on, its setting and the run it starts.
class CAutoApplySwitch
{
public:
    // The bar with the switch (AutoApplyBar::Create), disabled, showing the switch's state. False as Create.
    bool Create(CMaskTool& tool);
    // The tool is entered: the switch from the settings, then Update.
    void Enter(const CMaskDoc* pDoc);
    // The tool is left: the switch into the settings.
    void Leave();
    // A click on the switch's item toggles it and updates the bar; true when the message was that click.
    bool OnMessage(const SPRITE_MES* pMes, const CMaskDoc* pDoc);
    // The switch shows its state and is enabled when an extraction can run.
    void Update(const CMaskDoc* pDoc);
    // With the switch on and both masks present, the tool's in/out page runs its extraction (the tool stays
    // current).
    void RunIfOn(const CMaskTool& tool);

    CPanelSprite& GetPanel() { return m_Panel; }
    bool IsOn() const { return m_bOn; }

private:
    CPanelSprite m_Panel;
    bool m_bOn = true; // read at every entry; before the first, only the icon shown at creation depends on it
};
