// CMaskDesatTool: the spill brush of the mask tool page: under the brush, pixels whose hue is close to a picked hue
// take the hue and saturation of a target colour. For now the tool has its option bar only (the brush item, the two
// colour swatches and the label between them, disabled); picking and painting come with the brush base.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CMaskDesatTool : public CMaskTool
{
public:
    static constexpr uint32_t ITEM_SOURCE_HUE = 30002;
    static constexpr uint32_t ITEM_TO_LABEL = 30003;
    static constexpr uint32_t ITEM_TARGET_COLOR = 30004;

    // The base's Create, then the option bar with its items; false when the bar or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

private:
    CPanelSprite m_Panel;
};
