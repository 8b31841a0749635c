// CMaskInOutPolygon: the outline tool of the in/out page. An outline drawn by clicks (or traced) is filled into the
// inside mask or the outer mask, whichever channel the page gave the tool. For now the tool has its option bar only,
// with the automatic-apply switch disabled; drawing and applying outlines come later.
// Threads: main thread.
#pragma once

#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/MaskTool.h"

class CMaskInOutPolygon : public CMaskSelectTool
{
public:
    // The base's Create, then the option bar with its switch; false when the bar or its item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;

    CPanelSprite& GetPanel() { return m_Panel; }

    int m_nChannel = 0; // the document channel the outlines go into: 0 the inside mask, 1 the outer mask

private:
    CPanelSprite m_Panel;
};
