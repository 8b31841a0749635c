// CMaskFreePaint: the alpha brush of the mask tool page: paints the extraction's alpha up (the object) or, with
// Shift, down, optionally bringing back the photo's colour and re-solving the edge when a stroke ends. For now the
// tool has its option bar only (the brush item and both switches, disabled); painting comes with the brush base.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CMaskFreePaint : public CMaskTool
{
public:
    static constexpr uint32_t ITEM_RECOVER_COLOR = 30002;
    static constexpr uint32_t ITEM_SMART_EDGE = 30003;

    // The base's Create, then the option bar with its items; false when the bar or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

private:
    CPanelSprite m_Panel;
};
