// CMoveTool: the move tool, registry id 10. On entry it decides once what a left-button drag moves until it is left:
// the selection outline alone (a selection on the background, or one over only transparent pixels of a floating
// layer), the whole floating layer (no selection), or a piece cut from the floating layer under the selection, which
// travels on a layer "Temp" right above it together with the outline and is merged back when the tool is left. With
// no selection on the background nothing can move and the tool is refused ("toolMoveNothing"). Leaving records
// "hisMove": a properties step for a moved layer, a whole-layer step for a cut piece, nothing for an outline.
// Every displaced outline is made from the private copy taken on entry, so an outline dragged off the canvas and
// back comes back whole. The tool has no panel and draws nothing.
// Threads: main thread. The render thread reads the selection while it draws the outline, so the selection is
// rewritten under the window's render lock and the document's lock.
#pragma once

#include <memory>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Tools/Tool.h"

class COVDoc;
class COVLayer;

class CMoveTool : public CTool
{
public:
    // What the tool moves, decided on entry.
    static constexpr int MODE_NOTHING = 0;
    static constexpr int MODE_OUTLINE = 1;
    static constexpr int MODE_LAYER = 2;
    static constexpr int MODE_CUT = 3;

    CMoveTool();

    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // Decides the mode; refuses with "toolMoveNothing" when nothing can move.
    bool OnEnterTool() override;
    // Merges a cut piece back and records the step of the mode.
    void OnLeaveTool() override;
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    void OnLossCapture() override;

    // The mode for the document as it is now (cutting the piece for MODE_CUT).
    int GetMovingMode();
    // Cuts the piece of the current floating layer under the selection onto "Temp" above it. False, with the
    // document as it was, when there is nothing to cut or any step fails.
    bool PrepareCut();
    // The outline, the layer or the piece placed for the document point pt of the running drag.
    void MoveMaskTo(wxPoint pt);
    void MoveLayerTo(wxPoint pt);
    void MoveCutTo(wxPoint pt);
    // pDst (the same size as pOrg) becomes pOrg displaced by offset; what leaves it is lost, what enters is 0.
    static void MoveMask(const CChannel8* pOrg, CChannel8* pDst, wxPoint offset);

    int GetMode() const { return m_nMovingMode; }
    wxPoint GetMaskOffset() const { return m_ptMaskOffset; }
    const std::shared_ptr<COVLayer>& GetMovingLayer() const { return m_pLayer; }
    bool IsDragging() const { return m_bDragging; }

protected:
    // The steps of the cut that can fail, open to tests that make one of them fail.
    virtual bool MakeCutImages(const CRectI& rc, const CHalvicImage16& source);
    // Adds the piece as "Temp" after layer nAfter; the new layer's index + 1, 0 on failure.
    virtual int AddPieceLayer(int nAfter);
    virtual std::shared_ptr<COVLayer> FindPieceLayer(int nIndex);

private:
    COVDoc* GetDoc() const;
    // The selection becomes the private copy displaced by m_ptMaskOffset.
    void RewriteSelection();
    // The moving layer goes to ptOffset; the document is told which pixels changed: the layer's old and new places.
    void PlaceLayer(wxPoint ptOffset);

    COVDoc* m_pDoc = nullptr;
    int m_nMovingMode = MODE_NOTHING;
    std::shared_ptr<COVLayer> m_pLayer; // mode 2: the layer; mode 3: the piece, after leaving the merged layer
    CHalvicImage16 m_CutImage;          // the piece, while it is cut
    CHalvicImage16 m_RestImage;         // the source layer without the piece, while it is cut
    wxPoint m_ptMaskOffset{0, 0};       // the outline's displacement from where it was on entry
    wxPoint m_ptDown{0, 0};             // the document point where the drag began
    CChannel8 m_OrgMask;                // the selection as it was on entry
    wxPoint m_ptStart{0, 0};            // at the drag's start: the outline's displacement, or the layer's offset
    wxPoint m_ptCutStart{0, 0};         // at the drag's start: the piece layer's offset
    bool m_bDragging = false;
};
