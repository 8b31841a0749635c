// CStrokeTool: the brush of the in/out page with which the user marks what belongs to the object and what does not.
// A stroke tool carries one mark (keep: object, unsure: undecided, drop: background) and applies it in one mode:
// straight into the trimap (paint mode), widened to whole segments of the page's segment map (segment mode), or as
// labels in the stroke plane that the page grows into a trimap when a stroke ends (smart-stroke mode).
// The trimap is the document's first two channels, written with 0 and 255 only: inside mask (channel 0) 255 = object,
// outer mask (channel 1) 0 = background, anything else undecided. The stroke plane (channel 2) holds 1 under a drop
// stroke and 3 under a keep stroke.
// The in/out parameter page creates seven of them and sets the mark, the mode and the page before Create.
// Threads: main thread; the brush preview is drawn on the render thread (see CMaskPaintTool).
#pragma once

#include <vector>

#include "Lib/ImageCore/Channel.h"
#include "Src/Mask/Tools/MaskPaintTool.h"

class CInOutMaskPage;

class CStrokeTool : public CMaskPaintTool
{
public:
    // Marks; 0 marks nothing.
    static constexpr int MARK_DROP = 1;
    static constexpr int MARK_UNSURE = 2;
    static constexpr int MARK_KEEP = 3;
    // Modes (the parameter page's stroke modes).
    static constexpr int MODE_PAINT = 0;
    static constexpr int MODE_SEGMENT = 1;
    static constexpr int MODE_SMART = 2;
    // The reset item of the option bar.
    static constexpr uint32_t ITEM_RESET = 30002;
    // The segment map's label of the borders between segments.
    static constexpr uint16_t SEGMENT_BORDER = 65535;
    // Segment mode takes a segment once the stroke paints one of its pixels above this.
    static constexpr uint8_t SEGMENT_TAKE_LEVEL = 128;
    // The first-entry brush: the long side of the image divided by this (smart stroke, paint), at least
    // FIRST_MIN_SIZE; the segment brush is FIRST_SEGMENT_SIZE; softness FIRST_SOFTNESS.
    static constexpr int FIRST_SMART_PARTS = 80;
    static constexpr int FIRST_PAINT_PARTS = 20;
    static constexpr int FIRST_MIN_SIZE = 5;
    static constexpr int FIRST_SEGMENT_SIZE = 2;
    static constexpr int FIRST_SOFTNESS = 1;
    // The undo step of a stroke: every channel.
    static constexpr unsigned HISTORY_ALL_CHANNELS = 1000;

    CStrokeTool();

    // The brush base's Create, then the reset item. False when either fails.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The mark's brush from the settings; the image-sized brush on the first entry; in segment mode a copy of the
    // page's segment map with its borders filled. False when the base refuses or the copy cannot be made.
    bool OnEnterTool() override;
    // The base's leave; the segment copy freed.
    void OnLeaveTool() override;
    // Shift erases labels with the keep and drop brushes in smart-stroke mode.
    bool OnKeyStateChanged(wxKeyEvent& evt) override;
    // The reset item; everything else to the brush base (the brush item opens the size-only brush dialog).
    void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    // The stroke so far into the document by the mode. Nothing without the three channels.
    void OnUpdateImage() override;
    // The trimap regrown from the stroke plane once it holds a drop label (smart-stroke keep and drop brushes), the
    // parameter page brought up to date and an undo step of every channel.
    void OnPaintEnd() override;
    // Eraser while erasing, else the mark's label cursor.
    void OnSetCursor() override;

    // The page's stroke status: bit 0 the plane holds a keep label, bit 1 a drop label.
    unsigned GetStrokeStatus() const;
    // The document has its three channels and both trimap masks have planes.
    bool IsTrimapReady() const;
    // The first-entry brush, sized from the image.
    void OnDocumentInit();
    // Paint mode: every painted pixel sets the trimap to the mark.
    void UpdateImageByPaint();
    // Segment mode: the paint widened to the segments it takes, then the trimap written where the paint changed.
    // The paint outside the segment's box is already 255 exactly on the taken segments, so only the box and the
    // segments this segment takes anew are walked: the same paint as widening the whole mask every time.
    void UpdateImageBySegment();
    // Each label's bounding box in m_Segments, for the widening; after m_Segments changed.
    void IndexSegments();
    // Smart-stroke mode: the mark (or 0 while erasing) into the stroke plane under the paint.
    void UpdateImageByStroke();
    // The reset item: the unsure brush regrows the trimap (dropping unsure marks) once drop labels exist; the keep
    // and drop brushes forget every stroke label.
    void OnReset();
    // The config-name suffix of a mark's brush settings.
    static const wchar_t* ConfigNameOf(int nMark);

    CChannel16 m_Segments;              // the page's segment map with its borders filled (segment mode)
    CInOutMaskPage* m_pPage = nullptr;  // set by the creator; not owned
    int m_nMark = MARK_DROP;
    bool m_bErase = false;              // Shift held with a smart-stroke keep or drop brush
    bool m_bFirstEnter = true;          // the first-entry brush is still to be set up
    int m_nStrokeMode = MODE_PAINT;     // set by the creator

private:
    // The rectangle of the paint mask that can hold paint, inside the mask.
    CRectI PaintedRect() const;
    bool CopySegments();
    // The paint-mode trimap write over a rectangle of the paint mask.
    void WriteTrimap(const CRectI& rc);

    std::vector<CRectI> m_rgLabelBox;   // each label's bounding box in m_Segments; empty: not indexed
    std::vector<uint8_t> m_rgTaken;     // the labels the stroke m_nTakenStroke has taken
    unsigned m_nTakenStroke = 0;
};
