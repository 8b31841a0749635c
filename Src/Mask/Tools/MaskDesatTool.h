// CMaskDesatTool: the spill brush of the mask tool page. The user first picks the hue to remove (a click in the
// image, or the hue swatch's colour dialog) and may pick a target colour; under the brush, pixels whose hue lies
// close to the picked hue then take the target's hue and saturation, keeping their own lightness. Without a target
// the target is a neutral grey, so the brush desaturates. Weights come from a 65536-entry table over the hue circle.
// Threads: main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Mask/Tools/MaskPaintTool.h"

class CMaskDesatTool : public CMaskPaintTool
{
public:
    static constexpr uint32_t ITEM_SOURCE_HUE = 30002;
    static constexpr uint32_t ITEM_TO_LABEL = 30003;
    static constexpr uint32_t ITEM_TARGET_COLOR = 30004;
    // Pick states.
    static constexpr int STATE_PAINT = 0;
    static constexpr int STATE_PICK_HUE = 1;
    static constexpr int STATE_PICK_TARGET = 2;
    // The hue circle: hues 0 .. HUE_CIRCLE - 1.
    static constexpr int HUE_CIRCLE = 65536;
    // Full weight closer than this to the picked hue, falling to none at HUE_NONE (about 13.7 and 27.5 degrees).
    static constexpr int HUE_FULL = 2500;
    static constexpr int HUE_NONE = 5000;
    // A picked working pixel counts only where its alpha is above this; elsewhere the photo's colour is taken.
    static constexpr uint16_t PICK_OBJECT_ALPHA = 16;
    // The swatch icons: side, and the coloured square's side and corner.
    static constexpr int SWATCH_ICON = 24;
    static constexpr int SWATCH_SIDE = 22;
    static constexpr int SWATCH_AT = 1;
    static constexpr uint8_t SWATCH_OUTLINE_OPACITY = 128;

    CMaskDesatTool();

    // The brush base's Create, the hue swatch, the "to" label and the target swatch, then UpdateInterface. False
    // when the base fails or an item cannot be added.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // Picking the hue, no hue, an all-0 table, both colours black; then the base.
    bool OnEnterTool() override;
    // A click on a swatch chooses what the next click in the image picks; a double click opens the colour dialog
    // on the swatch's colour (a cancelled dialog changes nothing). Every message then goes to the base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Picking: a left click on the image picks there. Painting: a right click goes back to picking the hue, a
    // left click starts a stroke. Always taken.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Painting: the base. Picking: the arrow off the image, the picking cursor over it. Always taken.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // The spill removal over the last segment's box, from the stroke-start copy.
    void OnUpdateImage() override;
    // Nothing: the stroke's step is all.
    void OnPaintEnd() override;
    // The cursor of GetCursorType.
    void OnSetCursor() override;
    // Cursor 16 while picking, 19 while painting.
    int GetCursorType() const;

    // The colour under the document point (the working image's where the object is) becomes the hue to remove or
    // the target, by the pick state; then painting.
    void PickColor(wxPoint ptDoc);
    // The hue swatch from the picked hue, the grey target when none was picked, and the weight table.
    void UpdateSrcColor();
    // The swatches' checks and icons.
    void UpdateInterface();
    // The weight (0 .. 255) of a hue d away from the picked one on the circle.
    static uint8_t HueWeight(int d);
    // The spill rule over a rectangle of the document (clipped to it).
    void DesatRect(const CRectI& rc);
    // The swatch icon of a colour.
    static bool BuildSwatch(const CPixel16& colour, CHalvicImage8* pIcon);

    int m_nPickState = STATE_PICK_HUE;
    std::vector<uint8_t> m_HueWeight;   // HUE_CIRCLE weights
    int m_nSourceHue = -1;              // 0 .. HUE_CIRCLE - 1; -1 none
    CPixel16 m_SourceColor{0, 0, 0};
    CPixel16 m_TargetColor{0, 0, 0};
    CPixel16 m_TargetHSL;               // hue, saturation, lightness in the r, g, b slots

private:
    // Opens the colour dialog on a swatch's colour; false when it was cancelled.
    static bool ChooseColor(const CPixel16& initial, CPixel16* pChosen);
};
