// CSelectTool: what every selection tool shares. The combination mode (new, add, subtract) follows Shift and Control
// while no gesture runs; a gesture starts with BeginSelection (a new selection puts the old one away as the saved
// mask "Lastarea" first) and ends with EndSelection, which asks the concrete tool for its shape (BuildSelection, a
// canvas-sized plane), combines it with the document's selection by the mode, marks the document changed, lets go of
// the mouse and has the view rebuild the native menu bar. A selection change records no history step. Subtracting
// from no selection leaves none.
// Threads: main thread. The render thread reads the selection while it draws the outline, so the selection is
// rewritten under the window's render lock and the document's lock.
#pragma once

#include "Src/Trevix/Tools/Tool.h"

class CChannel8;
class COVDoc;

class CSelectTool : public CTool
{
public:
    // The combination modes.
    static constexpr int MODE_NEW = 0;
    static constexpr int MODE_ADD = 1;
    static constexpr int MODE_SUBTRACT = 2;

    CSelectTool() = default;

    // ---------------------------------------------------------------- CTool
    // A new selection whatever keys are held, no gesture; true.
    bool OnEnterTool() override;
    unsigned int GetToolType() override;
    // Shift alone: add; Control alone: subtract; neither: new; both: no change (and none during a gesture). Then
    // the cursor of the mode. Always true.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;
    // Auto-scroll toward a pointer near the edge of the show area; not taken. Each tool calls it first.
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    // The gesture ends as a release would end it.
    void OnLossCapture() override;

    // ---------------------------------------------------------------- the gesture
    // The shape of the gesture as a canvas-sized plane (0 outside, 255 inside, partial values on soft borders).
    // Base: no shape.
    virtual bool BuildSelection(CChannel8* pOut);
    // Stores the mode unless a gesture runs.
    void SetSelectType(int nType);
    // The cursor of the mode: lasso, lasso add, lasso subtract; nothing for another mode.
    virtual void SetCursorByType();
    // In mode new, the old selection is put away first; then the gesture runs.
    void BeginSelection();
    // Builds the shape and combines it with the selection by the mode (an empty shape changes nothing); in every
    // case the gesture ends, the mouse is let go and the native menu bar is rebuilt.
    void EndSelection();
    // The view puts the selection away as "Lastarea" and shows the picture without it.
    void ClearSelection();

    int GetSelectType() const { return m_nSelectType; }
    bool IsSelecting() const { return m_bSelecting; }

protected:
    ~CSelectTool() = default;
    // The document of the tool's view; null without one.
    COVDoc* GetDoc() const;
    // The cursor nFirstType + mode for the modes new, add and subtract; nothing for another mode.
    void SetCursorOfMode(int nFirstType);
    // m_ptCurrent under the view's lock (OnRender reads it on the render thread).
    void SetCurrent(wxPoint pt);
    // pOut sized to the document's canvas and filled with 0; false without a document or canvas, or without memory.
    bool MakeCanvasPlane(CChannel8* pOut) const;

    int m_nSelectType = MODE_NEW;
    wxPoint m_ptCurrent{0, 0}; // document point where the drawn outline ends
    bool m_bSelecting = false; // between BeginSelection and EndSelection
};
