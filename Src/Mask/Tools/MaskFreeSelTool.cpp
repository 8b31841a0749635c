// The free-hand outline tool: every press traces.
#include "Src/Mask/Tools/MaskFreeSelTool.h"

CMaskFreeSelTool::CMaskFreeSelTool()
{
    m_Outline.SetFreeHand(true);
}

bool CMaskFreeSelTool::OnButtonDown(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    PressRight();
    return true;
}

bool CMaskFreeSelTool::OnButtonUp(bool /*bLeft*/, wxPoint /*pt*/, wxMouseEvent& /*evt*/)
{
    ReleaseRight();
    SetFreeHand(true);
    UpdateCursor();
    return true;
}
