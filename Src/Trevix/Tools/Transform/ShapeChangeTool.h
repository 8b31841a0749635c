// CShapeChangeTool: the shape change tool, registry id 7. A soft round brush pushes the picture's content along with
// the drag, more at its centre than at its rim. The tool keeps a regular mesh of displacements over the canvas; every
// mouse move of a stroke adds displacement under the brush and the mesh transform re-renders the working image from
// the snapshot taken when the stroke began, on the algorithm worker; requests made while a warp runs fold into one
// run of the latest mesh. The working image is the background itself or a canvas-sized copy of a floating layer
// (parts of the layer beyond the canvas are lost once a warp is applied). The panel offers the brush dialog, undo and
// redo of the last stroke and a reset to the state on entry; leaving records every stroke of the use as one
// whole-layer step "hisShape".
// Threads: main thread; the warp runs on the worker, which reads the snapshot and writes the working image, so the
// snapshot, the working image and leaving wait for a running warp. OnRender runs on the render thread and reads the
// brush's footprint, the pointer and the painting flag, which change under the view's sprite lock (CBrushTool).
#pragma once

#include <vector>

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Algorithm/Geometry/MeshTransform.h"
#include "Src/Trevix/Tools/Paint/BrushTool.h"

class COVDoc;
class IAlgorithmWorker;

// The Euclidean distance of two integer points.
double GetDistance(wxPoint a, wxPoint b);

class CShapeChangeTool : public CBrushTool
{
public:
    // Panel items and the message that re-takes the working image after a reset.
    static constexpr uint32_t ITEM_UNDO_REDO = 30002;
    static constexpr uint32_t ITEM_RESET = 30003;
    static constexpr uint32_t ITEM_RETAKE = 30004;
    static constexpr int BRUSH_ICON_SIZE = 30;
    static constexpr int ICON_CELL = 24;
    static constexpr int ICON_UNDO_REDO = 0;
    static constexpr int ICON_RESET = 1;
    // The step id the warp runs under.
    static constexpr int WARP_STEP_ID = 1;

    CShapeChangeTool();

    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt) override;
    void OnLossCapture() override;
    // Resets the brush for the canvas, takes the working image and builds a zero mesh; false (the tool is refused)
    // when the copy of a floating layer or the mesh cannot be made.
    bool OnEnterTool() override;
    // Waits for a running warp, frees the stroke's pictures and records "hisShape" when a warp was applied.
    void OnLeaveTool() override;
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The panel's items and the worker's end of a warp.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // The working image: a canvas-sized copy of a floating current layer, or the background's own image. False when
    // the copy cannot be made (the working image then stays as it was).
    bool UpdateSrcImage();
    // A new zero mesh for the brush size and the working image; false without memory.
    bool OnBrushChanged();
    // The brush dialog; a changed brush gets its icon, preview and a new mesh.
    void OnSetBrush();
    // Swaps the working image and the snapshot of the last stroke: undo, and pressed again, redo.
    void RestoreLast();
    // Starts a warp of the snapshot by the mesh into the working image, or marks one pending while the worker runs.
    void Preview();
    // Hands out the movement from p0 to p1 (view points) in steps of one screen pixel, then asks for a warp.
    void MoveSegment(wxPoint from, wxPoint to);
    // Adds the brush-weighted displacement (dx, dy) (image pixels) to the mesh points under the brush at (x, y).
    void AddOffsetToPoint(int x, int y, double dx, double dy);
    // nDir > 0 grows the brush by a third, up to the size limit; nDir < 0 shrinks it by a third. The mesh keeps its
    // step.
    void ShortCutChangeBrush(int nDir, int = 0, int = 0);

    const CPaintBrush& GetBrush() const { return m_Brush; }
    const std::vector<GRID_POINT>& GetGrid() const { return m_rgGrid; }
    int GetStep() const { return m_nStep; }
    int GetCols() const { return m_nCols; }
    int GetRows() const { return m_nRows; }
    const CHalvicImage16* GetWorkImage() const { return m_pSrcImage; }
    bool IsWorkingOnLayerCopy() const { return m_pSrcImage == &m_LayerImage; }
    const CHalvicImage16& GetLastImage() const { return m_LastImage; }
    const CHalvicImage8& GetBrushPreview() const { return m_BrushPreview.m_Image; }
    bool IsPainting() const { return m_bPainting; }
    bool IsPreviewPending() const { return m_bPreviewPending; }
    bool IsWarpRunning() const { return m_bWarpRunning; }
    bool IsChanged() const { return m_bChanged; }
    wxPoint GetCursorPoint() const { return m_ptCursor; }

private:
    COVDoc* GetDoc() const;
    IAlgorithmWorker* Worker() const;
    // Waits for a running warp and takes its result (and that of a request folded meanwhile).
    void SettleWarp();
    // The largest size the keys and the dialog give the brush for this canvas (before the dialog's own cap).
    int GetMaxBrushSize() const;
    // The changed brush's icon, made again and shown on the panel.
    void ShowNewBrushIcon();
    // After the working image changed: a layer copy goes back into the layer; the document is marked changed, in
    // the warped area only unless bWhole (or the layer's place changed).
    void PutBackWorkImage(bool bWhole = false);
    // The pixels of the working image in the cells around the pushed mesh points; empty when none was pushed.
    CRectI DisplacedCellsBox() const;
    // Adds rc to the area where the working image may differ from the snapshot.
    void AddToWarped(const CRectI& rc);
    void OnWarpEnd();
    void OnPanelItem(uint32_t nItem);

    CHalvicImageList m_Icons;
    std::vector<GRID_POINT> m_rgGrid; // the mesh of the running stroke, row-major
    int m_nStep = 0;                  // the mesh's cell size in pixels
    int m_nCols = 0;
    int m_nRows = 0;
    CHalvicImage16 m_LayerImage;          // canvas-sized copy of a floating current layer
    CHalvicImage16* m_pSrcImage = nullptr; // the working image: m_LayerImage or the background's image
    CHalvicImage16 m_LastImage;           // the working image when the current (or last) stroke began
    CMeshTransform m_Transform;
    bool m_bPreviewPending = false;       // a warp was asked for while the worker was busy
    bool m_bChanged = false;              // a warp was applied since entry
    bool m_bWarpRunning = false;          // a warp was started and its end not yet taken
    CRectI m_rcWarped;                    // where the working image may differ from the snapshot (this stroke's warps)
    CRectI m_rcPushed;                    // the mesh points the brush pushed since the mesh was zeroed (in points)
};
