// CFreeCropTool: the free crop tool, registry id 6. It straightens a four-cornered region of a one-layer photo (a
// page or a facade photographed at an angle) into an upright rectangle: the user drags a rectangle, moves its four
// corners onto the region's corners, and a click on the OK picture or a double click runs the perspective crop as
// one history step "hisfreecrop". The corners stay in their order, at least 10 pixels apart, and inside the canvas.
// Documents of several layers are refused on entry; a selection or saved masks, which the crop drops, are asked
// about first. Corners are document points numbered 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
// Threads: as CCropBoxTool.
#pragma once

#include <cstdint>

#include "Src/Trevix/Tools/Crop/CropBoxTool.h"

class CFreeCropTool : public CCropBoxTool
{
public:
    // m_nPart: none, the corners 0-3, the OK picture, no quadrilateral yet.
    static constexpr int PART_NEW = 10;
    // Corners keep this far apart in their order.
    static constexpr int MIN_GAP = 10;
    // The panel's one item (the demonstration picture).
    static constexpr uint32_t ITEM_DEMO = 30001;

    CFreeCropTool();

    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    void OnLossCapture() override;
    // Refuses a document of several layers ("freecropnolayer"); asks before going on with a selection or saved
    // masks ("freecropwarning"), and refuses on No.
    bool OnEnterTool() override;
    void OnLeaveTool() override;
    // The tool, then its panel on the main window and the OK picture; false when any of them fails.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The panel's item shows the demonstration picture.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Straightens the quadrilateral; false when the copy or the crop fails (the document then as it was).
    bool Crop() override;
    // The corners from a drawn rectangle, clipped to the canvas; a rectangle without width or height does nothing.
    void UpdateCropRect(wxRect rc, wxPoint ptStart);
    // Applies a drag of the current part to the document point.
    void AdjustPoint(wxPoint pt, wxMouseEvent& evt);
    // The hover test at a document point: sets m_nPart and the cursor.
    void ChenageMouseOver(wxPoint pt);
    // The order rules, then the clamp to 1 .. W - 1 x 1 .. H - 1.
    void RegularCtrlPt();
    wxPoint GetCtrlPointOnScreen(int i) const;

    wxRect m_rcDrawn;          // the last rubber band after clipping; (-1, -1, -1, -1) for none
    wxPoint m_rgCtrlPts[CORNERS];

private:
    // The panel's pictures and item; false when a picture or the item fails.
    bool CreatePanelItems();
    void Discard();
};
