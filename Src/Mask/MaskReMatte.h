// CMaskReMatte: the re-matte brush of the mask tool page: picked background (and object) colours decide the alpha of
// the brushed pixels, and the edge is re-solved when a stroke ends. For now the tool has its option bar only (the
// brush item, the three mode items, six swatches for each colour list and the reset item, disabled); picking and
// painting come with the brush base.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CMaskReMatte : public CMaskTool
{
public:
    static constexpr uint32_t ITEM_REMATTE = 30011;
    static constexpr uint32_t ITEM_PICK_FORE = 30012;
    static constexpr uint32_t ITEM_PICK_BACK = 30013;
    static constexpr uint32_t ITEM_FIRST_FORE = 30030; // 6 swatches
    static constexpr uint32_t ITEM_FIRST_BACK = 30050; // 6 swatches
    static constexpr uint32_t ITEM_RESET = 30002;
    static constexpr int SWATCHES = 6;

    // The base's Create, then the option bar with its items; false when the bar or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

private:
    CPanelSprite m_Panel;
};
