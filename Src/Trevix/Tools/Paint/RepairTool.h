// CRepairTool: the repair tool, registry id 8. The user paints over a blemish; the painted area shows with a green
// tint while the button is held, and on release it is filled from its surroundings by the inpainting, run behind the
// progress box on the stroke-start copy. A loss of the mouse capture drops the stroke and puts the layer back.
// Brush settings under "Repair". Main thread.
#pragma once

#include "Src/Trevix/Tools/Paint/PaintTool.h"

class CRepairTool : public CPaintTool
{
public:
    CRepairTool();

    // Drops the stroke under way (the layer as before it, no step), then as the base.
    void OnLossCapture() override;
    // The green tint: R and B lowered, G raised toward full by the stroke strength.
    void OnUpdateImage() override;
    // The inpainting of the stroke mask behind the progress box; on success the layer takes the fill and the stroke
    // records "hisTempPainting"; on failure or cancel "smarterasefaild" shows and the layer is as before the stroke.
    void OnPaintEnd() override;
    // "hismarterase", the whole layer.
    void OnSaveHistory() override;

    bool m_bCancelStroke = false; // the stroke under way is to be dropped instead of repaired
};
