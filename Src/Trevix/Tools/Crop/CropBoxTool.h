// CCropBoxTool: what the crop tool and the free crop tool share. Both show a four-cornered box over the picture with
// handles on its corners and an OK picture that crops; a panel with one item; the part of the box under the pointer
// and the drag of it; a question before leaving with a box; and the crop through CCropCommit, after which the tool is
// put away. Box points are document points; the OK picture's place is in view points.
// Threads: main thread, except OnRender on the render thread (the view's render pass). What OnRender reads (the box,
// the flags, the part) changes only under the view's sprite lock (LockView); the OK picture's place, which OnRender
// writes, is read under it.
#pragma once

#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Trevix/Tools/Tool.h"

class COVDoc;

class CCropBoxTool : public CTool
{
public:
    // m_nPart: no part; 0.. the tool's handles; the OK picture.
    static constexpr int PART_NONE = -1;
    static constexpr int PART_OK = 9;
    static constexpr int CORNERS = 4;
    // The panel's one item: its place and that of the panel.
    static const wxRect PANEL_RECT;
    static const wxRect ITEM_RECT;
    // The side of a cell of "ok.png".
    static constexpr int OK_CELL = 24;
    // Hit radius: this many view pixels in document pixels, never below the minimum.
    static constexpr int HIT_VIEW_PIXELS = 6;
    static constexpr int HIT_MIN = 3;

    // Crops the document to the box; false when the copy or the crop fails (the document then as it was).
    virtual bool Crop() = 0;
    // Return with a box and no drag under way crops, as the OK picture does; every other key is not taken.
    bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt) override;

    CPanelSprite m_Panel;
    CHalvicImageList m_Icons;
    int m_nPart = PART_NONE;
    bool m_bDragging = false;
    bool m_bHasBox = false;
    wxRect m_rcOK;             // view points; empty until first drawn
    wxPoint m_ptDown;          // where the left button went down (document point)

protected:
    CCropBoxTool() = default;
    ~CCropBoxTool() = default;

    COVDoc* GetDoc() const;
    // The canvas size, or 0 x 0 without a document.
    wxSize GetCanvasSize() const;
    // Puts the tool away through the palette of the view's page.
    void PutAway();
    // Crops and puts the tool away: the end of an OK-picture click and of a double click.
    void CropAndPutAway();
    // With a box: asks "Cropwarning" and crops on Yes. Then no box, no drag and no part.
    void CropOnLeave();
    // The first of the points (document points) within the hit radius of pt at the view's zoom, or PART_NONE.
    int HitPoint(wxPoint pt, const wxPoint* rgPoints, int nPoints) const;
    // Whether a document point lies on the OK picture as last drawn; the caller holds the view's lock.
    bool OnOKPicture(wxPoint ptDoc) const { return m_rcOK.Contains(LogicToScreen(ptDoc)); }
    // The drag ends without a box change (capture lost); false when none was under way.
    bool EndDrag();
    // Clears the canvas for a repaint of the box; false without a canvas.
    static bool ClearCanvas(CHalvicImage8* pCanvas);
    // The outline through the four corners' view points (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
    static void DrawOutline(CHalvicImage8* pCanvas, const wxPoint* rgCorners);
    // A handle centred on a view point: the corner picture or the edge picture.
    static void DrawHandle(CHalvicImage8* pCanvas, wxPoint pt, bool bCorner);

    // The overlay's lines: their colour, width (tenths of a pixel), solid style and full opacity.
    static const CPixel8 LINE_COLOUR;
    static constexpr int LINE_WIDTH = 10;
    static constexpr int STYLE_SOLID = 0;
    static constexpr int OPAQUE = 255;
    // Cursor types (ToolCursor.h) both tools show: elsewhere, on a corner to move, on the OK picture, where a new box
    // would start.
    static constexpr int CURSOR_ARROW = -1;
    static constexpr int CURSOR_MOVE = 4;
    static constexpr int CURSOR_HAND = 9;
    static constexpr int CURSOR_CROP = 10;
};
