// CMaskPaintTool: the base of every brush of the mask workspace. It turns pointer drags into a per-stroke 8-bit paint
// mask of the document's size (a capsule swept along each segment, or stamps for very large brushes; every write
// keeps the maximum, so painting over a stroke again changes nothing), shows a translucent preview of the brush under
// the pointer, keeps one brush per brush kind in the per-user settings, offers the brush item on the tool's option
// bar ('+' and '-' change the size by a third), and records one undo step per stroke. What a stroke does to the
// document is the derived brush's OnUpdateImage, which runs after every painted segment.
// Points: a view point is a position in the view's display area, as the view hands it to the tool; a document point
// is a pixel of the working image (ScreenToLogic turns the one into the other).
// Threads: OnRender on the render thread under the view's sprite lock; everything else on the main thread, which
// replaces the preview only while it holds that lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Lib/ImageCore/Channel.h"
#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Controls/PanelSprite.h"
#include "Src/Brush/BrushPreview.h"
#include "Src/Brush/PaintBrush.h"
#include "Src/Mask/Tools/MaskTool.h"

class CMaskPaintTool : public CMaskTool
{
public:
    // The suffix of the brush's keys in the settings, terminator included.
    static constexpr int CONFIG_NAME_CHARS = 32;
    // The brush item of the option bar and the icon it shows.
    static constexpr uint32_t ITEM_BRUSH = 30001;
    static constexpr int ICON_SIZE = 35;
    // The brush before (or without) settings: size, opacity, softness.
    static constexpr int DEFAULT_SIZE = 6;
    static constexpr int DEFAULT_OPACITY = 100;
    static constexpr int DEFAULT_SOFTNESS = 40;
    // The brush dialog opens with its top-left corner at this point of the option bar.
    static constexpr int DIALOG_ANCHOR = 38;

    CMaskPaintTool();

    // ---------------------------------------------------------------- CMaskTool
    // The base's Create, then the option bar with the brush item and the brush's icon on it. False when the base,
    // the bar or the item cannot be made.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The brush from the settings (size, opacity and softness under "PaintSettings", clamped to the brush dialog's
    // ranges and the size to GetMaxBrushSize), or the defaults without a config name; the profile, the icon, and
    // the paint mask sized to the working image. False without a document or when the paint mask cannot be had.
    bool OnEnterTool() override;
    // The brush written back to the settings (with a config name); the preview and the stroke's start copy freed.
    // A stroke in progress ends first.
    void OnLeaveTool() override;
    // A left press starts a stroke and paints a dot where it went down.
    bool OnButtonDown(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Any release ends the stroke in progress.
    bool OnButtonUp(bool bLeft, wxPoint pt, wxMouseEvent& evt) override;
    // Tracks the pointer for the preview and paints the segment from the previous point while the button is held.
    bool OnMouseMove(wxMouseEvent& evt, bool bButtonDown, wxPoint ptLast, wxPoint pt) override;
    // '+' and '=' make the brush larger, '-' smaller; the key is not reported as taken.
    bool OnChar(unsigned short nCode) override;
    // The brush item opens the brush dialog.
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // Ends the stroke in progress; the preview hides until the pointer comes back.
    void OnLossCapture() override;
    // The brush preview at the pointer over a cleared overlay.
    void OnRender(CHalvicImage8* pCanvas, unsigned int now) override;

    // ---------------------------------------------------------------- what the brushes add
    // Applies m_PaintMask to the document; runs after every painted segment. Only pixels inside m_rcChanged can
    // have paint.
    virtual void OnUpdateImage() = 0;
    // First thing when a stroke ends. Base: nothing.
    virtual void OnPaintEnd();
    // The cursor over the image. Base: the brush cross.
    virtual void OnSetCursor();

    // ---------------------------------------------------------------- painting
    // The largest brush the image allows: max(min(w, h) / 8, max(w, h) / 20), and at least 1 (a tiny image still
    // gets a one-pixel brush).
    int GetMaxBrushSize() const;
    // The brush dialog; on OK the icon and the preview follow the new brush.
    void OnSetBrush();
    // One step larger (step > 0: by a third, up to min(GetMaxBrushSize(), 512)) or smaller (step < 0: to two
    // thirds, at least 1); 0 does nothing.
    void ShortCutChangeBrush(int nStep);
    // Paints the segment between two document points into the paint mask (stamps when bDrag is false or the
    // profile is BRUSH_CAPSULE_MAX_SIDE or wider, else the swept capsule), grows m_rcChanged, then OnUpdateImage.
    void UpdateMask(wxPoint ptFrom, wxPoint ptTo, bool bDrag);
    // A stroke begins: the paint mask cleared, the start copy taken, a whole-state undo step when the page's undo
    // file holds none yet.
    void StartPaint();
    // The stroke ends: OnPaintEnd, then an undo step of the changed rectangle.
    void EndPaint();
    // The part of rc (document pixels) that a brush's OnUpdateImage may walk: rc clipped to the working image, and
    // empty unless the paint mask and the stroke-start copy have the working image's size.
    CRectI GetStrokeRect(const CRectI& rc) const;
    // Solves the band around the stroke's paint again against the photo (MaskBandSolve, behind the progress box)
    // and, when the solve completed, grows m_rcChanged over the band, so the stroke's step holds every pixel the
    // solve changed. False, nothing changed, when there is no paint or the solve failed or was cancelled.
    bool SolveStrokeBand();
    // Rebuilds the preview for the view's zoom; bLocked: the caller holds the view's sprite lock.
    void UpdateBrushPreview(bool bLocked);
    // The brush's new icon onto the brush item.
    void ShowBrushIcon();
    // Changes the brush's settings and makes its mask and footprint again under the view's lock (the render thread
    // makes the footprint from the mask when the zoom moves), then its icon.
    void ChangeBrush(const std::function<void(CPaintBrush&)>& fnChange);

    CPanelSprite m_Panel;                             // the option bar
    CPaintBrush m_Brush;
    wchar_t m_szConfigName[CONFIG_NAME_CHARS] = {};   // suffix of the brush's settings keys; empty: none kept
    CBrushPreview m_Preview;                          // the brush at the view's zoom, white with the profile as alpha
    // The pointer and stroke state OnRender reads on the render thread while the main thread sets it: atomic.
    std::atomic<wxPoint> m_ptCursor{wxPoint(0, 0)};   // last pointer position (view point); (-1, -1) after a loss
    std::atomic<bool> m_bPainting{false};             // a stroke is in progress
    unsigned m_nStroke = 0;                           // counts the strokes started, so a brush can tell them apart
    CChannel8 m_PaintMask;                            // the stroke's paint, document size; 0 untouched
    CHalvicImage16 m_StartImage;                      // the working image as the stroke found it
    CRectI m_rcChanged;                               // the document area the stroke touched (half-open)
    CRectI m_rcSegment;                               // the part of it the last segment touched (half-open)
    bool m_bRecordUndo = true;                        // StartPaint and EndPaint record undo steps
    std::atomic<bool> m_bShowPreview{true};           // OnRender draws the brush preview
    bool m_bSizeOnlyBrush = false;                    // the brush dialog offers the size only

protected:
    ~CMaskPaintTool() = default;

private:
    void PaintStamps(wxPoint a, wxPoint b);
    void PaintCapsule(wxPoint a, wxPoint b);
    // Whether the document point lies on the working image.
    bool IsOnImage(wxPoint pt) const;
    void RecordUndo(int nKind);
};
