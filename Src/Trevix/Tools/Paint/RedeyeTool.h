// CRedeyeTool: the red-eye tool, registry id 9. The user paints roughly over one eye; the painted area shows with a
// light green tint while the button is held, and on release the red-eye removal pulls down the red of the red,
// saturated pixels inside it. A loss of the mouse capture ends the stroke normally, so what was painted is corrected.
// Brush settings under "Redeye". Main thread.
#pragma once

#include "Src/Trevix/Tools/Paint/PaintTool.h"

class CRedeyeTool : public CPaintTool
{
public:
    CRedeyeTool();

    // The tint at half the repair tool's strength, wherever the stroke mask is set.
    void OnUpdateImage() override;
    // The tint removed, then the red-eye removal behind the progress box; on success the stroke records
    // "hisTempPainting". A refused or cancelled correction leaves the layer as before the stroke, silently.
    void OnPaintEnd() override;
    // "hisRedeye", the whole layer.
    void OnSaveHistory() override;
};
