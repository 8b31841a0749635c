// CInjectTool: the seed tool of the in/out page. A left click on an undecided pixel turns a small disc around it into
// certain object (the inside tool) or certain background (the outside tool); a right click takes the last seed back.
// For now the tool has its option bar only, with the automatic-apply switch disabled; seeds come later.
// Threads: main thread.
#pragma once

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CInjectTool : public CMaskTool
{
public:
    CInjectTool();

    // The base's Create, then the option bar with its switch; false when the bar or its item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

    int m_nChannel = 0; // the document channel the seeds go into: 0 the inside mask, 1 the outer mask

private:
    CPanelSprite m_Panel;
};
