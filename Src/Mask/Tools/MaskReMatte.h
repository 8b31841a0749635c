// CMaskReMatte: the re-matte brush of the mask tool page. The user picks up to six background colours and up to six
// object colours from the photo (clicks in the picking modes, or a swatch's colour dialog) and then brushes over a
// region: the brushed pixels' alpha is computed again from their distances to the background colours and to the
// lines between pairs of them (with object colours too, the pixels are re-matted between local object and background
// colours), and when the stroke ends the band within 10 pixels of the stroke is solved again against the photo. The
// colour lists live as long as the tool; nothing of them goes to the settings.
// Threads: main thread (the band solve runs on the algorithm worker behind the progress box); OnRender is the brush
// base's, on the render thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Src/Mask/Tools/MaskPaintTool.h"

class CMaskReMatte : public CMaskPaintTool
{
public:
    static constexpr uint32_t ITEM_REMATTE = 30011;
    static constexpr uint32_t ITEM_PICK_FORE = 30012;
    static constexpr uint32_t ITEM_PICK_BACK = 30013;
    static constexpr uint32_t ITEM_FIRST_FORE = 30030; // 6 swatches
    static constexpr uint32_t ITEM_FIRST_BACK = 30050; // 6 swatches
    static constexpr uint32_t ITEM_RESET = 30002;
    static constexpr int SWATCHES = 6;
    // Modes: brushing, picking object colours, picking background colours.
    static constexpr int MODE_BRUSH = 0;
    static constexpr int MODE_PICK_FORE = 1;
    static constexpr int MODE_PICK_BACK = 2;
    // A picked colour closer than this to a listed one is refused.
    static constexpr double SIMILAR_DISTANCE = 4.0;
    // The swatch icons: side, and the colour's inner square.
    static constexpr int SWATCH_ICON = 16;
    static constexpr int SWATCH_CHECKER = 4;
    // Icons: the cells of "masktool.png", then "picker.png" at this width.
    static constexpr int ICON_CELL_WIDTH = 24;
    static constexpr int PICKER_WIDTH = 11;
    static constexpr unsigned ICON_REMATTE = 6;
    static constexpr unsigned ICON_PICKER = 14;

    CMaskReMatte();

    // ---------------------------------------------------------------- CMaskTool
    // The brush base's Create, the icons, the mode items, the twelve swatches and the reset item, then
    // UpdateInterface. False when the base fails, the icons do not load or an item cannot be added.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The brush base's entry; then background picking when no colour is listed, else brushing.
    bool OnEnterTool() override;
    // The photo shown for picking is hidden again; then the brush base's leave.
    void OnLeaveTool() override;
    // While no stroke is in progress: a right press resets both lists; a left press in a picking mode picks the
    // photo's colour there. Every other press goes to the brush base (a left press while brushing starts a stroke).
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Tracks the pointer over the image (holding the mouse while over it), and paints the segment from the previous
    // point whenever a stroke is in progress. Always true.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // The cursor; then the base's answer.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;
    // B: pick background colours; F: pick object colours; M: brush (only with a background colour); then the brush
    // base's keys, whose answer is returned.
    bool OnChar(unsigned short nCode) override;
    // A swatch click removes its colour or, on an empty swatch, adds the colour chosen in the colour dialog (a
    // cancel adds nothing); the mode items and the reset item; every message then goes to the brush base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // ---------------------------------------------------------------- CMaskPaintTool
    // Re-mattes the painted pixels: nothing without a background colour; with both lists MatteSelect over the
    // stroke; with background colours only MattePixel on the last segment's box, blended with the stroke-start
    // alpha by the paint.
    void OnUpdateImage() override;
    // The band around the stroke solved again; the stroke's step grows over the band when it was.
    void OnPaintEnd() override;
    // The cursor of GetCursorType.
    void OnSetCursor() override;
    // Brushing: the cross; picking: the pen marked for the list, or the no-entry sign when the list is full.
    int GetCursorType() const;

    // ---------------------------------------------------------------- operations
    // The alpha of px (its colour and alpha) against the background colours alone: x, the least of px's alpha
    // (0..1), each colour's distance estimate and each pair's colour-line estimate; px's own alpha when x is above
    // 0.95, else x x 65535 truncated. The colour is px's.
    static CPixel16 MattePixel(const CPixel16& px, const CPixel16* pBack, int nBack);
    // The colour of the photo under the document point joins the object or background list, unless a listed colour
    // lies within SIMILAR_DISTANCE (a message then) or the list is full; a point off the photo picks nothing.
    void PickColor(wxPoint ptDoc, bool bForeground);
    // Whether a colour of either list lies closer than SIMILAR_DISTANCE.
    bool IsColorExist(const CPixel16& colour) const;
    // Both lists emptied, background picking.
    void ResetColor();
    // The swatches' icons from the lists.
    void UpdateInterface();
    // The mode items' checks, the brushing item enabled only with a background colour, the preview only while
    // brushing, the photo shown while picking, and the cursor.
    void UpdateStatusCheck();
    // The swatch icon of a colour, or the empty swatch's checkerboard for null.
    static bool BuildSwatch(const CPixel16* pColour, CHalvicImage8* pIcon);

    std::vector<CPixel16> m_rgForeColors;
    std::vector<CPixel16> m_rgBackColors;
    int m_nMatteMode = MODE_PICK_BACK;
    CHalvicImageList m_Icons;

private:
    // A swatch click on slot k of the list.
    void OnSwatch(std::vector<CPixel16>& rgList, int k);
    // Whether the document point lies on the working image.
    bool IsOnImage(wxPoint pt) const;
};
