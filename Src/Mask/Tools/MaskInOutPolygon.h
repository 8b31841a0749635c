// CMaskInOutPolygon: the outline tool of the in/out page. The user builds an outline vertex by vertex with left
// clicks (closed by a click near the first vertex or by a double click) or traces it while holding the right button;
// the closed outline is rasterised into soft coverage and written into the document channel the page gave the tool
// (0 the inside mask, 1 the outer mask): replacing it, uniting with it (Shift held before the outline began) or
// subtracting from it (Ctrl). Each applied outline is one undo step, and with the automatic-apply switch on (and both
// masks present) the page's extraction runs at once.
// Threads: main thread; OnRender on the render thread under the view's sprite lock, which the main thread takes
// whenever it changes the outline.
#pragma once

#include "Src/Mask/Tools/AutoApplyBar.h"
#include "Src/Mask/Tools/MaskOutline.h"
#include "Src/Mask/Tools/MaskTool.h"

class CMaskInOutPolygon : public CMaskSelectTool
{
public:
    CMaskInOutPolygon();

    // ---------------------------------------------------------------- CMaskTool
    // The base's Create, then the option bar with the automatic-apply switch; false when the bar or its item cannot
    // be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The switch from the settings; no modifier latched; the bar brought up to date; no outline in progress.
    bool OnEnterTool() override;
    // An outline in progress is dropped (never applied); the switch written to the settings.
    void OnLeaveTool() override;
    // The switch's item toggles it; every message then goes to the base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Left: begins an outline and adds vertices, or closes it near the first vertex. Right: takes back the last vertex
    // (the last one abandons the outline), or begins a trace while idle. Always true.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // The right button's release ends a trace. Always true.
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Rubber band, traced points, the near-start test and scrolling near the view's edges; while idle the modifier
    // latches from the event. Always true.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // While idle, Shift and Ctrl latch the modifier. True.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;

    // ---------------------------------------------------------------- CMaskSelectTool
    // Ends the outline: a closed outline of at least three distinct vertices is rasterised and applied (ApplyMask);
    // then the wheel lock is released, the bar brought up to date and, with the switch on and both masks present,
    // the page's extraction runs (this tool stays current).
    void EndSelection() override;
    // A new outline: no vertex; a trace locks the wheel zoom; the mouse captured.
    void BeginSelection() override;
    // The outline in progress dropped without being applied: the mouse and the wheel zoom let go.
    void DropOutline() override;

    // ---------------------------------------------------------------- operations
    // Writes the coverage into channel m_nChannel by the latched modifier (a channel without a plane becomes a copy
    // whatever the modifier), marks the document changed, brings the parameter page up to date and records an undo
    // step of that channel. False, nothing changed, for a channel index outside the document's list, a coverage
    // without a plane or of another size than the document's image, or a plane that cannot be had.
    bool ApplyMask(const CChannel8* pCoverage);
    // Whether an extraction can run: both masks hold a plane.
    bool CanApply() const;
    // The switch's icon and whether it is enabled.
    void UpdateButton();

    CPanelSprite& GetPanel() { return m_AutoApply.GetPanel(); }
    bool IsAutoApply() const { return m_AutoApply.IsOn(); }

    int m_nChannel = 0; // the document channel the outlines go into: 0 the inside mask, 1 the outer mask

protected:
    // The right button's press and release, which the free-hand tool gives both buttons.
    void PressRight();
    void ReleaseRight();

private:
    // The page brought up to date after the masks changed.
    void AfterMasksChanged();

    CAutoApplySwitch m_AutoApply; // the option bar: run the extraction after each applied outline
};
