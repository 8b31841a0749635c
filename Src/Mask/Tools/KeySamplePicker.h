// CColorPicker: the colour-key page's sample picker. A left click on the photo posts the clicked source point to the
// view's page (MSG_KEY_SAMPLE_PICKED), which averages the colour there and keys with it. Moving over the photo shows
// the original, so the user picks from what the photo really shows. Leaving the tool gives the view back the show
// mode the parameter page stored when the picker was chosen.
// The point travels in one 32-bit value: x in the low 16 bits, y in the next 16 (PackPoint, UnpackPoint). It is packed
// in unsigned arithmetic, so rows from 32768 on do not overflow a signed multiplication; coordinates outside
// 0..65535 cannot be told apart after packing, and a point left of or above the photo arrives far outside it.
// Threads: main thread.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "Src/Mask/Tools/MaskTool.h"

// Posted to the page: wParam 0, lParam the packed source point.
constexpr uint32_t MSG_KEY_SAMPLE_PICKED = 10133;

class CColorPicker : public CMaskTool
{
public:
    CColorPicker();

    // The point's x and y, each taken modulo 65536, as x + y x 65536.
    static uint32_t PackPoint(wxPoint pt);
    // The point from the message's parameter: x the low 16 bits, y the next 16.
    static wxPoint UnpackPoint(int64_t lParam);

    // Left button: the source point under pt posted to the view's page. True.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // The picker cursor. True.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    bool OnEnterTool() override;
    // The view's show mode back to the stored one (when the page gave the picker where it keeps it).
    void OnLeaveTool() override;

    const int* m_pnSavedShowMode = nullptr; // the parameter page's stored show mode; not owned
};
