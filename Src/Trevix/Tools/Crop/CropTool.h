// CCropTool: the crop tool, registry id 5. The user draws a box over the picture, shapes it with eight handles,
// moves it, turns it about its centre by dragging outside it (one-layer documents only, unless m_bTurnWithLayers)
// and may lock its proportions; the OK picture in the box or a double click crops the document (an upright box
// rectangularly, a turned box by the four-corner perspective crop) as one history step "hisCrop".
// The box is an upright rectangle (the unturned rectangle) turned by m_dAngle about m_ptCenter; its four turned
// corners and four edge middles are the control points. All box points are document points; only the OK picture's
// place is in view points. The option flags and the free-corner mode let the free transform tool reuse the box.
// Threads: as CCropBoxTool.
#pragma once

#include <cstdint>
#include <functional>

#include "Src/Trevix/Tools/Crop/CropBoxTool.h"

class CCropTool : public CCropBoxTool
{
public:
    // m_nPart: none, the control points 0-7, then the regions around them.
    static constexpr int PART_TOP_EDGE = 4;
    static constexpr int PART_RIGHT_EDGE = 5;
    static constexpr int PART_BOTTOM_EDGE = 6;
    static constexpr int PART_LEFT_EDGE = 7;
    static constexpr int PART_MOVE = 8;
    static constexpr int PART_TURN = 10;
    static constexpr int PART_NEW = 100;
    static constexpr int CONTROL_POINTS = 8;
    // The panel's one item (the ratio dialog).
    static constexpr uint32_t ITEM_RATIO = 30001;
    // m_Icons: the two cells of "lock.png", then the first cell of "ok.png".
    static constexpr int ICON_LOCKED = 0;
    static constexpr int ICON_FREE = 1;
    static constexpr int ICON_OK = 2;
    static constexpr int LOCK_CELL = 16;
    // A side longer than this (view pixels) makes the box large: OK picture centred, golden marks.
    static constexpr int LARGE_SIDE = 100;
    // The OK picture of a small box: this far right of the centre, or left in the right half of the view.
    static constexpr int OK_RIGHT_OFFSET = 70;
    static constexpr int OK_LEFT_OFFSET = 82;
    // The values the ratio dialog reads and returns.
    struct LOCK_RATIO
    {
        bool bLock = false;
        uint32_t nWidth = 0;  // the ratio's two numbers, above 0 when locked
        uint32_t nHeight = 0;
    };
    // Runs the ratio dialog modally on the values; returns the id of the button that closed it (5100 OK).
    using LockRatioDialog = std::function<int(LOCK_RATIO* pRatio)>;
    // The ratio dialog registers itself here; until one is registered the panel's item stays disabled. An empty
    // function unregisters.
    static void RegisterLockRatioDialog(LockRatioDialog fnDialog);
    static bool HasLockRatioDialog();

    CCropTool();

    // ---------------------------------------------------------------- CTool
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnDbClick(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    void OnLossCapture() override;
    bool OnEnterTool() override;
    void OnLeaveTool() override;
    // The tool, then its panel on the main window and the pictures; false when any of them fails.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The panel's ratio item opens the ratio dialog.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // Crops the document to the box; false when the copy or the crop fails (the document then as it was).
    bool Crop() override;
    // After every drag move of a handle, release and capture loss; nothing here.
    virtual void UpdatePreview();

    // ---------------------------------------------------------------- the box
    // Rebuilds the box from the fixed corner ptA and the moving corner ptB, or (bTurnOnly) turns the unturned
    // rectangle to dAngle. bEdge: an edge handle drives it (the ratio lock then follows the other side). False when a
    // corner would leave the canvas with m_bKeepInCanvas (everything then stays as it was).
    bool UpdateCropRect(wxPoint ptA, wxPoint ptB, bool bTurnOnly, double dBase, double dAngle, bool bEdge);
    // The free-corner counterpart: refit (both arguments above 9999) or turn the corners to dAngle. Only the corners
    // move; the edge middles keep their places.
    bool FreeUpdateRect(double dBase, double dAngle);
    // Applies a drag of the current part to the document point; false when the box refuses it.
    bool AdjustPoint(wxPoint pt, wxMouseEvent& evt);
    // The hover test at a document point: sets m_nPart and the cursor.
    void ChenageMouseOver(wxPoint pt);
    // Turning about m_ptCenter: forward rounds half up to ints, back keeps doubles.
    void RotateBack(wxPoint pt, double& x, double& y, double dAngle) const;
    wxPoint RotateForward(double x, double y, double dAngle) const;
    bool PtInCrop(wxPoint pt) const;
    wxPoint GetCtrlPointOnScreen(int i) const;
    // Clamps to the canvas with m_bKeepInCanvas; otherwise unchanged.
    wxPoint RegularPoint(wxPoint pt) const;
    void DrawGoldPoint(CHalvicImage8* pCanvas);
    void DrawGoldPoint(wxPoint pt, CHalvicImage8* pCanvas);
    // The part's drag from the previous view point to the current one: the valid position nearest the pointer.
    void DragPart(wxMouseEvent& evt, wxPoint ptLast, wxPoint pt);

    // ---------------------------------------------------------------- members, in the order of the design
    bool m_bKeepInCanvas = true;     // every corner must lie on the canvas
    bool m_bTurnWithLayers = false;  // turning offered in documents of several layers too
    bool m_bShowVeil = true;
    bool m_bShowGuides = true;       // thirds lines and golden-section marks
    wxPoint m_rgCtrlPts[CONTROL_POINTS];
    wxRealPoint m_rgFreePts[CORNERS];
    wxPoint m_ptCenter;
    wxPoint m_ptDownTL, m_ptDownBR;
    wxPoint m_rgDownPts[CORNERS];
    double m_dAngle = 0;
    double m_dDownAngle = 0;
    double m_dLeft = 0, m_dTop = 0, m_dRight = 0, m_dBottom = 0; // the unturned rectangle, about m_ptCenter
    double m_dRatio = 1;
    uint32_t m_nRatioW = 1, m_nRatioH = 1;
    bool m_bLockRatio = false;
    bool m_bShiftLock = false;
    bool m_bFreeCorners = false;
    int m_nLastPart = PART_NONE;
    wxPoint m_ptLast;

protected:
    // Runs the ratio dialog and applies its answer.
    void OnRatioItem();

private:
    // The panel's look, pictures and item; false when a picture or the item fails.
    bool CreatePanelItems();
    // Everything a trial of AdjustPoint may change, so the drag search can try candidates without side effects.
    struct BOX_STATE
    {
        wxPoint rgCtrlPts[CONTROL_POINTS];
        wxRealPoint rgFreePts[CORNERS];
        wxPoint ptCenter;
        double dAngle, dLeft, dTop, dRight, dBottom;
        bool bShiftLock;
    };
    BOX_STATE SaveBox() const;
    void LoadBox(const BOX_STATE& state);
    // Stores the corners and the edge middles.
    void SetCorners(const wxPoint* rgCorners);
};
