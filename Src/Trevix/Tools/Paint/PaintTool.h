// CPaintTool: the base of the editor's four brush tools (repair, free paint, red-eye, clone). On the brush tools'
// base (the brush, its item and the outline under the pointer) it adds the brush's dialog, keys and saved settings,
// and the stroke: a stroke raises a canvas-sized strength channel (the stroke mask) segment by segment, keeping the
// maximum, and after every raise the tool's OnUpdateImage repaints the layer from the copy taken when the stroke
// began. OnPaintEnd finishes a stroke and records its step (type 13, the tool's id as parameter type, so selecting it
// in the history keeps the tool current); leaving after painting collapses the use's steps into one whole-layer step
// (OnSaveHistory).
// The layer painted is the current layer at entry; before each use the tool checks its image is still one of the
// document's, and a stroke on a removed layer drops the tool instead of painting.
// Threads: as CBrushTool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/Document/OVLayer.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Tools/Paint/BrushTool.h"

class COVDoc;
class COVHistory;

class CPaintTool : public CBrushTool
{
public:
    // The suffix of the brush's settings keys, terminator included.
    static constexpr int SETTING_NAME_CHARS = 32;
    static constexpr int BRUSH_ICON_SIZE = 35;
    // The brush on entry, and on every entry of a tool without a setting name.
    static constexpr int ENTRY_SIZE = 6;
    static constexpr int ENTRY_OPACITY = 100;
    static constexpr int ENTRY_SOFTNESS = 40;

    CPaintTool();

    // ---------------------------------------------------------------- the tool interface
    // A left press starts a stroke and paints one dab where it went down. Always taken.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Any release ends the stroke under way. Always taken.
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Follows the pointer for the outline; with the left button held the segment from the previous point is
    // painted, without it the stroke ends. Moves that start or end off the picture paint nothing. False only for a
    // move without the button that did not move.
    bool OnMouseMove(wxMouseEvent& evt, bool bLeftDown, wxPoint ptLast, wxPoint pt) override;
    // '+' and '=' grow the brush by a third, '-' shrinks it; never reported as taken.
    bool OnChar(unsigned short nCode, bool bKeyDown, wxKeyEvent& evt) override;
    // Ends the stroke under way; the outline hides until the pointer comes back over the picture.
    void OnLossCapture() override;
    // Refuses (with "paintinvisible") a hidden current layer; reads the brush settings (clamped to the dialog's
    // ranges and the canvas's largest brush), takes the current layer's image and sizes the stroke mask. False also
    // without a document, layer image or memory.
    bool OnEnterTool() override;
    // Ends a stroke under way, frees the outline, writes the brush settings, and after painting replaces the steps
    // of this use by the one step of OnSaveHistory.
    void OnLeaveTool() override;
    // The panel with the brush item (and the derived tool's items).
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The brush item opens the brush dialog.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    // ---------------------------------------------------------------- what the brush tools add
    // After every raise of the stroke mask: repaint the layer from m_OrgImage and m_StrokeMask over GetUpdateRect()
    // (at least) and mark the document changed.
    virtual void OnUpdateImage() = 0;
    // Once when a stroke ends (m_bPainting already false): finish it and record its step.
    virtual void OnPaintEnd() = 0;
    // The one step that replaces the steps of the tool's use when it is left. Base: nothing.
    virtual void OnSaveHistory();

    // ---------------------------------------------------------------- the brush and the stroke
    // max(min(W, H) / 8, max(W, H) / 20) of the canvas W x H; 0 without a document.
    int GetMaxBrushSize() const;
    // The largest size the keys and the settings give: min(512, GetMaxBrushSize()), at least 1.
    int GetBrushSizeLimit() const;
    // A stroke begins: false (nothing painted) when the layer left the document (the view then drops the tool) or
    // the stroke-start copy cannot be made.
    bool StartPaint();
    // Raises the stroke mask along the segment (document points): swept as a capsule when bInterpolate and the
    // brush mask is narrower than BRUSH_CAPSULE_MAX_SIDE, else stamped dab by dab; then OnUpdateImage with bUpdate.
    void UpdateMask(wxPoint ptFrom, wxPoint ptTo, bool bInterpolate, bool bUpdate);
    // The stroke ends: OnPaintEnd.
    void EndPaint();
    // The brush dialog; on OK the icon and the outline follow the new brush.
    void OnSetBrush();
    // nSizeStep > 0 grows the size to min(limit, (size x 4 + 2) / 3), < 0 shrinks it to max(1, size x 2 / 3); 0
    // does nothing. The other steps have no effect.
    void ShortCutChangeBrush(int nSizeStep, int nSoftStep, int nOpacityStep);

