// CMaskFeatherTool: the feather brush of the mask tool page: softens the alpha under the brush. For now the tool has
// its option bar only (the brush item, disabled); painting comes with the brush base.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CMaskFeatherTool : public CMaskTool
{
public:
    // The base's Create, then the option bar with its items; false when the bar or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

private:
    CPanelSprite m_Panel;
};
