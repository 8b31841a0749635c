// CInOutMaskPage: the matting page for extraction by inside and outside marks. Its document holds three planes
// (channel 0 the inside mask, channel 1 the outer mask, channel 2 the strokes); strokes are grown into the two masks on
// the algorithm worker behind the progress box; an extraction run hands the source image and the two masks to the
// matting accelerator on the algorithm worker, and the run's end applies the parameter page's mask-level curve,
// records the result in the undo file and brings the return button up to date. The page also keeps the segment map that the segment and
// smart-stroke tools work on, built once behind the progress box.
// With the segment-ahead flag the segmentation starts on the worker, without a box, once the view has first drawn the
// photo (not before: it fills the helper pool that drawing the page waits on), and the first tool that needs the map,
// or any tool or run that needs the worker, waits for it instead of starting its own.
// Ownership: the page owns the accelerator, the run's record, the segment map and the parameter page; the record
// shares channels 0 and 1 with the document, so a run keeps them alive even if the document drops them.
// Threads: main thread; a run reads the source image and the two masks and writes the working image on the worker
// until its end message arrives (the view gives the tools no input meanwhile).
#pragma once

#include <cstdint>

#include "Lib/ImageCore/Channel.h"
#include "Src/Algorithm/Framework/FunctionJob.h"
#include "Src/Algorithm/Matting/InOut/MattingAccelerator.h"
#include "Src/Algorithm/Matting/Strokes/ImageSegment.h"
#include "Src/Mask/Pages/InOutParamPage.h"
#include "Src/Mask/Pages/MaskPage.h"

class CInOutMaskPage : public CMaskPage
{
public:
    // The step id of an extraction run, and of the segmentation started ahead.
    static constexpr int RUN_STEP = 0;
    static constexpr int SEGMENT_STEP = 1;
    // The parameter page in the side column.
    static constexpr int PARAM_PAGE_PRIORITY = 5;
    static constexpr int PARAM_PAGE_HEIGHT = 400;
    // GetStrokeStatus: the stroke plane holds a keep stroke (label 3), a drop stroke (label 1).
    static constexpr unsigned STROKE_HAS_KEEP = 1u;
    static constexpr unsigned STROKE_HAS_DROP = 2u;

    // pszName: the page's title ("pageInout" from the opener); the parameter page gets an empty name until
    // OnAddPage names it.
    explicit CInOutMaskPage(const wchar_t* pszName);
    ~CInOutMaskPage() override;

    // The base's creation; then, with the start-with-stroke flag, the outside smart stroke is chosen (whether that
    // succeeds does not matter). False when the base fails.
    bool OnCreate() override;
    // The three planes, and the parameter page named and added to the side column.
    void OnAddPage() override;
    // Starts an extraction: the run mode, the restart flag (the run's end then drops every earlier undo step), the
    // tool put down for a restart, then Preview.
    void OnMatting(bool bRestart);
    // Space: OnMatting(true) while the extraction button is enabled, else nothing.
    void OnDefaultProcess() override;
    // The run: mode into the record, the masks put in order (CheckInOutReverse), channels 0 and 1 into the record,
    // the accelerator started on the worker. A run that cannot be started ends at once as a failed one.
    void OnPreview() override;
    // A successful run's end: curve, show flags, the undo step and the return button; in every case the extraction
    // button comes back; then the base.
    void OnStepEnd(int nStep, int nOk) override;
    // Clears the trimap and segment switches; a segment or smart-stroke tool needs the segment map (built at the
    // first such choice; a failed build refuses the tool); a stroke tool turns the trimap on.
    bool OnSelectTool(CMaskTool* pTool) override;