    // ---------------------------------------------------------------- services for the brush tools
    COVDoc* GetDoc() const;
    COVHistory* GetHistory() const;
    // The layer whose image is m_pSrcImage, or null when that image is no longer the document's.
    std::shared_ptr<COVLayer> GetPaintLayer() const;
    int GetPaintLayerIndex() const;
    // m_rcDirty grown by half the brush mask's width on every side and clipped to the canvas (empty when it misses).
    CRectI GetUpdateRect() const;
    // Calls fn(o, p, m, a, b) for each document point of rcDoc whose stroke-mask value m is above 0 and whose layer
    // pixel (a, b) lies inside m_OrgImage: o the stroke-start pixel, p the layer pixel to write. Holds the layer's
    // lock; nothing when the layer is gone or the stroke-start copy does not match it.
    template <class FN>
    void ForEachStrokePixel(const CRectI& rcDoc, FN fn);
    // Copies m_OrgImage (the stroke-start copy, or what a finishing step made of it) into the layer under its lock;
    // false when the layer is gone or the sizes differ.
    bool CopyOrgToLayer();
    // The stroke's step: m_rcStroke mapped to the paint layer, type 13 with the tool's id as parameter type; nothing
    // when the rectangle misses the layer or the layer is gone.
    void RecordStroke(const wchar_t* pszName);
    // The collapsed step: a whole-layer record of layer m_nLayerIndex.
    void RecordCollapsed(const wchar_t* pszName);

    wchar_t m_szSettingName[SETTING_NAME_CHARS] = {};
    CHalvicImage16* m_pSrcImage = nullptr;  // the painted layer's image (not owned)
    int m_nCursorType;                      // the cursor over the canvas (ToolCursor.h)
    CHalvicImage16 m_OrgImage;              // the layer image when the stroke began
    CChannel8 m_StrokeMask;                 // canvas-sized strength 0..255 the stroke reached
    CRectI m_rcDirty;                       // changed by the last raise (capsule) or by the stroke so far (dabs)
    CRectI m_rcStroke;                      // union of the stroke's dirty rectangles
    int m_nHistoryPos = 0;                  // the undo store's current step at entry
    int m_nLayerIndex = 0;                  // the current layer's index at entry
    bool m_bPainted = false;                // a raise changed the stroke mask since entry
    bool m_bEntered = false;                // entered and not yet left (a refused entry leaves this down)

protected:
    ~CPaintTool() = default;
    // Adds the panel's items; the base adds the brush item. False on failure.
    virtual bool AddPanelItems();

private:
    bool RaiseCapsule(wxPoint ptFrom, wxPoint ptTo);
    bool RaiseDabs(wxPoint ptFrom, wxPoint ptTo);
    bool IsOnCanvas(wxPoint q) const;
};

template <class FN>
void CPaintTool::ForEachStrokePixel(const CRectI& rcDoc, FN fn)
{
    const std::shared_ptr<COVLayer> pLayer = GetPaintLayer();
    if (!pLayer || !m_pSrcImage || !m_OrgImage.m_pBits || !m_StrokeMask.m_pBits ||
        m_OrgImage.m_nWidth != m_pSrcImage->m_nWidth || m_OrgImage.m_nHeight != m_pSrcImage->m_nHeight)
        return;
    std::lock_guard<std::recursive_mutex> layerLock(pLayer->m_csLock);
    const int lx = pLayer->m_ptOffset.x, ly = pLayer->m_ptOffset.y;
    // The document rectangle cut to the layer's image and to the stroke mask.
    const int x0 = std::max({rcDoc.x, lx, 0});
    const int y0 = std::max({rcDoc.y, ly, 0});
    const int x1 = std::min({rcDoc.Right(), lx + int(m_OrgImage.m_nWidth), int(m_StrokeMask.m_nWidth)});
    const int y1 = std::min({rcDoc.Bottom(), ly + int(m_OrgImage.m_nHeight), int(m_StrokeMask.m_nHeight)});
    for (int y = y0; y < y1; ++y)
    {
        const uint8_t* pMask = m_StrokeMask.GetBuffer(0, y);
        const CPixel16* pOrg = m_OrgImage.GetBuffer(0, y - ly);
        CPixel16* pDst = m_pSrcImage->GetBuffer(0, y - ly);
        for (int x = x0; x < x1; ++x)
            if (const int m = pMask[x])
                fn(pOrg[x - lx], pDst[x - lx], m, x - lx, y - ly);
    }
}
