// CFreePaintTool: the paint brush, registry id 16. Paints the layer with one colour through the soft brush; with
// Shift held on a floating layer it erases instead, lowering the layer's alpha under the brush. The colour comes from
// the colour picker behind panel item 30010 and is kept in the settings (section "FreePaintTool", keys "R", "G",
// "B"); brush settings under "FreePaintTool". Main thread.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Tools/Paint/PaintTool.h"

class CFreePaintTool : public CPaintTool
{
public:
    static constexpr uint32_t ITEM_COLOR = 30010;
    static constexpr int SWATCH_SIZE = 24;

    CFreePaintTool();

    // Shift on a floating current layer switches erasing on and off; the cursor follows at once.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;
    // The base's entry, then the colour from the settings (each component clamped to 0..65535) and its swatch.
    bool OnEnterTool() override;
    // The base's leaving, then the colour written to the settings.
    void OnLeaveTool() override;
    // The colour item opens the colour picker; every message then goes to the base (the brush item).
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Colour blended in by the stroke strength, alpha raised to at least the strength; or, erasing, alpha lowered.
    void OnUpdateImage() override;
    // "hisFreePaint" over the stroke's rectangle.
    void OnPaintEnd() override;
    // "hisFreePaint", the whole layer.
    void OnSaveHistory() override;
    // The colour swatch onto item 30010; the icon stays when the swatch cannot be made.
    void UpdateColor();

    CPixel16 m_Color{65535, 65535, 65535}; // the paint colour; its alpha is not used
    bool m_bErase = false;                  // erase mode
    CHalvicImage8 m_Swatch;                 // item 30010's icon

protected:
    bool AddPanelItems() override;

private:
    bool IsCurrentLayerFloating() const;
};
