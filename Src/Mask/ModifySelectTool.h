// CModifySelectTool: the outline tool of the mask tool page that corrects the extraction's alpha after a run: an
// outline drawn by clicks or traced with the right button raises the alpha inside it (Shift) or lowers it, optionally
// bringing back the photo's colour and re-solving the edge around it. For now the tool has its option bar only, with
// both switches disabled; drawing and applying an outline come later.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CModifySelectTool : public CMaskSelectTool
{
public:
    // The bar's sprite id and width.
    static constexpr unsigned int BAR_ID = 30000;
    static constexpr int BAR_WIDTH = 400;
    static constexpr uint32_t ITEM_RECOVER_COLOR = 30001;
    static constexpr uint32_t ITEM_SMART_EDGE = 30002;

    // The base's Create, then the option bar with its items; false when the bar or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

private:
    CPanelSprite m_Panel;
};
