// CModifySelectTool: the outline tool of the mask tool page that corrects the extraction's alpha after a run. An
// outline drawn by left clicks (closed near the first vertex or by a double click) or traced while holding the right
// button raises the working alpha inside it (Shift held while idle) or lowers it, weighted by the outline's soft
// coverage; raised pixels may take back the photo's colour, and the alpha within 10 pixels of every changed pixel may
// be solved again against the photo (smart edge). Each applied outline is one undo step.
// Threads: main thread; OnRender on the render thread under the view's sprite lock, which the main thread takes
// whenever it changes the outline.
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/ImageList.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Mask/Tools/MaskBandSolve.h"
#include "Src/Mask/Tools/MaskOutline.h"
#include "Src/Mask/Tools/MaskTool.h"

class CModifySelectTool : public CMaskSelectTool
{
public:
    // The bar's sprite id and width.
    static constexpr unsigned int BAR_ID = 30000;
    static constexpr int BAR_WIDTH = 400;
    static constexpr uint32_t ITEM_RECOVER_COLOR = 30001;
    static constexpr uint32_t ITEM_SMART_EDGE = 30002;

    CModifySelectTool();

    // ---------------------------------------------------------------- CMaskTool
    // The base's Create, the check-box icons, then the option bar with both switches on. False when the bar, the
    // icons or an item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // Item 30001 toggles colour recovery, 30002 the smart edge, each with its check-box icon; every message then
    // goes to the base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Raise mode, polygon cursors, no outline; a "start" step when the undo file holds none yet; the changed map
    // sized to the document. False (the tool is not made current) without a document or when the map cannot be had.
    bool OnEnterTool() override;
    // An outline in progress is dropped, never applied; the changed map freed.
    void OnLeaveTool() override;
    // Left: begins an outline and adds vertices, or closes it near the first vertex; nothing during a trace. Right:
    // takes back the last vertex (the last one abandons the outline), or begins a trace. Always true.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Either button's release ends a trace. Always true.
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Rubber band, traced points, the near-start test and scrolling near the view's edges; while idle the mode and
    // the cursor follow Shift and Ctrl. Always true.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // While idle, Shift and Ctrl set the mode and the cursor. True.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;

    // ---------------------------------------------------------------- CMaskSelectTool
    // Ends the outline: a closed outline that the rasteriser takes (at least three distinct vertices) becomes the
    // selection channel's coverage and is applied (ApplyMask).
    void EndSelection() override;

    // ---------------------------------------------------------------- operations
    // Raises (m_bAddMode) or lowers the working alpha by the selection channel's coverage, with colour recovery and
    // the smart edge as switched; marks the document changed and records a region step from the smallest covered
    // column and row to the image's last column and row (grown to the left and top by the band when the smart edge
    // solved it). Nothing without a document or with a selection channel of another size.
    virtual void ApplyMask();
    // The mode and the cursor from the keys held: Shift raises, Ctrl shows the traced outline's cursors.
    void UpdateStatus(bool bShift, bool bCtrl);
    // The cursor type by state: closing near the start; else by mode and by clicked or traced.
    int GetCursorType() const override;

    CPanelSprite& GetPanel() { return m_Panel; }

    bool m_bAddMode = true;      // the next outline raises; follows Shift while idle
    bool m_bSmartEdge = true;    // solve the band around the changed pixels again
    bool m_bRecoverColor = true; // raised pixels take back the photo's colour by their new alpha
    CHalvicImageList m_CheckIcons;
    CChannel8 m_ChangedMap;      // 255 where the last outline changed the alpha; document size while current
    CRectI m_rcLastStep;         // the rectangle of the last outline's step; empty when it recorded none
    // Runs the band solve: the progress box; a benchmark runs it in place.
    MaskBandSolve::RUNNER m_fnRunSolve = MaskBandSolve::RunInProgressBox;

private:
    void ShowCheck(uint32_t nItem, bool bChecked);

    CPanelSprite m_Panel;
};
