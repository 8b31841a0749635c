// CTransTool: the free transform tool, registry id 11. It scales, turns and distorts the current floating layer by
// the crop box used as a frame around it: keep ratio (a turnable rectangle with the layer's proportions), keep shape
// (a turnable rectangle of any proportions) or free (four independent corners). Every change of the frame shows as
// a coarse preview in the layer itself, warped from the copy taken at entry by the four-corner shape transform;
// confirming (the OK picture, a double click, or yes on leaving) runs the full-quality warp behind the progress box
// and records one history step "histrans"; declining puts the entry image and offset back.
// The frame's corners are the layer's exclusive edges: an untouched frame covers exactly the layer, so confirming it
// keeps the layer's size and offset.
// Previews during a drag are coalesced: a move only marks one as due; the overlay's next render pass posts a message
// back to the main thread, which runs the preview of the latest frame there. A release or capture loss previews at
// once. The warp itself always runs synchronously on the main thread.
// Threads: main thread, except OnRender on the render thread; the frame and the modes it reads change under the
// view's sprite lock (as CCropBoxTool).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <wx/gdicmn.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Algorithm/Geometry/ShapeTransform.h"
#include "Src/Trevix/Tools/Crop/CropTool.h"

class COVDoc;
class COVLayer;

class CTransTool : public CCropTool
{
public:
    // The panel's mode items and the cells of "freetrans.png".
    static constexpr uint32_t ITEM_KEEP_RATIO = 30011;
    static constexpr uint32_t ITEM_KEEP_SHAPE = 30012;
    static constexpr uint32_t ITEM_FREE = 30013;
    static constexpr int ICON_KEEP_RATIO = 0;
    static constexpr int ICON_KEEP_SHAPE = 1;
    static constexpr int ICON_FREE_MODE = 3;
    static constexpr int TRANS_CELL = 24;
    static constexpr uint8_t MODE_ITEM_KIND = 2;
    // Sent by the render pass to the tool (through its view) when a coalesced preview is due.
    static constexpr uint32_t MSG_PREVIEW_DUE = 10152;

    CTransTool();

    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;
    // Refuses a document whose current layer is not floating ("toolCannotTrans"); otherwise frames the layer.
    bool OnEnterTool() override;
    // Asks "confirmtrans" when the frame was changed: yes confirms, any other answer restores the layer.
    void OnLeaveTool() override;
    // The tool, then its panel with the three mode items and the pictures; false when any of them fails.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The mode items, and the render pass's call for a due preview; everything then goes on to the base.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Confirms: the full-quality warp and one history step; on failure the layer as it was at entry. An untouched
    // frame keeps the entry image exactly and records nothing.
    bool Crop() override;
    void UpdatePreview() override;

    // The frame on the layer's outer edges.
    void InitBox();
    // Warps the entry copy into the frame: bFinal at full quality behind the progress box, otherwise the coarse
    // preview at the view's step. False (the layer as the last successful run left it) when the frame has no area,
    // its corners give no usable mapping, the copy fails or the run is cancelled.
    bool DoTransform(bool bFinal);
    // Whether the frame differs from where InitBox put it; false after a decision.
    bool IsAdjusted() const;
    // Distance between control points i and j.
    double GetCtrlDistange(int i, int j) const;
    // The mode's check marks from the flags.
    void CheckModeItems();
    // Puts the entry image and offset back into the layer.
    void RestoreLayer();

    COVDoc* m_pDoc = nullptr;
    std::shared_ptr<COVLayer> m_pLayer;
    CHalvicImage16 m_imgEntry;
    wxPoint m_ptOrigin;
    wxRect m_rcOrigin;
    CShapeTransform::_PARAM_ m_Param;
    // Previews run since entry (successful or not); the coalescing is measured by it.
    unsigned int m_nPreviewRuns = 0;

private:
    bool CreateModeItems();
    // Runs the due preview, if any.
    void RunDuePreview();

    CHalvicImage16 m_imgSpare;                 // the pixels the last preview replaced, for the next one to reuse
    std::atomic<bool> m_bPreviewDue{false};    // a drag move waits for its preview
    std::atomic<bool> m_bPreviewPosted{false}; // a render pass has asked for it and the message is on its way
};