    // Grows the strokes of channel 2 into the inside and outer masks on the worker behind the progress box: over
    // whole segments with bySegments (nothing without a segment map), else with the per-photo classifier, whose
    // verdict shows or hides the parameter page's warning. False (logged; the masks and the document's changed mark
    // as they were) without three channels or a stroke plane, or when the masks cannot be grown or the box was
    // cancelled.
    bool GenerateTrimapByStroke(bool bySegments);
    // Segments the source image into the segment map behind the progress box; false when that failed or was
    // cancelled (the map is then left empty, so the next choice tries again).
    bool BuildSegment();
    // Starts segmenting the source image into the segment map on the worker, without a box; the end message of
    // SEGMENT_STEP takes the result. False (nothing started) when the map exists, a segmentation is already out, or
    // there is no worker or it is busy.
    bool StartSegmentAhead();
    // Waits for the segmentation started ahead while it is out and keeps its map when it succeeded (a failed one
    // leaves none, so the next tool that needs it segments behind the box). True when the page has a map afterwards.
    bool FinishSegmentAhead();
    bool IsSegmentAheadOut() const { return m_bSegmentOut; }
    // Which stroke labels the stroke plane holds (STROKE_HAS_KEEP, STROKE_HAS_DROP); 0 without three channels or
    // a stroke plane. The labels are counted over the whole plane once and then kept by CountStrokeWrite; a plane
    // replaced or given other pixels (undo, redo) is counted again.
    unsigned GetStrokeStatus() const;
    // The stroke tool's write into the stroke plane, told right after it: keep and drop labels added (negative:
    // removed), so the count stays right without walking the plane at every pointer move.
    void CountStrokeWrite(int64_t nKeep, int64_t nDrop);
    // Whether the view draws the segment borders now: with the outside smart stroke while the plane does not hold
    // both labels yet, and with either segment brush.
    bool NeedShowSegment() const;
    // Channel 0 should lie within channel 1: when no pixel is set in channel 1 and unset in channel 0, the two planes
    // swap contents, so the larger marked area becomes the outer mask. True when they were swapped.
    bool CheckInOutReverse();

    // The view's in/out layers from the parameter page's switches and the segment map.
    bool GetInOutSwitches(MASK_VIEW_SWITCHES* pSwitches) override;
    // The base's log line; with the segment-ahead flag, StartSegmentAhead.
    void OnPictureShown() override;
    // The end of the segmentation started ahead; every other message to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;

    CInOutParamPage& GetParamPage() { return m_ParamPage; }
    const CChannel16& GetSegmentMap() const { return m_chSegments; }
    const CInOutMatting::_PARAM_& GetRunRecord() const { return m_param; }
    CMattingAccelerator& GetAccelerator() { return m_Accelerator; }
    bool IsRestartPending() const { return m_bRestart; }

    bool m_bStartWithStroke = false; // set by the opener before creation: the outside smart stroke is chosen first
    bool m_bSegmentAhead = false;    // set by the opener: the segmentation starts once the photo is first drawn

private:
    // The segmentation started ahead has ended (bOk: its map is whole): its map is kept or dropped.
    void EndSegmentAhead(bool bOk);

    // The stroke labels GetStrokeStatus counted, and what they were counted on: the plane, its pixels and the undo
    // file's replays. Any of them changed: the plane is counted again.
    struct STROKE_COUNT
    {
        const CChannel8* pPlane = nullptr;
        const uint8_t* pBits = nullptr;
        uint64_t nReplays = 0;
        int64_t nKeep = 0;
        int64_t nDrop = 0;
    };
    // The count when it is still that of the document's stroke plane, else null.
    const STROKE_COUNT* CurrentStrokeCount() const;

    uint32_t m_nRunMode = 0;  // copied into the record before each run; OnMatting sets it
    bool m_bRestart = true;   // the next run's end records a restart instead of a full step
    CMattingAccelerator m_Accelerator;
    CInOutMatting::_PARAM_ m_param;
    CChannel16 m_chSegments;  // region numbers of the source image; empty until first needed
    bool m_bSegmentOut = false; // the segmentation started ahead is on the worker and its result not yet taken
    bool m_bSegmentEndDue = false; // its end message has not arrived yet
    CImageSegment m_Segmenter;
    CFunctionJob m_SegmentJob; // runs m_Segmenter on the worker and keeps its result for FinishSegmentAhead
    mutable STROKE_COUNT m_StrokeCount;
    mutable bool m_bStrokeCounted = false;
    CInOutParamPage m_ParamPage;
};
